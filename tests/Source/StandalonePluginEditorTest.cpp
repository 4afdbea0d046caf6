#include "StandaloneWindowFixture.h"
#include "StandalonePluginEditor.h"

#include "QRVVelmoraQJAudioApplication.h"
#include "application/ApplicationParameters.h"
#include "graphics/AmpViewComponent.h"
#include "graphics/resources/BinaryResources.h"
#include "graphics/resources/PluginResourceLoader.h"
#include "graphics/resources/ResourceCatalogue.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace
{
class StandaloneWindow : public StandaloneWindowFixture
{
protected:
    /** A window on the small test processor, or with makeApplication on the application's own. */
    std::unique_ptr<StandalonePluginEditor> make (juce::PropertySet* settings,
                                                  StandalonePluginHolder::ProcessorFactory factory = makeProcessor,
                                                  bool finishStartingWhenShown = false)
    {
        juce::Array<StandalonePluginHolder::PluginInOuts> channels;
        channels.add ({ 2, 2 });
        channels.add ({ 1, 2 });
        channels.add ({ 1, 1 });
        return std::make_unique<StandalonePluginEditor> ("Test window", juce::Colours::black, settings, false,
                                                         juce::String(), nullptr, channels, false, std::move (factory),
                                                         finishStartingWhenShown);
    }

    static juce::AudioProcessor* makeApplication() { return new QRVVelmoraQJAudioApplication(); }

    static StandalonePluginEditor::MainContentComponent& contentOf (StandalonePluginEditor& window)
    {
        return *dynamic_cast<StandalonePluginEditor::MainContentComponent*> (window.getContentComponent());
    }
};
} // namespace

TEST_F (StandaloneWindow, StoredPositionPlacesTheWindowAndMinus100OrAMissingValueCentresIt)
{
    struct Case
    {
        std::optional<int> x, y;
        bool centred;
    };
    const Case cases[] = {
        { 140, 60, false },           { -100, -100, true }, { -100, 60, true }, { 140, -100, true },
        { std::nullopt, 60, true }, { std::nullopt, std::nullopt, true },
    };
    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        if (c.x)
            settings.setValue ("windowX", *c.x);
        if (c.y)
            settings.setValue ("windowY", *c.y);
        auto window = make (&settings);
        const auto bounds = window->getBounds();
        if (c.centred)
        {
            const auto centre = window->getParentMonitorArea().getCentre();
            EXPECT_NEAR (bounds.getCentreX(), centre.x, 1) << c.x.value_or (0) << "," << c.y.value_or (0);
            EXPECT_NEAR (bounds.getCentreY(), centre.y, 1) << c.x.value_or (0) << "," << c.y.value_or (0);
        }
        else
        {
            EXPECT_EQ (bounds.getPosition(), juce::Point<int> (*c.x, *c.y));
        }
    }

    // Without a settings store the window is centred too, and closing it stores nothing.
    auto window = make (nullptr);
    const auto centre = window->getParentMonitorArea().getCentre();
    EXPECT_NEAR (window->getBounds().getCentreX(), centre.x, 1);
}

TEST_F (StandaloneWindow, MuteFlagSwapsTheNotificationBarAndTheFloatingButton)
{
    juce::PropertySet settings; // first start: input muting on
    auto window = make (&settings);
    auto& content = contentOf (*window);
    ASSERT_NE (content.getEditor(), nullptr);

    auto& mute = window->getPluginHolder().getShouldMuteInput();
    for (const bool muted : { true, false, true })
    {
        mute = muted;
        runMessageLoop();
        EXPECT_EQ (content.isNotificationShown(), muted);
        EXPECT_EQ (content.getWidth(), 400);
        EXPECT_EQ (content.getHeight(), 300 + (muted ? 30 : 0)) << muted;
        EXPECT_EQ (content.getEditor()->getBounds(), juce::Rectangle<int> (0, muted ? 30 : 0, 400, 300)) << muted;
        EXPECT_EQ (window->getOptionsButton().isVisible(), ! muted);
    }
}

