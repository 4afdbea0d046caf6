// The amplifier page in the real window at its first size (three quarters of the reference): mouse events
// go through the window's own dispatch, so every knob is found under the pointer at its drawn centre (its
// picture's opaque pixels, through its scale), turns when dragged, and the power switch and the channel
// buttons answer a click on their centres.
#include "ProcessorWindowFixture.h"
#include "QRVVelmoraQJAudioApplication.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "TestHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>

using Editor = QRVVelmoraQJAudioApplicationEditor;

namespace
{
constexpr double scale = 0.75;

struct Knob
{
    int parameter;
    int x, y;
};

struct Face
{
    float knobScale;
    std::vector<Knob> knobs;
    juce::Point<int> powerSwitch;
    int channelParameter;
    juce::Point<int> lowChannel; // the button writing 0.0
};

const Face faces[]{
    {0.62f,
     {{26, 562, 603}, {27, 657, 603}, {28, 752, 603}, {29, 847, 603}, {24, 942, 603}, {25, 1037, 603}, {30, 1132, 603}},
     {372, 603},
     -1,
     {}},
    {0.6f,
     {{33, 554, 610}, {34, 652, 610}, {35, 750, 610}, {36, 848, 610}, {32, 946, 610}, {37, 1044, 610}},
     {392, 610},
     31,
     {1146, 646}},
    {0.6667f,
     {{40, 568, 622}, {41, 661, 622}, {42, 754, 622}, {43, 847, 622}, {39, 940, 622}, {44, 1033, 622}},
     {415, 622},
     38,
     {1127, 658}},
    {0.62f,
     {{47, 477, 412}, {48, 607, 412}, {49, 737, 412}, {50, 867, 412}, {46, 997, 412}, {51, 1127, 412}},
     {1257, 412},
     -1,
     {}},
    {0.667f,
     {{54, 502, 672}, {55, 621, 672}, {56, 740, 672}, {57, 859, 672}, {53, 978, 672}, {58, 1097, 672}},
     {335, 672},
     -1,
     {}},
    {0.61f,
     {{60, 604, 349}, {66, 702, 349}, {64, 800, 349}, {63, 898, 349}, {67, 996, 349}},
     {1269, 342},
     59,
     {337, 340}},
};

class AmpViewWindow : public ProcessorWindowFixture
{
protected:
    void SetUp() override
    {
        ProcessorWindowFixture::SetUp();
        editor = std::make_unique<Editor> (*processor);
        editor->setActiveView (Editor::View::Amp);
        editor->setSize (1200, 675);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        settle();
    }

    void TearDown() override
    {
        editor.reset();
        ProcessorWindowFixture::TearDown();
    }

    static void settle() { ProcessorWindowFixture::settle (30); }

    float value (int i) { return host (i); }
    void set (int i, float v) { setHost (i, v); }

    /** Mouse events as the window receives them, at reference points of the page. */
    void mouse (juce::Point<int> reference, bool down, juce::Point<int> offset = {})
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = (reference.toDouble() * scale).toFloat() + offset.toFloat();
        const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                ++eventTime);
    }
    void drag (juce::Point<int> reference, int dy)
    {
        mouse (reference, false);
        mouse (reference, true);
        for (int step = 1; step <= 4; ++step)
            mouse (reference, true, {0, dy * step / 4});
        mouse (reference, false, {0, dy});
        settle();
    }
    void click (juce::Point<int> reference)
    {
        mouse (reference, false);
        mouse (reference, true);
        mouse (reference, false);
        settle();
    }

    juce::int64 eventTime = juce::Time::currentTimeMillis();
    std::unique_ptr<Editor> editor;
};
} // namespace

TEST_F (AmpViewWindow, EveryKnobTurnsWhenItsCentreIsDraggedAndThePowerSwitchAndChannelButtonsAnswer)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";
    auto& view = editor->getAmpView();
    for (int model = 0; model < 6; ++model)
    {
        SCOPED_TRACE ("Amp " + juce::String (model + 1));
        set (20, (static_cast<float> (model) + 0.5f) / 6.0f);
        editor->idle (false);
        ASSERT_TRUE (view.getPanel (model).isShowing());
        const auto& face = faces[model];

        for (const auto& knob : face.knobs)
        {
            set (knob.parameter, 0.5f);
            editor->idle (false);
            // The whole travel is 250 of the knob's own pixels, which its scale shrinks on screen.
            drag ({knob.x, knob.y}, -50);
            EXPECT_NEAR (value (knob.parameter), 0.5f + 50.0f / (250.0f * face.knobScale), 0.01f) << knob.parameter;
        }

        click (face.powerSwitch);
        for (const auto& knob : face.knobs)
            EXPECT_EQ (value (knob.parameter), 0.5f) << knob.parameter;

        if (face.channelParameter >= 0)
        {
            set (face.channelParameter, 1.0f);
            editor->idle (false);
            click (face.lowChannel);
            EXPECT_EQ (value (face.channelParameter), 0.0f);
        }
    }

    // the model button opens the selector over the page (Amp 6 shows: the button sits above its taller head)
    click ({800, AmpViewComponent::modelButtonCentreY (5)});
    EXPECT_TRUE (view.getSelector().isShowing());
    view.getSelector().inputAttemptWhenModal();
    settle();
    EXPECT_FALSE (view.getSelector().isVisible());
}
