#pragma once

#include <corvane_components/MidiLearnListener.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Corvane
{
namespace Testing
{

/** The message manager a widget test binary runs under (the test's own thread is the message thread).
    The application factory is a dummy one, so that JUCE installs its X error handler when a display is
    used. Register it once per binary with ::testing::AddGlobalTestEnvironment. */
class WidgetTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};

/** Runs the message queue until the condition holds (or a bound on the number of passes is reached):
    asynchronous clicks and modal answers arrive through it. */
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int passes = 100)
{
    for (int i = 0; i < passes && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

inline void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

/** A synthesized mouse event on the component at a local position. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                 int clicks = 1, juce::Point<float> downPosition = { -1.0f, -1.0f })
{
    if (downPosition.x < 0.0f)
        downPosition = position;
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                             clicks, position != downPosition);
}

inline juce::ModifierKeys mods (int flags)
{
    return juce::ModifierKeys (flags);
}

constexpr int right = juce::ModifierKeys::rightButtonModifier;
constexpr int left = juce::ModifierKeys::leftButtonModifier;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

/** A vertical film strip whose frame f is filled with the opaque colour (f, 255 - f, 7); when
    transparentCorners is set, the 3 × 3 pixels at each frame's top-left corner are fully transparent. */
inline juce::Image makeStrip (int width, int frameHeight, int frames, bool transparentCorners = false)
{
    juce::Image strip (juce::Image::ARGB, width, frameHeight * frames, true);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < width; ++x)
            {
                const bool corner = transparentCorners && x < 3 && y < 3;
                strip.setPixelAt (x, f * frameHeight + y,
                                  corner ? juce::Colours::transparentBlack
                                         : juce::Colour ((juce::uint8) f, (juce::uint8) (255 - f), (juce::uint8) 7));
            }
    return strip;
}

/** Paints the component into an image of its own size (no window needed). */
inline juce::Image paintOf (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** Whether two images have the same size and every pixel the same. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** The child button with this text, or a failed test. */
inline juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == text)
                return button;
    ADD_FAILURE() << "no button " << text;
    static juce::TextButton none;
    return &none;
}

class RecordingMidiLearnListener : public MidiLearnListener
{
public:
    void onMidiLearn (const MidiLearnRequest& request) override { requests.push_back (request); }
    std::vector<MidiLearnRequest> requests;
};

} // namespace Testing
} // namespace Corvane
