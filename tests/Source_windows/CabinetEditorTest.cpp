/*
 * Drives the two-slot cabinet editor against a real processor and checks both directions of
 * travel: clicks and slider moves must reach the processor's parameters and metadata, and values
 * changed there must reach the controls. The fixture builds one editor on the processor of its
 * base class, gives each test its own folder of impulse files and replaces the file chooser with
 * one that answers at once from chooserAnswer. Changes made in the processor show after idle() or
 * a populate call, while button clicks and closing alerts need settle() so that queued messages
 * run. Several tests carry state from one step or table row to the next, so their order matters.
 */
#include "ProcessorWindowFixture.h"
#include "QRVVelmoraQJAudioApplication.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "TestHome.h"
#include "graphics/CabViewComponent.h"
#include "graphics/CabinetLegacyComponent.h"

#include <corvane_core/text/JuceStringConversion.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using Corvane::String;
using Corvane::Variant;
using M = ApplicationMetadata;
using Cabinet = CabinetLegacyComponent;

namespace
{
/** A short mono impulse response the processor accepts. */
void writeImpulse (const juce::File& file)
{
    // FileOutputStream appends to a file that already exists, so without the delete a second call
    // on the same name would put a new WAV behind the old one.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // On success the writer owns the stream. It completes the WAV header and closes the file when
    // it is destroyed, so the file is ready for a reader only once this function has returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    // A failed ASSERT returns from this function only, and works only in functions returning void.
    // The caller's test carries on after it, though it is marked as failed.
    ASSERT_NE (writer, nullptr);
    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    // Two non-zero samples in otherwise silent audio give the processor something other than pure
    // silence to load. At 64 mono frames of 16 bits the audio data is just 128 bytes.
    buffer.setSample (0, 0, 0.8f);
    buffer.setSample (0, 5, -0.3f);
    writer->writeFromAudioSampleBuffer (buffer, 0, 64);
}

// Holds one editor and the folder its test files live in. Tests change the processor or the
// controls, let the change travel with idle() or settle(), then read the other side.
class CabinetEditorTest : public ProcessorWindowFixture
{
protected:
    // The base has to be set up first, because the editor is built from a reference to its
    // processor.
    void SetUp() override
    {
        ProcessorWindowFixture::SetUp();
        // Naming the folder after the running test keeps tests from seeing each other's files,
        // which matters because the file menu lists whatever WAV files the folder contains.
        folder = juce::File (testHome()).getChildFile ("irs-" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removes anything an interrupted earlier run left behind; a stray file would shift the
        // menu ids the tests expect.
        folder.deleteRecursively();
        folder.createDirectory();
        cabinet = std::make_unique<Cabinet> (*processor, "CabinetLegacyComponent");
        // Records where the chooser would open and calls back before returning, so loadUserFile()
        // has its answer without the message loop turning. The captured this is the fixture, which
        // outlives the editor because TearDown() resets the editor first.
        cabinet->setFileChooserLauncher ([this] (const juce::File& start, std::function<void (const juce::File&)> done) {
            chooserStarts.push_back (start);
            done (chooserAnswer);
        });
    }

    // Reverse order of SetUp(): the editor refers to the processor and has to go before the base
    // class tears that down.
    void TearDown() override
    {
        cabinet.reset();
        folder.deleteRecursively();
        ProcessorWindowFixture::TearDown();
    }

    // Runs one refresh pass by hand, so a test decides exactly when a change in the processor may
    // appear in the controls.
    void idle() { cabinet->idle (true); }
    // Returns a marker for a value that is not a string, so a cleared entry can be told apart from
    // a stored empty string.
    juce::String text (const String& key)
    {
        const Variant& v = processor->getMetadataValue (key);
        return v.isString() ? v.stringValue().toJuceString() : juce::String ("<not text>");
    }
    // Stores a path through the processor and reports whether it was accepted. Tests that need a
    // path stored without this route write to the current program object instead.
    bool setPath (const String& key, const juce::File& file)
    {
        return processor->setMetadataValue (key, Variant (String (file.getFullPathName()))).isOK();
    }
    // Keeps the void writeImpulse() usable from expressions. The File is returned even if writing
    // failed, and being only a path it stays valid after the file itself is deleted.
    juce::File impulse (const char* name)
    {
        auto f = folder.getChildFile (name);
        writeImpulse (f);
        return f;
    }
    /** The items (id, text) of a menu, submenus flattened. */
    static std::vector<std::pair<int, juce::String>> items (juce::ComboBox& box)
    {
        std::vector<std::pair<int, juce::String>> found;
        // The second argument makes the iterator descend into submenus. Headings and submenu
        // parents carry id 0, so the filter leaves just the entries a user can choose.
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
            if (it.getItem().itemID != 0)
                found.emplace_back (it.getItem().itemID, it.getItem().text);
        return found;
    }
    /** Picks an item as the open menu does: its action, then the box's change notification. */
    static void pick (juce::ComboBox& box, int id)
    {
        // The action runs before the selection changes, so a handler attached to the item sees the
        // box in its old state. Items without an action rely on the change notification alone.
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
            if (it.getItem().itemID == id && it.getItem().action)
                it.getItem().action();
        // Synchronous notification means the box's change handlers have finished when pick()
        // returns, so callers can check results without settle().
        box.setSelectedId (id, juce::sendNotificationSync);
    }
    juce::AlertWindow* alert() { return cabinet->getErrorAlert(); }
    // Dismisses the alert as its button would. Leaving the modal state is completed through the
    // message loop, so settle() is needed before the alert is gone and follow-up work has run.
    void closeAlert()
    {
        ASSERT_NE (alert(), nullptr);
        alert()->exitModalState (0);
        settle();
    }

    std::unique_ptr<Cabinet> cabinet;
    juce::File folder;
    // One entry per chooser request, in call order, so a test can check a whole sequence of
    // starting folders at once.
    std::vector<juce::File> chooserStarts;
    // A default File, which has no path, stands for a cancelled chooser; tests that load something
    // assign it first.
    juce::File chooserAnswer;
};
} // namespace

//==============================================================================
TEST_F (CabinetEditorTest, ControlsSitAtTheirReferenceCentresAndScaleWithTheView)
{
    auto& a = cabinet->getSlot (0);
    auto& b = cabinet->getSlot (1);
    struct Case
    {
        juce::Component* c;
        int x, y, width, height;
    };
    // Each row gives the centre, then width and height. The second slot is not an exact mirror of
    // the first in a 1600-wide view: the level sits at 101 and 1499, but the source switch at 101
    // and 1498. Previous also stays left of next in both slots, so the numbers are written out
    // rather than computed by reflection.
    const std::vector<Case> cases {
        { &a.internalSource, 101, 160, 36, 36 },   { &b.internalSource, 1498, 160, 36, 36 },
        { &a.previousCabinet, 141, 160, 36, 36 },  { &b.previousCabinet, 1418, 160, 36, 36 },
        { &a.nextCabinet, 181, 160, 36, 36 },      { &b.nextCabinet, 1458, 160, 36, 36 },
        { &a.cabinetMenu, 383, 160, 360, 36 },     { &b.cabinetMenu, 1216, 160, 360, 36 },
        { &a.cabinetName, 368, 160, 330, 36 },     { &b.cabinetName, 1201, 160, 330, 36 },
        { &a.blendShare, 616, 160, 72, 36 },       { &b.blendShare, 984, 160, 72, 36 },
        { &cabinet->getBlendSlider(), 800, 160, 320, 36 },
        { &a.internalTitle, 320, 198, 480, 18 },   { &b.internalTitle, 1280, 198, 480, 18 },
        { &a.levelReadout, 101, 265, 72, 72 },     { &b.levelReadout, 1499, 265, 72, 72 },
        { &a.distanceLink, 262, 309, 36, 36 },     { &b.distanceLink, 1341, 309, 36, 36 },
        { a.captions[Cabinet::distanceKnob].get(), 202, 344, 480, 18 },
        { b.captions[Cabinet::resonanceKnob].get(), 1401, 664, 480, 18 },
        { &a.level, 101, 444, 72, 320 },           { &b.level, 1499, 444, 72, 320 },
        { &a.highPassLink, 262, 469, 36, 36 },     { &b.lowPassLink, 1341, 549, 36, 36 },
        { &a.phase, 101, 629, 36, 36 },            { &b.phase, 1498, 629, 36, 36 },
        { &a.externalTitle, 320, 700, 480, 18 },   { &b.externalTitle, 1280, 700, 480, 18 },
        { &a.missingFileWarning, 61, 740, 32, 32 }, { &b.missingFileWarning, 1538, 740, 32, 32 },
        { &a.externalSource, 101, 740, 36, 36 },   { &b.externalSource, 1498, 740, 36, 36 },
        { &a.previousFile, 141, 740, 36, 36 },     { &b.nextFile, 1458, 740, 36, 36 },
        { &a.irMenu, 383, 740, 360, 36 },          { &b.irMenu, 1216, 740, 360, 36 },
    };
    for (const auto& c : cases)
    {
        // Bounds are whole pixels, so the centre is the left edge plus half the width: a 36-wide
        // button centred at 101 starts at 83.
        EXPECT_EQ (c.c->getBounds().getCentre(), juce::Point<int> (c.x, c.y)) << c.c->getName();
        EXPECT_EQ (c.c->getWidth(), c.width) << c.c->getName();
        EXPECT_EQ (c.c->getHeight(), c.height) << c.c->getName();
    }
    // Knobs are drawn at a third of their frame, centred on their points; the pads at their own size.
    const int knobY[] { 309, 389, 469, 549, 629 };
    // Knob index k runs from top to bottom in steps of 80, so k = 2 is expected at 309 + 160 =
    // 469. Reordering the knob indices would break this loop.
    for (int k = 0; k < Cabinet::knobCount; ++k)
    {
        // getBounds() leaves out the component's own transform, so it has to be applied to find
        // where the knob really appears. Rounding after scaling can move the centre, hence the
        // tolerance of one pixel below.
        const auto centre = [] (FilmStripKnob& knob) {
            return knob.getBounds().toFloat().transformedBy (knob.getTransform()).getCentre().roundToInt();
        };
        EXPECT_LE (centre (*a.knobs[k]).getDistanceFrom ({ 202, knobY[k] }), 1) << k;
        EXPECT_LE (centre (*b.knobs[k]).getDistanceFrom ({ 1401, knobY[k] }), 1) << k;
        EXPECT_EQ (a.knobs[k]->getTransform().mat00, 0.33f);
    }
    // These rectangles give the top left corner and size, not the centre as in the table above.
    // The pads end at 782 and begin at 818, each 18 away from the middle at 800.
    EXPECT_EQ (a.pad.getBounds(), juce::Rectangle<int> (382, 306, 400, 400));
    EXPECT_EQ (b.pad.getBounds(), juce::Rectangle<int> (818, 306, 400, 400));
    EXPECT_EQ (a.pad.getName(), "CabinetMicPositionerView");

    // The view hosts the editor at its centre; at 3/4 size everything scales (the centre rounds half to even).
    CabViewComponent view (*processor, 0, "CabinetView");
    EXPECT_EQ (view.getEditor().getName(), "CabinetLegacyComponent");
    EXPECT_EQ (view.getEditor().getBounds(), juce::Rectangle<int> (0, 0, 1600, 900));
    view.setSize (1200, 675);
    auto& scaled = view.getEditor();
    // The view's middle is at 337.5, which rounds to 338; taking off half the height, 675 / 2 =
    // 337 in whole numbers, leaves a top edge of 1. Horizontally 600 - 600 gives 0.
    EXPECT_EQ (scaled.getBounds(), juce::Rectangle<int> (0, 1, 1200, 675));
    // Three quarters of the full-size layout: 1216 becomes 912, 740 becomes 555, and the width of
    // 360 becomes 270.
    EXPECT_EQ (scaled.getSlot (1).irMenu.getBounds().getCentre(), juce::Point<int> (912, 555));
    EXPECT_EQ (scaled.getSlot (1).irMenu.getWidth(), 270);
}

TEST_F (CabinetEditorTest, IdleShowsCabinetNameBlendSharesAndLevels)
{
    // The texts checked below are read after one refresh pass on an untouched processor, so they
    // describe the default state.
    idle();
    auto& a = cabinet->getSlot (0);
    auto& b = cabinet->getSlot (1);
    EXPECT_EQ (a.cabinetName.getText(), "Cab 1 - Matching Amp 1");
    EXPECT_EQ (a.levelReadout.getText(), "0.0\ndB");
    EXPECT_DOUBLE_EQ (a.level.getValue(), 0.0);
    EXPECT_EQ (a.blendShare.getText(), "100%");
    EXPECT_EQ (b.blendShare.getText(), "0%");

    struct Case
    {
        float balance;
        const char* first;
        const char* second;
    };
    // Parameter 91 is the second slot's share and the first slot shows the remainder: 0.25 must
    // read 75% and 25%.
    for (const Case& c : { Case { 0.25f, "75%", "25%" }, Case { 0.5f, "50%", "50%" }, Case { 1.0f, "0%", "100%" } })
    {
        setHost (91, c.balance);
        idle();
        EXPECT_EQ (a.blendShare.getText(), c.first) << c.balance;
        EXPECT_EQ (b.blendShare.getText(), c.second) << c.balance;
        EXPECT_FLOAT_EQ (static_cast<float> (cabinet->getBlendSlider().getValue()), c.balance);
    }

    // One decimal of the unrounded level; a level just below zero reads 0.0, not -0.0.
    setHost (80, 0.4999f);
    // A level of 0 to 1 covers -18 to 18 dB, so dB = 36 * value - 18. Here 0.61 gives 3.96, shown
    // as 4.0, and the 0.4999 set above gives -0.0036, whose minus sign must not survive rounding.
    setHost (90, 0.61f);
    idle();
    EXPECT_EQ (a.levelReadout.getText(), "0.0\ndB");
    EXPECT_EQ (b.levelReadout.getText(), "4.0\ndB");

    // Both ends of the level range, 0 for -18 dB and 1 for 18 dB. Parameter 79 is the first slot's
    // phase; the second slot's must stay off.
    setHost (80, 0.0f);
    setHost (90, 1.0f);
    setHost (79, 1.0f);
    ASSERT_TRUE (processor->setMetadataValue (M::Cab2InternalCabinetModel, Variant ("Cab 19")).isOK());
    idle();
    EXPECT_EQ (a.levelReadout.getText(), "-18.0\ndB");
    EXPECT_EQ (b.levelReadout.getText(), "18.0\ndB");
    EXPECT_TRUE (a.phase.getToggleState());
    EXPECT_FALSE (b.phase.getToggleState());
    EXPECT_TRUE (b.cabinetName.getText().startsWith ("Cab 19 - ")) << b.cabinetName.getText();

    // A value change from elsewhere shows on the knob without being written back.
    setHost (76, 0.3f);
    idle();
    EXPECT_FLOAT_EQ (static_cast<float> (a.knobs[Cabinet::highPassKnob]->getValue()), 0.3f);
}

TEST_F (CabinetEditorTest, SourceSwitchesActAsRadioButtonsAndDimTheIdleGroup)
{
    auto& a = cabinet->getSlot (0);
    auto& b = cabinet->getSlot (1);
    // Parameter 81 is the second slot's source, with 1 for the external file. The first slot stays
    // on its internal cabinet, so one pass shows both states side by side.
    setHost (81, 1.0f);
    idle();
    // No pixels are compared. The paint call only has to get through with the two slots on
    // different sources.
    juce::Image canvas (juce::Image::ARGB, 16, 9, true);
    juce::Graphics g (canvas);
    cabinet->paint (g);

    EXPECT_TRUE (a.internalSource.getToggleState());
    EXPECT_FALSE (a.externalSource.getToggleState());
    // These are output arguments that each query overwrites. A lit switch takes no mouse clicks,
    // so the user cannot turn it off and leave the slot with no source shown.
    bool childClicks = true, selfClicks = true;
    a.internalSource.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    a.externalSource.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_TRUE (selfClicks);
    EXPECT_TRUE (b.externalSource.getToggleState());

    // The casts give the list one element type, as the controls are of different classes. Exactly
    // 1 is expected, because an active group must not be faded at all.
    for (juce::Component* c : { static_cast<juce::Component*> (&a.cabinetMenu), static_cast<juce::Component*> (&a.pad),
                                static_cast<juce::Component*> (a.knobs[Cabinet::angleKnob].get()),
                                static_cast<juce::Component*> (&b.irMenu), static_cast<juce::Component*> (&b.nextFile) })
        EXPECT_EQ (c->getAlpha(), 1.0f) << c->getName();
    // JUCE stores a component's alpha in a single byte, so 0.4 is compared with a tolerance. The
    // picture alpha further down is a plain float and is compared exactly.
    for (juce::Component* c : { static_cast<juce::Component*> (&a.irMenu), static_cast<juce::Component*> (&a.externalTitle),
                                static_cast<juce::Component*> (&b.cabinetName), static_cast<juce::Component*> (&b.pad),
                                static_cast<juce::Component*> (b.knobs[Cabinet::distanceKnob].get()) })
        EXPECT_NEAR (c->getAlpha(), 0.4f, 0.01f) << c->getName();
    // Shared controls are never dimmed.
    EXPECT_EQ (b.knobs[Cabinet::highPassKnob]->getAlpha(), 1.0f);
    EXPECT_EQ (cabinet->getCabinetPictureAlpha (0), 1.0f);
    EXPECT_EQ (cabinet->getCabinetPictureAlpha (1), 0.4f);

    // The lit switch changes nothing; the unlit one switches with one undo step.
    auto& history = processor->getUndoRedoHandler();
    const int before = history.getNumActions();
    // triggerClick() does not go through mouse hit testing, so it reaches the lit switch even
    // though that ignores the mouse. This proves that the click handling itself does nothing
    // either. The click is queued, hence settle() before each check.
    a.internalSource.triggerClick();
    settle();
    EXPECT_EQ (host (69), 0.0f);
    EXPECT_EQ (history.getNumActions(), before);
    a.externalSource.triggerClick();
    settle();
    EXPECT_EQ (host (69), 1.0f);
    // One click must add exactly one undo step, so that a single undo takes the user back to the
    // former source.
    EXPECT_EQ (history.getNumActions(), before + 1);
    // The parameter has already changed; this pass brings the toggle states and the mouse handling
    // of both switches in line with it.
    idle();
    EXPECT_FALSE (a.internalSource.getToggleState());
    EXPECT_TRUE (a.externalSource.getToggleState());
    a.internalSource.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_TRUE (selfClicks);
}

TEST_F (CabinetEditorTest, PreviousAndNextCabinetWrapAndEndTheAmplifierLock)
{
    struct Case
    {
        const char* from;
        int direction;
        const char* to;
    };
    // The first two rows wrap at the ends of the 64 cabinets. The others step inside the range,
    // across one-digit and two-digit numbers.
    const Case cases[] { { "Cab 64", 1, "Cab 1" },  { "Cab 1", -1, "Cab 64" }, { "Cab 12", 1, "Cab 13" },
                         { "Cab 12", -1, "Cab 11" }, { "Cab 2", -1, "Cab 1" } };
    for (int s = 0; s < 2; ++s)
        for (const auto& c : cases)
        {
            const String key = s == 0 ? M::Cab1InternalCabinetModel : M::Cab2InternalCabinetModel;
            // Turning the lock on makes the cabinets follow the amplifier: set it before the cabinet.
            ASSERT_TRUE (processor->setMetadataValue (M::AmpCabinetLocked, Variant (true)).isOK());
            ASSERT_TRUE (processor->setMetadataValue (key, Variant (c.from)).isOK());
            auto& slot = cabinet->getSlot (s);
            (c.direction > 0 ? slot.nextCabinet : slot.previousCabinet).triggerClick();
            settle();
            EXPECT_EQ (text (key), c.to) << s << " " << c.from;
            // Checks the type as well as the value, so an entry that was removed or replaced by
            // something else does not pass as a lock that was switched off.
            const Variant& locked = processor->getMetadataValue (M::AmpCabinetLocked);
            EXPECT_TRUE (locked.isBoolean() && ! locked.boolValue());
        }
}

TEST_F (CabinetEditorTest, LinksCopyOnlyUserMoves)
{
    auto& a = cabinet->getSlot (0);
    auto& b = cabinet->getSlot (1);
    // The link switch writes the shared key.
    b.distanceLink.triggerClick();
    settle();
    // The click was on the second slot's switch, yet one key serves both slots; after the refresh
    // the first slot's switch has to be lit too.
    ASSERT_TRUE (processor->getMetadataValue (M::CabsLinkDistance).boolValue());
    ASSERT_TRUE (processor->setMetadataValue (M::CabsLinkHPF, Variant (true)).isOK());
    idle();
    EXPECT_TRUE (a.distanceLink.getToggleState());
    EXPECT_TRUE (a.highPassLink.getToggleState());
    EXPECT_FALSE (b.lowPassLink.getToggleState());

    // Turning a link on copied nothing.
    EXPECT_EQ (host (84), 0.0f);

    struct Case
    {
        FilmStripKnob* knob;
        float value;
        // The parameter of the moved knob and its counterpart in the other slot. Counterparts lie
        // 10 apart, such as 74 and 84 for distance.
        int own, partner;
        bool copied;
    };
    // Rows run in order on the same processor. The first sets both distances to 0.7 and the second
    // brings both to 0.2, a value the checks after the loop depend on. Low pass is not linked here
    // and angle is not copied, so their partners must keep their values.
    const Case cases[] {
        { a.knobs[Cabinet::distanceKnob].get(), 0.7f, 74, 84, true },
        { b.knobs[Cabinet::distanceKnob].get(), 0.2f, 84, 74, true },
        { b.knobs[Cabinet::highPassKnob].get(), 0.6f, 86, 76, true },
        { a.knobs[Cabinet::highPassKnob].get(), 0.9f, 76, 86, true },
        { b.knobs[Cabinet::lowPassKnob].get(), 0.25f, 87, 77, false },
        { a.knobs[Cabinet::angleKnob].get(), 0.4f, 75, 85, false },
    };
    for (const auto& c : cases)
    {
        // Read before the move, since afterwards an unwanted copy could no longer be told from the
        // old value.
        const float partnerBefore = host (c.partner);
        // The synchronous notification stands in for a user's move, which is what triggers the
        // copy to the linked knob.
        c.knob->setValue (c.value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (host (c.own), c.value) << c.own;
        EXPECT_FLOAT_EQ (host (c.partner), c.copied ? c.value : partnerBefore) << c.own;
    }

    // A change from elsewhere (MIDI, preset, undo) shows on the knob but is not copied.
    setHost (74, 0.33f);
    idle();
    EXPECT_FLOAT_EQ (static_cast<float> (a.knobs[Cabinet::distanceKnob]->getValue()), 0.33f);
    // Still the 0.2 left by the second table row: the refresh moved the first slot's knob to 0.33
    // without setting off the link.
    EXPECT_FLOAT_EQ (host (84), 0.2f);

    // The pads report their own moves; each copies its distance to the other slot.
    cabinet->onMicPositionChanged (&a.pad);
    EXPECT_FLOAT_EQ (host (84), 0.33f);
    // The same in the other direction. The parameter is changed first, without a copy, and the
    // pad's report then carries the current distance of 0.8 over to parameter 74.
    setHost (84, 0.8f);
    cabinet->onMicPositionChanged (&b.pad);
    EXPECT_FLOAT_EQ (host (74), 0.8f);
    // With the link off the same report must copy nothing, so parameter 74 stays at 0.8 although
    // parameter 84 is now 0.1.
    ASSERT_TRUE (processor->setMetadataValue (M::CabsLinkDistance, Variant (false)).isOK());
    setHost (84, 0.1f);
    cabinet->onMicPositionChanged (&b.pad);
    EXPECT_FLOAT_EQ (host (74), 0.8f);
}

//==============================================================================
TEST_F (CabinetEditorTest, CabinetMenusListTheTableByCategoryAndFollowThePick)
{
    cabinet->populateCabinetSelectors();
    auto& b = cabinet->getSlot (1);
    const auto list = items (b.cabinetMenu);
    // An ASSERT, because the loop below indexes 64 entries and would read past the end of a
    // shorter list.
    ASSERT_EQ (list.size(), 64u);
    for (int i = 0; i < 64; ++i)
    {
        // Ids follow the table order from 100, so "Cab n" has id 99 + n: "Cab 19" is 118. Later
        // checks and picks rely on this.
        EXPECT_EQ (list[static_cast<size_t> (i)].first, 100 + i);
        EXPECT_TRUE (list[static_cast<size_t> (i)].second.startsWith ("Cab " + juce::String (i + 1) + " - "))
            << list[static_cast<size_t> (i)].second;
    }
    EXPECT_EQ (list[0].second, "Cab 1 - Matching Amp 1");
    EXPECT_EQ (list[18].second, "Cab 19 - High Gain 1");

    // Top level: heading, six cabinets, heading, four category submenus.
    std::vector<juce::String> top;
    std::vector<std::pair<int, int>> ranges;
    // Without the second argument the iterator stays on the top level, so submenus appear as
    // single entries. The "#" prefix lets one list of strings also show which entries are
    // headings.
    for (juce::PopupMenu::MenuItemIterator it (*b.cabinetMenu.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        top.push_back (item.isSectionHeader ? "#" + item.text : item.text);
        if (item.subMenu != nullptr)
        {
            std::vector<int> ids;
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                ids.push_back (sub.getItem().itemID);
            // First and last id are enough here, because the flattened list above has already
            // shown that the ids run on without gaps or repeats.
            ranges.emplace_back (ids.front(), ids.back());
        }
    }
    const std::vector<juce::String> expectedTop { "#Internal cabinets", "Cab 1 - Matching Amp 1", "Cab 2 - Matching Amp 2",
                                                  "Cab 3 - Matching Amp 3", "Cab 4 - Matching Amp 4",
                                                  "Cab 5 - Matching Amp 5", "Cab 6 - Matching Amp 6", "#Internal IRs",
                                                  "Custom Bass", "Custom Guitar", "Vantrel Guitar", "Vantrel Bass" };
    EXPECT_EQ (top, expectedTop);
    // The submenus hold 12, 12, 20 and 14 entries. With the six cabinets on the top level that
    // makes 64, and 106 follows directly on the last of those six, 105.
    const std::vector<std::pair<int, int>> expectedRanges { { 106, 117 }, { 118, 129 }, { 130, 149 }, { 150, 163 } };
    EXPECT_EQ (ranges, expectedRanges);
    EXPECT_EQ (b.cabinetMenu.getSelectedId(), 100);

    // Picking "Cab 19" in slot 2 switches the slot to its built-in cabinet and ends the lock.
    setHost (81, 1.0f);
    ASSERT_TRUE (processor->setMetadataValue (M::AmpCabinetLocked, Variant (true)).isOK());
    pick (b.cabinetMenu, 118);
    EXPECT_EQ (host (81), 0.0f);
    EXPECT_EQ (text (M::Cab2InternalCabinetModel), "Cab 19");
    EXPECT_FALSE (processor->getMetadataValue (M::AmpCabinetLocked).boolValue());
    // Rebuilds the menu from the stored state, so the selection and tick checked next come from
    // the processor and not from the pick itself.
    cabinet->populateCabinetSelectors();
    EXPECT_EQ (b.cabinetMenu.getSelectedId(), 118);
    std::vector<juce::String> ticked;
    for (juce::PopupMenu::MenuItemIterator it (*b.cabinetMenu.getRootMenu()); it.next();)
        if (it.getItem().isTicked)
            ticked.push_back (it.getItem().text);
    // Id 118 is the first entry of the range 118 to 129. Only the top level is walked, so the tick
    // found is the one on the submenu that contains the cabinet.
    EXPECT_EQ (ticked, std::vector<juce::String> { "Custom Guitar" });

    // A slot on its user file shows no selection and no ticked submenu.
    ASSERT_TRUE (processor->setMetadataValue (M::Cab1InternalCabinetModel, Variant ("Cab 20")).isOK());
    setHost (69, 1.0f);
    cabinet->populateCabinetSelectors();
    auto& a = cabinet->getSlot (0);
    // Id 0 is a ComboBox's value for no selection. The text is then empty and the prompt is kept
    // separately, so the two are checked one by one.
    EXPECT_EQ (a.cabinetMenu.getSelectedId(), 0);
    EXPECT_EQ (a.cabinetMenu.getText(), "");
    EXPECT_EQ (a.cabinetMenu.getTextWhenNothingSelected(), "Select a cabinet...");
    for (juce::PopupMenu::MenuItemIterator it (*a.cabinetMenu.getRootMenu()); it.next();)
        EXPECT_FALSE (it.getItem().isTicked) << it.getItem().text;
}

TEST (CabinetMetadataKeys, CabinetBlockKeysTranslateToTheApplicationsKeys)
{
    // This test does not use the fixture and so prepares JUCE itself. Having a factory set makes
    // JUCE treat the process as a standalone application; the factory returns null, as no
    // application object is used here.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    // Must come before the processor and the component. Locals are destroyed in reverse order, so
    // JUCE is shut down only after both are gone.
    juce::ScopedJuceInitialiser_GUI initialiser;
    QRVVelmoraQJAudioApplication processor;
    CabinetLegacyComponent cabinet (processor, "CabinetLegacyComponent");
    // An empty right side means the key is not translated. The match is case sensitive, as
    // "irpath" shows, and goes one way only: "AmpLock" becomes "AmpCabinetLocked", but the latter
    // is not accepted as input.
    const std::pair<const char*, const char*> cases[] {
        { "IRPath", "IRPath" },       { "InternalCabinet", "InternalCabinet" },   { "AmpLock", "AmpCabinetLocked" },
        { "IRPath2", "IRPath2" },     { "InternalCabinet2", "InternalCabinet2" }, { "irpath", "" },
        { "AmpCabinetLocked", "" },   { "CabsLinkHPF", "" },                      { "", "" },
    };
    for (const auto& [from, to] : cases)
        EXPECT_STREQ (cabinet.getAudioProcessorMetadataKey (String (from)).getCharPointer(), to) << from;
}

//==============================================================================
TEST_F (CabinetEditorTest, FileMenuListsTheFoldersWavFilesIgnoringCase)
{
    // Files are created out of order and with mixed case, so neither creation order nor a plain
    // byte comparison, which would put "C" before "a", can produce the expected list.
    const auto current = impulse ("b.WAV");
    impulse ("a.wav");
    impulse ("C.wav");
    impulse ("c.aiff");
    // A directory and a FIFO with WAV names: the extension alone must not be enough to get an
    // entry into the menu.
    folder.getChildFile ("d.wav").createDirectory();
    ASSERT_EQ (::mkfifo (folder.getChildFile ("e.wav").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (setPath (M::Cab1IRPath, current));

    cabinet->populateIRSelector (0);
    auto& a = cabinet->getSlot (0);
    // Id 1 is the load command, and files are numbered from 1000 by position in the sorted list.
    // "b" comes second and so has 1001. Names are shown without their extension.
    const std::vector<std::pair<int, juce::String>> expected { { 1, "Load..." }, { 1000, "a" }, { 1001, "b" }, { 1002, "C" } };
    EXPECT_EQ (items (a.irMenu), expected);
    EXPECT_EQ (a.irMenu.getSelectedId(), 1001);
    EXPECT_FALSE (a.missingFileWarning.isVisible());

    // The other slot with nothing stored offers "Load..." only and no warning.
    const std::vector<std::pair<int, juce::String>> loadOnly { { 1, "Load..." } };
    EXPECT_EQ (items (cabinet->getSlot (1).irMenu), loadOnly);
    EXPECT_EQ (cabinet->getSlot (1).irMenu.getTextWhenNothingSelected(), "No external IR Selected");
    EXPECT_FALSE (cabinet->getSlot (1).missingFileWarning.isVisible());

    // Picking a listed file stores it; the source stays on the built-in cabinet.
    pick (a.irMenu, 1000);
    EXPECT_EQ (text (M::Cab1IRPath), folder.getChildFile ("a.wav").getFullPathName());
    // Unlike a pick in the cabinet menu, which moves the slot to its built-in cabinet, choosing a
    // file leaves the source alone.
    EXPECT_EQ (host (69), 0.0f);
    EXPECT_EQ (alert(), nullptr);

    // Previous/next walk the list, wrapping, only while the slot plays its file.
    a.nextFile.triggerClick();
    settle();
    EXPECT_EQ (text (M::Cab1IRPath), folder.getChildFile ("a.wav").getFullPathName());
    setHost (69, 1.0f);
    struct Step
    {
        IconButton* button;
        const char* file;
        int id;
    };
    // The steps build on each other, starting from "a", the first of three files. Previous wraps
    // back to "C", next wraps forward to "a", and another next reaches "b".
    for (const Step& step : { Step { &a.previousFile, "C.wav", 1002 }, Step { &a.nextFile, "a.wav", 1000 },
                              Step { &a.nextFile, "b.WAV", 1001 } })
    {
        step.button->triggerClick();
        settle();
        EXPECT_EQ (text (M::Cab1IRPath), folder.getChildFile (step.file).getFullPathName());
        EXPECT_EQ (a.irMenu.getSelectedId(), step.id);
    }

    // A listed file that has become unreadable is refused with the alert, and the slot keeps its file.
    folder.getChildFile ("C.wav").replaceWithText ("not audio");
    // The menu was built while "C.wav" was still readable, so its entry can still be picked and
    // the refusal has to come when the file is loaded.
    pick (a.irMenu, 1002);
    ASSERT_NE (alert(), nullptr);
    EXPECT_EQ (text (M::Cab1IRPath), folder.getChildFile ("b.WAV").getFullPathName());
    closeAlert();
    // Closing the alert must also move the selection back from the refused entry 1002 to 1001, the
    // file the slot still has.
    EXPECT_EQ (a.irMenu.getSelectedId(), 1001);

    // No file: the menu's empty selection clears the path.
    a.irMenu.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (text (M::Cab1IRPath), "<not text>");
}

TEST_F (CabinetEditorTest, MissingOrUnusableStoredFileShowsTheWarning)
{
    const auto kept = impulse ("kept.wav");
    ASSERT_TRUE (setPath (M::Cab1IRPath, kept));
    cabinet->populateIRSelector (0);
    auto& a = cabinet->getSlot (0);
    // Confirms that the list held the load command and the file, so the shorter menu after the
    // deletion is a real change.
    ASSERT_EQ (items (a.irMenu).size(), 2u);

    kept.deleteFile();
    cabinet->populateIRSelector (0);
    const std::vector<std::pair<int, juce::String>> loadOnly { { 1, "Load..." } };
    EXPECT_EQ (items (a.irMenu), loadOnly);
    EXPECT_TRUE (a.missingFileWarning.isVisible());
    EXPECT_EQ (a.missingFileWarning.getTooltip(),
               "Error loading IR from path:\n" + kept.getFullPathName() + ".\nCheck if the file exists on your drive");
    // The list keeps what it had, but the missing file is not in it: previous/next do nothing.
    setHost (69, 1.0f);
    a.nextFile.triggerClick();
    settle();
    EXPECT_EQ (text (M::Cab1IRPath), kept.getFullPathName());
    EXPECT_EQ (alert(), nullptr);

    // Paths from presets and banks are outside input: a FIFO or an oversized file is never listed or opened.
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = folder.getChildFile ("huge.wav");
    {
        // The block closes the stream before truncate() changes the file's size by path.
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
    }
    // Extends the empty file to one byte above the limit without writing any audio, which tests
    // the boundary exactly and normally takes almost no disk space.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), Cabinet::maxImpulseResponseBytes + 1), 0);
    const std::pair<juce::File, const char*> unusable[] { { fifo, ".\nIt is not a regular file" },
                                                          { huge, ".\nThe file is larger than 64 MB" } };
    for (const auto& [file, tail] : unusable)
    {
        // Written straight into the current program, not through setPath(), so the path is in
        // place when the menu is built and the menu's own checks must deal with it.
        processor->getCurrentProgramObject().setMetadataValue (M::Cab1IRPath, Variant (String (file.getFullPathName())));
        cabinet->populateIRSelector (0);
        EXPECT_EQ (items (a.irMenu), loadOnly);
        EXPECT_TRUE (a.missingFileWarning.isVisible());
        EXPECT_EQ (a.missingFileWarning.getTooltip(), "Error loading IR from path:\n" + file.getFullPathName() + tail);
    }
    // A device and a directory both exist, so a check for existence alone would let them pass.
    EXPECT_EQ (Cabinet::checkImpulseResponseFile ("/dev/null"), Cabinet::FileCheck::notRegular);
    EXPECT_EQ (Cabinet::checkImpulseResponseFile (folder.getFullPathName()), Cabinet::FileCheck::notRegular);

    // An empty string counts as no file chosen and not as a file that is missing, so the warning
    // from the loop above has to disappear.
    ASSERT_TRUE (processor->setMetadataValue (M::Cab1IRPath, Variant ("")).isOK());
    cabinet->populateIRSelector (0);
    EXPECT_FALSE (a.missingFileWarning.isVisible());
}

TEST_F (CabinetEditorTest, LoadStartsAtTheSlotsFileElseTheOtherSlotsElseDocuments)
{
    const auto own = impulse ("own.wav");
    const auto other = impulse ("other.wav");
    const auto documents = juce::File (testHome()).getChildFile ("Documents");
    struct Case
    {
        juce::File first, second;
        bool deleteFirst;
        juce::File start;
    };
    ASSERT_TRUE (setPath (M::Cab1IRPath, own));
    ASSERT_TRUE (setPath (M::Cab2IRPath, other));
    cabinet->loadUserFile (0);
    cabinet->loadUserFile (1);
    own.deleteFile();
    cabinet->loadUserFile (0);
    other.deleteFile();
    cabinet->loadUserFile (0);
    // Slot 0 starts at its own file and slot 1 at its own. Once "own.wav" is deleted slot 0 falls
    // back to the other slot's file, and once both are gone to the Documents folder. A stored path
    // counts only while its file exists.
    const std::vector<juce::File> expected { own, other, other, documents };
    EXPECT_EQ (chooserStarts, expected);
    // Every answer here was a cancel: nothing was requested, and each menu was rebuilt.
    EXPECT_EQ (text (M::Cab1IRPath), own.getFullPathName());
    // The file was deleted and the menu rebuilt after the cancel, so the warning shows although
    // the stored path did not change.
    EXPECT_TRUE (cabinet->getSlot (0).missingFileWarning.isVisible());
    EXPECT_EQ (alert(), nullptr);
}

TEST_F (CabinetEditorTest, LoadRequestsThePickAndRefusesWhatThePluginCannotPlay)
{
    auto& b = cabinet->getSlot (1);
    const auto first = impulse ("first.wav");
    impulse ("second.wav");
    chooserAnswer = first;
    // Id 1 is the load command. The fixture's chooser answers inside this call, so the path is
    // already stored when pick() returns.
    pick (b.irMenu, 1);
    EXPECT_EQ (text (M::Cab2IRPath), first.getFullPathName());
    EXPECT_EQ (alert(), nullptr);
    EXPECT_EQ (b.irMenu.getSelectedId(), 1000);
    // The load command plus "first" and "second": loading one file lists its neighbours in the
    // same folder as well.
    EXPECT_EQ (items (b.irMenu).size(), 3u);

    const auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF but not really");
    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Three ways to fail: a regular file that is no audio, a FIFO and an endless device. Opening a
    // FIFO for reading can block until something writes to it, and /dev/zero never reaches an end,
    // so the file type must be checked before any content is read.
    for (const auto& refused : { broken, fifo, juce::File ("/dev/zero") })
    {
        chooserAnswer = refused;
        pick (b.irMenu, 1);
        ASSERT_NE (alert(), nullptr) << refused.getFullPathName();
        EXPECT_EQ (alert()->getName(), "Error");
        EXPECT_EQ (alert()->getDescription(), "Error. The selected audio file format is not valid for this plug-in.");
        EXPECT_EQ (alert()->getNumButtons(), 1);
        EXPECT_EQ (text (M::Cab2IRPath), first.getFullPathName());
        // The alert must be closed in each round, or the next round's check would find the old one
        // and pass without a new refusal.
        closeAlert();
        // After the alert the menu shows the slot's file again.
        EXPECT_EQ (b.irMenu.getText(), "first") << refused.getFullPathName();
    }
}

TEST_F (CabinetEditorTest, PresetChangesRebuildTheFileMenuAndReportFilesThatCannotPlay)
{
    const auto good = impulse ("good.wav");
    impulse ("other.wav");
    const auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("not audio");
    const auto fifo = folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    auto& b = cabinet->getSlot (1);

    // Stored paths arrive with presets and bank files unchecked, as if written straight into the preset.
    struct Case
    {
        juce::File file;
        bool alerts;
        bool warns;
        const char* shown;
    };
    // A missing file only warns. The broken one is a regular file, so it is listed and shown
    // without a warning, but raises an alert when it fails to load. The FIFO and the device exist
    // but cannot be listed, so they cause both.
    const Case cases[] {
        { good, false, false, "good" },
        { folder.getChildFile ("gone.wav"), false, true, "" },
        { broken, true, false, "broken" },
        { fifo, true, true, "" },
        { juce::File ("/dev/zero"), true, true, "" },
    };
    for (const auto& c : cases)
    {
        processor->getCurrentProgramObject().setMetadataValue (M::Cab2IRPath, Variant (String (c.file.getFullPathName())));
        idle();
        EXPECT_EQ (alert() != nullptr, c.alerts) << c.file.getFullPathName();
        EXPECT_EQ (b.missingFileWarning.isVisible(), c.warns) << c.file.getFullPathName();
        EXPECT_EQ (b.irMenu.getText(), c.shown) << c.file.getFullPathName();
        // Only a change of the stored path is followed: the next pass reports nothing again.
        if (alert() != nullptr)
            closeAlert();
        // The bad path is still stored at this point. A second alert here would mean one on every
        // pass, and the user could never get rid of it.
        idle();
        EXPECT_EQ (alert(), nullptr);
    }
}

TEST_F (CabinetEditorTest, DefaultChooserTakesTheAnswerFromTheEnvironmentAfterOneLoopTurn)
{
    const auto good = impulse ("chosen.wav");
    struct Case
    {
        juce::String answer;
        juce::String stored;
    };
    // An empty answer acts as a cancel, and a relative path is not accepted either; both must
    // leave the slot without a file.
    const Case cases[] { { good.getFullPathName(), good.getFullPathName() }, { "", "<not text>" },
                         { "relative.wav", "<not text>" } };
    for (const auto& c : cases)
    {
        // Clears the path left by the previous row; otherwise the two rows that expect nothing
        // stored would find the first row's file.
        ASSERT_TRUE (processor->setMetadataValue (M::Cab1IRPath, Variant()).isOK());
        ::setenv (Cabinet::chooserAnswerVariable, c.answer.toRawUTF8(), 1);
        // Replaces the fixture's immediate chooser with the default one. The environment variable
        // is set before this, so it holds the row's answer whether it is read here or when the
        // chooser runs.
        cabinet->setFileChooserLauncher (cabinet->makeDefaultFileChooserLauncher());
        cabinet->loadUserFile (0);
        EXPECT_EQ (text (M::Cab1IRPath), "<not text>"); // nothing before the message loop turns
        settle();
        EXPECT_EQ (text (M::Cab1IRPath), c.stored) << c.answer;
        EXPECT_EQ (alert(), nullptr);
    }
    ::unsetenv (Cabinet::chooserAnswerVariable);
}

TEST_F (CabinetEditorTest, ControlsWriteTheirParametersAndLearnThem)
{
    auto& a = cabinet->getSlot (0);
    auto& b = cabinet->getSlot (1);
    struct Case
    {
        juce::Slider* slider;
        double value;
        int parameter;
        float written;
        const char* title;
    };
    // Knobs and the blend write their value unchanged. Levels are in dB and are scaled as (dB +
    // 18) / 36, so 9 dB is written as 0.75 and -18 dB as 0.
    const Case cases[] {
        { a.knobs[Cabinet::distanceKnob].get(), 0.6, 74, 0.6f, "Cabinet 1 Microphone Distance" },
        { a.knobs[Cabinet::angleKnob].get(), 0.6, 75, 0.6f, "Cabinet 1 Microphone Angle" },
        { a.knobs[Cabinet::highPassKnob].get(), 0.6, 76, 0.6f, "Cabinet 1 High Pass Filter" },
        { a.knobs[Cabinet::lowPassKnob].get(), 0.6, 77, 0.6f, "Cabinet 1 Low Pass Filter" },
        { a.knobs[Cabinet::resonanceKnob].get(), 0.6, 78, 0.6f, "Cabinet 1 Resonance Level" },
        { b.knobs[Cabinet::angleKnob].get(), 0.3, 85, 0.3f, "Cabinet 2 Microphone Angle" },
        { b.knobs[Cabinet::resonanceKnob].get(), 0.3, 88, 0.3f, "Cabinet 2 Resonance Level" },
        { &a.level, 9.0, 80, 0.75f, "Cabinet 1 Output Level" },
        { &b.level, -18.0, 90, 0.0f, "Cabinet 2 Output Level" },
        { &cabinet->getBlendSlider(), 0.8, 91, 0.8f, "Cabinets Blend" },
    };
    for (const auto& c : cases)
    {
        c.slider->setValue (c.value, juce::sendNotificationSync);
        EXPECT_NEAR (host (c.parameter), c.written, 1e-6f) << c.title;
        EXPECT_EQ (c.slider->getTitle(), c.title);
        // A cross-cast from the slider to the MIDI learn class the control also derives from. It
        // yields null for a control without that base, so it is asserted before use.
        const auto* learn = dynamic_cast<MidiConfigurableControl*> (c.slider);
        ASSERT_NE (learn, nullptr) << c.title;
        EXPECT_EQ (learn->getMidiLearnData().parameterIndex, c.parameter) << c.title;
        // The listener is what marks a control as learnable; the controls listed further down must
        // have none.
        EXPECT_NE (learn->getMidiLearnListener(), nullptr) << c.title;
    }
    b.phase.triggerClick();
    settle();
    EXPECT_EQ (host (89), 1.0f);
    EXPECT_EQ (b.phase.getTitle(), "Cabinet 2 Phase Switch");
    EXPECT_EQ (b.phase.getMidiLearnData().parameterIndex, 89);
    // Menus, source and link switches and the stepping buttons learn nothing.
    for (MidiConfigurableControl* none : { static_cast<MidiConfigurableControl*> (&a.cabinetMenu),
                                           static_cast<MidiConfigurableControl*> (&a.irMenu),
                                           static_cast<MidiConfigurableControl*> (&a.internalSource),
                                           static_cast<MidiConfigurableControl*> (&b.lowPassLink),
                                           static_cast<MidiConfigurableControl*> (&b.nextFile) })
        EXPECT_EQ (none->getMidiLearnListener(), nullptr);
    EXPECT_EQ (a.lowPassLink.getTitle(), "Cabinet 1 Link Low pass Filter");
    EXPECT_EQ (b.previousCabinet.getTitle(), "Internal Cabinet 2 Previous Microphone");
}