// Once the input is unmuted the floating "I/O Setup" button shows over the application's editor, in the
// strip above its header row: it covers none of the editor's controls at any interface size.
TEST_F (StandaloneWindow, FloatingSetupButtonCoversNoControlAtAnySize)
{
    juce::PropertySet settings;
    auto window = make (&settings, makeApplication);
    auto& content = contentOf (*window);
    auto* editor = content.getEditor();
    ASSERT_NE (editor, nullptr);
    window->getPluginHolder().getShouldMuteInput() = false;
    runMessageLoop();
    const auto& button = window->getOptionsButton();
    ASSERT_TRUE (button.isVisible());

    std::function<void (juce::Component&, std::vector<juce::Component*>&)> collectControls;
    collectControls = [&collectControls] (juce::Component& parent, std::vector<juce::Component*>& found) {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;
            const auto* label = dynamic_cast<juce::Label*> (child);
            if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr
                || dynamic_cast<juce::Slider*> (child) != nullptr
                || (label != nullptr && (label->isEditableOnSingleClick() || label->isEditableOnDoubleClick())))
                found.push_back (child);
            collectControls (*child, found);
        }
    };
    for (const int width : { 800, 1000, 1200, 1600 })
    {
        editor->setSize (width, width * 9 / 16);
        runMessageLoop();
        ASSERT_EQ (window->getWidth(), width);
        std::vector<juce::Component*> controls;
        collectControls (*editor, controls);
        ASSERT_GT (controls.size(), 10u);
        for (auto* control : controls)
        {
            const auto area = window->getLocalArea (control, control->getLocalBounds());
            EXPECT_FALSE (area.intersects (button.getBounds()))
                << width << ": " << control->getTitle() << control->getName() << " at " << area.toString()
                << " under the button at " << button.getBounds().toString();
        }
    }
}

// The start (waiting for the device, attaching and preparing the processor) ends in the constructor, or,
// when the window is asked to, right after its first paint and before showing returns: never later.
TEST_F (StandaloneWindow, TheStartEndsInTheConstructorOrRightAfterTheFirstPaint)
{
    struct PaintNote : juce::Component
    {
        std::function<void()> onPaint;
        void paint (juce::Graphics&) override
        {
            if (onPaint)
                std::exchange (onPaint, nullptr)();
        }
    };
    for (const bool whenShown : { false, true })
    {
        SCOPED_TRACE (whenShown ? "finishing when shown" : "finishing in the constructor");
        juce::PropertySet settings;
        auto window = make (&settings, makeProcessor, whenShown);
        auto& holder = window->getPluginHolder();
        EXPECT_EQ (holder.hasFinishedStarting(), ! whenShown);

        std::optional<bool> finishedAtFirstPaint;
        PaintNote note;
        note.onPaint = [&] { finishedAtFirstPaint = holder.hasFinishedStarting(); };
        // In the corner the editor fills (the notification bar on top covers the top of the content).
        auto* content = window->getContentComponent();
        content->addAndMakeVisible (note);
        note.setBounds (content->getLocalBounds().removeFromBottom (4).removeFromRight (4));
        window->setVisible (true);
        ASSERT_TRUE (finishedAtFirstPaint.has_value()) << "showing did not paint";
        EXPECT_EQ (*finishedAtFirstPaint, ! whenShown);
        EXPECT_TRUE (holder.hasFinishedStarting());
        content->removeChildComponent (&note);
    }
}

TEST_F (StandaloneWindow, ClosingStoresThePositionAndHandsTheEditorBackBeforeTheHolderGoes)
{
    juce::PropertySet settings;
    auto window = make (&settings);
    window->setTopLeftPosition (210, 130);
    window.reset();
    EXPECT_EQ (settings.getIntValue ("windowX", -1), 210);
    EXPECT_EQ (settings.getIntValue ("windowY", -1), 130);
    EXPECT_TRUE (settings.containsKey ("audioSetup"));
    EXPECT_TRUE (settings.containsKey ("shouldMuteInput"));
    EXPECT_FALSE (settings.containsKey ("filterState"));
}

// The window's backing image (X shared memory, one segment per image) is made before the window first shows, at
// the size of the largest display: growing the window (a drag of its corner, the window manager) makes no new
// one. A new one was made each time the window grew past the last, and writing into it the first time held the
// message thread for tens of milliseconds on a virtual machine. Its content is painted whole after each size.
TEST_F (StandaloneWindow, GrowingTheWindowMakesNoNewBackingImage)
{
    // The start addresses of the shared-memory segments this process has mapped.
    const auto segments = [] {
        std::set<juce::String> found;
        for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/maps").loadFileAsString()))
            if (line.contains ("/SYSV"))
                found.insert (line.upToFirstOccurrenceOf ("-", false, false));
        return found;
    };
    const auto before = segments();
    juce::PropertySet settings;
    auto window = make (&settings);
    window->setVisible (true);
    runMessageLoop();
    const auto made = segments();
    std::set<juce::String> newSegments;
    std::set_difference (made.begin(), made.end(), before.begin(), before.end(), std::inserter (newSegments, newSegments.end()));
    if (newSegments.empty())
        GTEST_SKIP() << "the X server shares no memory with this process";
    EXPECT_EQ (newSegments.size(), 1u) << "one backing image";
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const int width = window->getWidth(), height = window->getHeight();
    for (const int step : { 40, 100, 200, 400 })
    {
        const int grownWidth = juce::jmin (area.getWidth(), width + step), grownHeight = juce::jmin (area.getHeight(), height + step / 2);
        window->setBounds (0, 0, grownWidth, grownHeight);
        window->paintNow();
        runMessageLoop();
        EXPECT_EQ (segments(), made) << "at " << grownWidth << " x " << grownHeight;
        EXPECT_EQ (window->getContentComponent()->getWidth(), grownWidth);
    }
}

// The window opens on the amplifier face of the saved state: the processor takes that state before the window
// starts decoding the face it opens on, so the saved model's face is decoded ahead of the first paint and
// the default model's face not at all.
TEST_F (StandaloneWindow, DecodesTheSavedAmplifierFaceAheadOfTheFirstPaint)
{
    constexpr int savedModel = 3; // not the default (0)
    juce::PropertySet settings;
    {
        QRVVelmoraQJAudioApplication saved;
        saved.getParameters()[ApplicationParameters::AmpModel]->setValueNotifyingHost ((savedModel + 0.5f) / 6.0f);
        juce::MemoryBlock state;
        saved.getStateInformation (state);
        settings.setValue ("filterState", state.toBase64Encoding());
    }
    BinaryResources::releaseStartPictures();
    auto& loader = PluginResourceLoader::getInstance();
    loader.releaseUnheld();
    // The model selector holds every model's guide picture: those are left out.
    const auto entriesOf = [] (const char* group) {
        std::vector<Corvane::String> names;
        for (const auto& entry : ResourceCatalogue::entries)
            if (juce::String (entry.group) == group && ! juce::String (entry.name).contains ("Guide"))
                names.push_back (Corvane::String (entry.name));
        return names;
    };
    const Corvane::String savedFace ("Amp 4"), defaultFace ("Amp 1");
    for (const auto& name : entriesOf ("Amp 1"))
        ASSERT_FALSE (loader.isDecoded (defaultFace, name)) << name.toStdString();

    auto window = make (&settings, makeApplication);
    auto* processor = window->getPluginHolder().getProcessor();
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (AmpViewComponent::modelIndexFor (processor->getParameters()[ApplicationParameters::AmpModel]->getValue()), savedModel);

    // Nothing has painted: only the start's decoding can hold the face's pictures (the knob strips are
    // decoded on first draw otherwise).
    const auto savedEntries = entriesOf ("Amp 4");
    const auto allHeld = [&] {
        for (const auto& name : savedEntries)
            if (! loader.isDecoded (savedFace, name))
                return false;
        return true;
    };
    for (int i = 0; i < 500 && ! allHeld(); ++i)
        juce::Thread::sleep (10);
    EXPECT_TRUE (allHeld());
    for (const auto& name : entriesOf ("Amp 1"))
        EXPECT_FALSE (loader.isDecoded (defaultFace, name)) << name.toStdString();
    window.reset();
    BinaryResources::releaseStartPictures();
}
