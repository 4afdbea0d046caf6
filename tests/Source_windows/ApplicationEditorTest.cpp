/*
 * Drives the application's editor through its public controls and checks the result in three
 * places: the widgets, the processor's metadata and banks, and the bank files on disk. A test
 * builds an editor on the fixture's processor, triggers a button, menu pick or dialog, and runs
 * the message loop with settle() where the effect arrives as a message. Widgets that mirror
 * processor state are brought up to date with idle (true) before they are read. Closing the editor
 * and opening another shows what the processor kept for it.
 */
#include "ProcessorWindowFixture.h"
#include "QRVVelmoraQJAudioApplication.h"
#include "QRVVelmoraQJAudioApplicationEditor.h"
#include "TestHome.h"

#include <corvane_core/text/JuceStringConversion.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Corvane::Program;
using Corvane::ProgramBank;
using Corvane::String;
using Corvane::Variant;
using M = ApplicationMetadata;
using Editor = QRVVelmoraQJAudioApplicationEditor;

namespace
{
// The processor comes from the base fixture and the editor is built on it by open(), so a test can
// prepare session values, channel counts or banks before there is an editor to read them.
class ApplicationEditorTest : public ProcessorWindowFixture
{
protected:
    void SetUp() override
    {
        // Emptied before the base set-up runs, so bank files left by an earlier test, such as
        // Mine.bank, cannot be found by this one.
        juce::File (testBanksFolder()).deleteRecursively();
        ProcessorWindowFixture::SetUp();
    }

    void TearDown() override
    {
        // The editor was built on *processor, so it has to go before the base class tears down
        // what it refers to.
        editor.reset();
        ProcessorWindowFixture::TearDown();
    }

    Editor& open()
    {
        // The new editor is constructed before the assignment destroys the old one. Tests that
        // need the old editor gone first, for instance to read back what it stored, call
        // editor.reset() themselves. A reference from an earlier open() dangles after this line.
        editor = std::make_unique<Editor> (*processor);
        return *editor;
    }

    /** The alert boxes the editor shows besides its operation dialog, newest last. */
    std::vector<juce::AlertWindow*> alerts()
    {
        std::vector<juce::AlertWindow*> found;
        // The comparison with getDialog() keeps the operation dialog out of the result, so the
        // tests can expect exactly one alert while that dialog exists. The pointers are not owned
        // and stay good only until the message loop deletes an answered box.
        for (auto* child : editor->getChildren())
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (child); alert != nullptr && alert != editor->getDialog())
                found.push_back (alert);
        return found;
    }

    /** Answers the open operation dialog with a typed name (or none) and result. */
    void answerDialog (int result, const juce::String& field = {}, const juce::String& typed = {})
    {
        auto* dialog = editor->getDialog();
        // A failed ASSERT returns from this helper alone; the calling test carries on with its
        // next line.
        ASSERT_NE (dialog, nullptr);
        // An empty field name leaves the dialog's text as it is, while a blank typed text is still
        // entered, which is how the refusal of "   " is tested.
        if (field.isNotEmpty())
            dialog->getTextEditor (field)->setText (typed);
        // JUCE delivers the modal result to its callback through the message loop, so the outcome
        // can be checked only after settle().
        dialog->exitModalState (result);
        settle();
    }

    void answerAlert (int result)
    {
        auto open = alerts();
        ASSERT_FALSE (open.empty());
        // Answers the newest box. In these tests 0 dismisses an error or says "No" to a warning,
        // and 1 says "Yes".
        open.back()->exitModalState (result);
        settle();
    }

    std::unique_ptr<Editor> editor;
};
} // namespace

TEST_F (ApplicationEditorTest, OpensAtTheStoredScaleAndTheResizeButtonCycles)
{
    auto& e = open();
    // 1200 x 675 is three quarters of the 1600 x 900 reference size.
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 1200, 675));
    std::vector<int> widths;
    for (int i = 0; i < 3; ++i)
    {
        // triggerClick() posts the click as a message, so the width changes during settle() and
        // not here.
        e.getResizeButton().triggerClick();
        settle();
        widths.push_back (e.getWidth());
        EXPECT_EQ (e.getHeight(), e.getWidth() * 9 / 16);
    }
    // From 1200 the ratio is 0.75, which steps to 1.0 (1600), then wraps to 0.5 (800), then
    // returns to 0.75 (1200).
    EXPECT_EQ (widths, (std::vector<int> { 1600, 800, 1200 }));

    // The switch points lie 0.01 below the steps, at 0.74 and 0.99, so a window slightly smaller
    // than a step counts as being on it. At 0.74 the next scale is therefore 1.0, whereas 0.7399
    // still goes to 0.75.
    const std::vector<std::pair<double, double>> steps { { 0.5, 0.75 }, { 0.7399, 0.75 }, { 0.74, 1.0 },
                                                         { 0.9899, 1.0 }, { 0.99, 0.5 }, { 1.0, 0.5 } };
    for (const auto& [ratio, next] : steps)
        EXPECT_EQ (Editor::nextScale (ratio), next) << ratio;

    // The constrainer keeps the size between half and full reference size at 16:9.
    auto& c = e.getConstrainer();
    // One request is too small, one is too wide, and one has a permitted width but the wrong
    // shape.
    for (const auto& asked : { juce::Rectangle<int> (0, 0, 400, 300), juce::Rectangle<int> (0, 0, 3000, 900),
                               juce::Rectangle<int> (0, 0, 1000, 1000) })
    {
        auto bounds = asked;
        // Corrects bounds in place. The four flags say that the bottom and right edges are being
        // dragged, as with the lower right corner.
        c.checkBounds (bounds, e.getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true), false,
                       false, true, true);
        EXPECT_GE (bounds.getWidth(), 800);
        EXPECT_LE (bounds.getWidth(), 1600);
        // Whole pixels cannot hold 16:9 at every width, hence the tolerance of one.
        EXPECT_NEAR (bounds.getWidth() * 9.0 / 16.0, bounds.getHeight(), 1.0);
    }

    // The idle pass writes the ratio back.
    e.setSize (1000, 562);
    e.idle (true);
    // The stored ratio comes from the width: 1000 / 1600 = 0.625. The height of 562 is already
    // rounded down from 562.5 and would give a slightly different value.
    EXPECT_DOUBLE_EQ (processor->getSessionMetadataValue (M::Session::GUIScalingFactor).numericValue<double>(),
                      1000.0 / 1600.0);
    // Closed before the next open(), so the width of 1000 can come only from the ratio kept by the
    // processor.
    editor.reset();
    EXPECT_EQ (open().getWidth(), 1000);
}

TEST_F (ApplicationEditorTest, HeaderLayoutAndTooltips)
{
    auto& e = open();
    // At 1600 x 900 the ratio is 1, so the numbers below are reference coordinates.
    e.setSize (1600, 900);
    EXPECT_EQ (e.getPresetSelector().getBounds(), juce::Rectangle<int> (116, 36, 348, 36));
    EXPECT_EQ (e.getPreviousButton().getBounds().getCentre(), juce::Point<int> (92, 54));
    EXPECT_EQ (e.getNextButton().getBounds().getCentre(), juce::Point<int> (488, 54));
    EXPECT_EQ (e.getRoutingSelector().getBounds().getCentre(), juce::Point<int> (1306, 54));
    EXPECT_EQ (e.getRoutingLock().getBounds().getCentre(), juce::Point<int> (1440, 54));
    EXPECT_EQ (e.getTempoLabel().getBounds().getCentre(), juce::Point<int> (1060, 54));
    EXPECT_EQ (e.getTapButton().getBounds().getCentre(), juce::Point<int> (1118, 54));
    EXPECT_EQ (e.getFooter().getBounds(), e.getLocalBounds());
    e.setSize (800, 450);
    // Half the reference bounds: 116, 36, 348, 36 become 58, 18, 174, 18.
    EXPECT_EQ (e.getPresetSelector().getBounds(), juce::Rectangle<int> (58, 18, 174, 18));

    EXPECT_EQ (e.getPreviousButton().getTooltip(), "Previous Preset");
    EXPECT_EQ (e.getNextButton().getTooltip(), "Next Preset");
    EXPECT_EQ (e.getResizeButton().getTooltip(), "Resize Graphic User Interface");
    EXPECT_EQ (e.getRoutingLock().getTooltip(), "Lock Audio Routing on Preset change");
    EXPECT_EQ (e.getTapButton().getTitle(), "Tap Global Tempo");
    EXPECT_EQ (e.getTempoLabel().getTitle(), "Global Tempo BPM (double click to edit)");
    // Stand-alone with a play head: the tempo controls show.
    EXPECT_EQ (e.getTapButton().isVisible(), processor->getPlayHead() != nullptr);
}

// Every header control sits at its reference bounds scaled by the window's ratio, whatever size it had when
// it was built (icon buttons size themselves to their picture), and no two controls overlap at any size.
TEST_F (ApplicationEditorTest, HeaderControlsTakeTheirReferenceBoundsAtEverySizeAndNeverOverlap)
{
    auto& e = open();
    // Finds children that have no getter here, by name or by title. A miss gives nullptr, which
    // the ASSERT_NE in the loop reports.
    const auto named = [&e] (const juce::String& name) -> juce::Component* {
        for (auto* child : e.getChildren())
            if (child->getName() == name || child->getTitle() == name)
                return child;
        return nullptr;
    };
    struct Expected
    {
        juce::Component* c;
        int width, height, x, y; // reference size and centre
        bool control;            // captions and the version text sit above the controls and are not counted
    };
    // The captions have to stay out of the overlap check: tempoCaption covers x from 910 to 1258
    // while routingCaption begins at 1196.
    const Expected header[] {
        { &e.getResizeButton(), 36, 36, 36, 54, true },    { &e.getPreviousButton(), 36, 36, 92, 54, true },
        { &e.getPresetSelector(), 348, 36, 290, 54, true }, { &e.getNextButton(), 36, 36, 488, 54, true },
        { &e.getTempoLabel(), 64, 36, 1060, 54, true },     { &e.getTapButton(), 44, 36, 1118, 54, true },
        { &e.getRoutingSelector(), 220, 36, 1306, 54, true }, { &e.getRoutingLock(), 36, 36, 1440, 54, true },
        { named ("User Manual"), 36, 36, 1564, 54, true },  { named ("presetsCaption"), 348, 36, 290, 20, false },
        { named ("tempoCaption"), 348, 36, 1084, 20, false }, { named ("routingCaption"), 220, 36, 1306, 20, false },
        { named ("versionLabel"), 164, 36, 1506, 20, false },
    };
    for (const int width : { 800, 1000, 1200, 1600 })
    {
        e.setSize (width, width * 9 / 16);
        const double r = width / 1600.0;
        for (const auto& h : header)
        {
            ASSERT_NE (h.c, nullptr);
            const auto b = h.c->getBounds();
            // Turns a reference centre and size into scaled edges. For the preset selector at
            // width 1000, r is 0.625, so x is (290 - 174) * 0.625 = 72.5 and the right edge is
            // 72.5 + 217.5 = 290. The edges are compared within one pixel because component bounds
            // are whole numbers.
            const juce::Rectangle<double> want ((h.x - h.width / 2.0) * r, (h.y - h.height / 2.0) * r, h.width * r, h.height * r);
            EXPECT_NEAR (b.getX(), want.getX(), 1.0) << width << " " << h.c->getName() << h.c->getTitle();
            EXPECT_NEAR (b.getY(), want.getY(), 1.0) << width << " " << h.c->getName() << h.c->getTitle();
            EXPECT_NEAR (b.getRight(), want.getRight(), 1.0) << width << " " << h.c->getName() << h.c->getTitle();
            EXPECT_NEAR (b.getBottom(), want.getBottom(), 1.0) << width << " " << h.c->getName() << h.c->getTitle();
        }
        // Comparing addresses takes each pair once and skips a control paired with itself. The
        // tightest gap is between the tempo label, ending at 1092, and the tap button, starting at
        // 1096: 4 reference pixels, or 2 at width 800.
        for (const auto& a : header)
            for (const auto& b : header)
                if (&a < &b && a.c->isVisible() && b.c->isVisible() && a.control && b.control)
                    EXPECT_FALSE (a.c->getBounds().intersects (b.c->getBounds()))
                        << width << ": " << a.c->getTitle() << " " << a.c->getBounds().toString() << " overlaps "
                        << b.c->getTitle() << " " << b.c->getBounds().toString();
    }
}

TEST_F (ApplicationEditorTest, HeaderTextsAreSmallerThanTheirLabelsAndTheTempoFits)
{
    auto& e = open();
    auto label = [&e] (const char* name) {
        for (auto* child : e.getChildren())
            if (child->getName() == name)
                return dynamic_cast<juce::Label*> (child);
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type requires.
        return static_cast<juce::Label*> (nullptr);
    };
    for (const int width : { 800, 1200, 1600 })
    {
        e.setSize (width, width * 9 / 16);
        for (const char* name : { "presetsCaption", "tempoCaption", "routingCaption", "versionLabel", "tempoLabel" })
        {
            auto* l = label (name);
            ASSERT_NE (l, nullptr) << name;
            // The font follows the label's scaled height: a label 36 high gets 16.2, and one 18
            // high gets 8.1.
            EXPECT_NEAR (l->getFont().getHeight(), 0.45f * (float) l->getHeight(), 0.01f) << name << " at " << width;
            // A minimum scale of 1 forbids JUCE to squeeze the text horizontally, so a text that
            // is too wide would be cut short instead.
            EXPECT_EQ (l->getMinimumHorizontalScale(), 1.0f) << name;
        }
        // The tempo is shown whole ("120.0", not "12..."), without squeezing.
        auto* tempo = label ("tempoLabel");
        // A label draws its text inside its border, so the border is taken off before the widths
        // are compared.
        const auto area = tempo->getBorderSize().subtractedFrom (tempo->getLocalBounds());
        EXPECT_LE (tempo->getFont().getStringWidthFloat ("120.0"), (float) area.getWidth()) << "at " << width;
    }
}

TEST_F (ApplicationEditorTest, TempoTexts)
{
    // Numbers are limited to 2 to 960, and text that is not a number gives 120 with the flag
    // false. A leading blank and an exponent are accepted, but a trailing blank makes the text
    // invalid.
    const std::vector<std::tuple<const char*, double, bool>> cases {
        { "abc", 120.0, false }, { "", 120.0, false },   { "1000", 960.0, true }, { "1", 2.0, true },
        { "-5", 2.0, true },     { " 150", 150.0, true }, { "150 ", 120.0, false }, { "1e2", 100.0, true },
    };
    for (const auto& [text, tempo, number] : cases)
    {
        // Starts as the opposite of the expected answer, so the check fails if tempoFromText()
        // leaves the flag unwritten.
        bool isNumber = ! number;
        EXPECT_EQ (Editor::tempoFromText (text, isNumber), tempo) << text;
        EXPECT_EQ (isNumber, number) << text;
    }

    auto& e = open();
    // The synchronous notification runs the label's handler inside this call, so no settle() is
    // needed before checking.
    e.getTempoLabel().setText ("abc", juce::sendNotificationSync);
    EXPECT_EQ (e.getTempoLabel().getText(), "120.0");
    EXPECT_TRUE (processor->getMetadataValue (M::PresetBPM) == Variant (120.0));
    e.getTempoLabel().setText ("1000", juce::sendNotificationSync);
    EXPECT_TRUE (processor->getMetadataValue (M::PresetBPM) == Variant (960.0));
}

TEST_F (ApplicationEditorTest, StoredViewIsRestored)
{
    const std::vector<std::tuple<Variant, Editor::View::Value, const char*>> cases {
        { Variant (String ("Stomps")), Editor::View::Stomps, "Stomps" },
        { Variant (String ("Cab")), Editor::View::Cab, "Cab" },
        { Variant (String ("Other")), Editor::View::Amp, "Amp" },
        { Variant(), Editor::View::Amp, "Amp" },
    };
    for (const auto& [stored, view, written] : cases)
    {
        // Stored before the editor is built, because the view is chosen during construction.
        processor->setSessionMetadataValue (M::Session::ActiveView, stored);
        auto& e = open();
        EXPECT_EQ (e.getActiveView(), view);
        // An unknown or null stored view is also replaced in the session: "Other" comes back as
        // "Amp".
        EXPECT_STREQ (processor->getSessionMetadataValue (M::Session::ActiveView).stringValue().getCharPointer(),
                      written);
        // Counting the visible views catches two shown at once as well as none.
        int shown = 0;
        for (auto* c : e.getChildren())
            for (const char* name : { "Pedals View", "Amp View", "CabinetView" })
                if (c->getName() == name && c->isVisible())
                    ++shown;
        EXPECT_EQ (shown, 1);
        editor.reset();
    }
}

TEST_F (ApplicationEditorTest, PreviousAndNextWrapAroundTheBank)
{
    auto& banks = processor->getProgramBanks();
    auto& bank = *banks.getDefaultProgramBank();
    // With a single preset the buttons are disabled, as the end of this test shows, so wrapping
    // needs at least two.
    ASSERT_GE (bank.size(), 2);
    const int n = bank.size();
    auto& e = open();
    processor->setCurrentProgram (0, true);
    e.getPreviousButton().triggerClick();
    settle();
    // Stepping back from index 0 lands on the last preset, and stepping forward from there returns
    // to 0.
    EXPECT_EQ (bank.getDefaultProgramIndex(), n - 1);
    e.getNextButton().triggerClick();
    settle();
    EXPECT_EQ (bank.getDefaultProgramIndex(), 0);
    e.idle (true);
    EXPECT_EQ (e.getPresetSelector().getText(), bank[0].getName().toJuceString());

    ProgramBank single ("Single", Program::buildFromPrototype ("Only", processor->getPrototypeProgram()),
                        processor->getProperties());
    // The second argument makes the new one-preset bank the current one, leaving nowhere to step
    // to.
    banks.addProgramBank (single, true);
    e.idle (true);
    EXPECT_FALSE (e.getPreviousButton().isEnabled());
    EXPECT_FALSE (e.getNextButton().isEnabled());
}

TEST_F (ApplicationEditorTest, RoutingIsMonoWithOneOutputAndTheLockKeepsItsRouting)
{
    // The channel count is set before the editor is opened, and the first editor is closed before
    // the count changes to two.
    processor->setPlayConfigDetails (1, 1, 48000.0, 256);
    auto& e = open();
    processor->setMetadataValue (M::Routing, Variant (M::Value::RoutingStereo));
    e.idle (true);
    // The metadata asks for stereo, but with one output the selector shows its first entry
    // instead.
    EXPECT_EQ (e.getRoutingSelector().getSelectedId(), 1);
    editor.reset();

    processor->setPlayConfigDetails (2, 2, 48000.0, 256);
    auto& stereo = open();
    processor->setMetadataValue (M::Routing, Variant (M::Value::RoutingStereo));
    stereo.idle (true);
    EXPECT_EQ (stereo.getRoutingSelector().getText(), "Stereo");
    stereo.getRoutingLock().triggerClick();
    settle();
    // The lock is stored as the locked routing itself rather than as a flag; a null value means
    // unlocked.
    EXPECT_TRUE (processor->getSessionMetadataValue (M::Session::RoutingLocked) == Variant (M::Value::RoutingStereo));
    // While locked, the processor refuses a different routing, so the lock holds for callers other
    // than the selector too.
    EXPECT_FALSE (processor->setMetadataValue (M::Routing, Variant (M::Value::RoutingMono)).isOK());
    stereo.idle (true);
    EXPECT_FALSE (stereo.getRoutingSelector().isEnabled());
    EXPECT_TRUE (stereo.getRoutingLock().getToggleState());

    stereo.getRoutingLock().triggerClick();
    settle();
    EXPECT_TRUE (processor->getSessionMetadataValue (M::Session::RoutingLocked).isNull());
    // Unlocking clears the session value and leaves the current routing alone.
    EXPECT_TRUE (processor->getMetadataValue (M::Routing) == Variant (M::Value::RoutingStereo));
}

TEST_F (ApplicationEditorTest, DialogsShowTheirTextsAndErrorsReopenThem)
{
    auto& e = open();
    e.addPreset();
    ASSERT_NE (e.getDialog(), nullptr);
    EXPECT_EQ (e.getDialog()->getName(), "Create preset");
    EXPECT_EQ (e.getDialog()->getTextEditorContents ("PresetName"), "New Preset");

    // A name of blanks is refused with an error box. Answering it brings the dialog back with its
    // default text, unlike the bank dialogs below, which keep what was typed.
    answerDialog (1, "PresetName", "   ");
    ASSERT_EQ (alerts().size(), 1u);
    EXPECT_EQ (alerts().back()->getName(), "Error");
    answerAlert (0);
    EXPECT_EQ (e.getDialog()->getTextEditorContents ("PresetName"), "New Preset");
    EXPECT_TRUE (e.getDialog()->isVisible());

    const int before = processor->getProgramBanks().getDefaultProgramBank()->size();
    answerDialog (1, "PresetName", " Fresh ");
    const auto* bank = processor->getProgramBanks().getDefaultProgramBank();
    EXPECT_EQ (bank->size(), before + 1);
    // The blanks around the typed name are trimmed before the preset is stored.
    EXPECT_STREQ (bank->getDefaultProgram()->getName().getCharPointer(), "Fresh");
    EXPECT_FALSE (e.getDialog()->isVisible());
    EXPECT_EQ (e.getPresetSelector().getText(), "Fresh");

    // The same name again asks before overwriting; "No" reopens the dialog.
    e.addPreset();
    // Differs from the existing "Fresh" only in case, which is enough to count as the same name.
    answerDialog (1, "PresetName", "fresh");
    ASSERT_EQ (alerts().size(), 1u);
    EXPECT_EQ (alerts().back()->getName(), "Warning");
    answerAlert (0);
    EXPECT_EQ (e.getDialog()->getTextEditorContents ("PresetName"), "New Preset");
    answerDialog (0);
    EXPECT_FALSE (e.getDialog()->isVisible());

    e.addBank();
    EXPECT_EQ (e.getDialog()->getName(), "Create new Bank");
    EXPECT_EQ (e.getDialog()->getTextEditorContents ("BankName"), "My Bank");
    // A refused name comes back as typed.
    for (const char* refused : { "a/b", ".." })
    {
        // Bank names become file names, as Mine.bank shows below, so a path separator or ".." must
        // not get through.
        SCOPED_TRACE (refused);
        answerDialog (1, "BankName", refused);
        ASSERT_EQ (alerts().size(), 1u);
        answerAlert (0);
        EXPECT_EQ (e.getDialog()->getName(), "Create new Bank");
        EXPECT_EQ (e.getDialog()->getTextEditorContents ("BankName"), refused);
    }
    answerDialog (1, "BankName", "Mine");
    auto& banks = processor->getProgramBanks();
    // Taken with "Mine" already added; renaming keeps the number, so the removal at the end must
    // give count - 1.
    const int count = banks.size();
    EXPECT_STREQ (banks.getDefaultProgramBank()->getName().getCharPointer(), "Mine");
    EXPECT_TRUE (juce::File (testBanksFolder()).getChildFile ("Mine.bank").existsAsFile());

    e.renameBank();
    EXPECT_EQ (e.getDialog()->getName(), "Edit bank name");
    EXPECT_EQ (e.getDialog()->getTextEditorContents ("BankName"), "Mine");
    answerDialog (1, "BankName", "Ou/rs");
    ASSERT_EQ (alerts().size(), 1u);
    answerAlert (0);
    EXPECT_EQ (e.getDialog()->getTextEditorContents ("BankName"), "Ou/rs");
    answerDialog (1, "BankName", "Ours");
    EXPECT_STREQ (banks.getDefaultProgramBank()->getName().getCharPointer(), "Ours");
    // Renaming must not leave the file with the old name behind, or the folder would hold both.
    EXPECT_FALSE (juce::File (testBanksFolder()).getChildFile ("Mine.bank").exists());

    e.removeBank();
    EXPECT_EQ (e.getDialog()->getName(), "Remove bank");
    answerDialog (1);
    EXPECT_EQ (banks.size(), count - 1);
    EXPECT_FALSE (juce::File (testBanksFolder()).getChildFile ("Ours.bank").exists());
}

TEST_F (ApplicationEditorTest, MenuPicksRunCommandsAndSwitchPresets)
{
    auto& e = open();
    auto& banks = processor->getProgramBanks();
    // Fills the menu first, so the ids asked for below belong to the banks as they are now.
    e.refreshPresetSelector (false);
    auto& box = e.getPresetSelector();

    // Maps a bank index and a preset index to the id of the menu item, here the second preset of
    // the current bank.
    const int target = e.getPresetMenu().getPresetId (banks.getDefaultProgramBankIndex(), 1);
    box.setSelectedId (target, juce::sendNotificationSync);
    EXPECT_EQ (banks.getDefaultProgramBank()->getDefaultProgramIndex(), 1);
    EXPECT_EQ (box.getText(), banks.getDefaultProgramBank()->getDefaultProgram()->getName().toJuceString());

    // A temporary current preset asks first; "No" keeps everything.
    Program temporary = Program::buildFromPrototype ("Temp", processor->getPrototypeProgram());
    temporary.setTemporary (true);
    banks.getDefaultProgramBank()->addProgram (temporary, true);
    // Remembered because a "No" must leave the current preset at this index.
    const int tempIndex = banks.getDefaultProgramBank()->getDefaultProgramIndex();
    e.refreshPresetSelector (false);
    box.setSelectedId (e.getPresetMenu().getPresetId (banks.getDefaultProgramBankIndex(), 0), juce::sendNotificationSync);
    ASSERT_EQ (alerts().size(), 1u);
    answerAlert (0);
    EXPECT_EQ (banks.getDefaultProgramBank()->getDefaultProgramIndex(), tempIndex);
    // The box already took the picked id, so its text has to be set back to the preset that is
    // still current.
    EXPECT_EQ (box.getText(), "Temp");
    box.setSelectedId (e.getPresetMenu().getPresetId (banks.getDefaultProgramBankIndex(), 0), juce::sendNotificationSync);
    // "Yes" makes the switch and drops the temporary preset from the bank.
    answerAlert (1);
    EXPECT_EQ (banks.getDefaultProgramBank()->getDefaultProgramIndex(), 0);
    EXPECT_FALSE (banks.getDefaultProgramBank()->containsProgram ("Temp"));

    e.refreshPresetSelector (false);
    // Commands share the combo box with the presets. Picking one opens its dialog, and the box
    // must go on showing the current preset rather than the command's text.
    box.setSelectedId (PresetSelectorMenu::newBank, juce::sendNotificationSync);
    ASSERT_NE (e.getDialog(), nullptr);
    EXPECT_EQ (e.getDialog()->getName(), "Create new Bank");
    EXPECT_EQ (box.getText(), banks.getDefaultProgramBank()->getDefaultProgram()->getName().toJuceString());
    answerDialog (0);
}

// The player puts a bank file into the folder while the application runs: the preset menu lists it as soon
// as it opens.
TEST_F (ApplicationEditorTest, ABankFilePutIntoTheFolderIsListedWhenTheMenuOpens)
{
    auto& e = open();
    const juce::File folder (testBanksFolder());
    const juce::String quarvel = folder.getChildFile ("Quarvel.bank").loadFileAsString();
    // Makes sure the quoted name occurs in the file; otherwise the replacement below would change
    // nothing and the copy would still call itself "Quarvel".
    ASSERT_TRUE (quarvel.contains ("\"Quarvel\""));
    ASSERT_TRUE (folder.getChildFile ("Added.bank").replaceWithText (quarvel.replace ("\"Quarvel\"", "\"Added\"")));

    e.getPresetSelector().showPopup();
    // Closes the menu again, since opening it is what makes the editor look into the folder and no
    // item is to be picked.
    juce::PopupMenu::dismissAllActiveMenus();
    settle();
    const int added = processor->getProgramBanks().getProgramBankIndex ("Added");
    ASSERT_GE (added, 0);
    // JUCE reserves item id 0 for "nothing selected", so a listed preset must have another id.
    EXPECT_NE (e.getPresetMenu().getPresetId (added, 0), 0);
    EXPECT_EQ (processor->getProgramBanks()[added].size(), 13);
}

TEST_F (ApplicationEditorTest, NameDialogKeepsTheKeyboardFocusWhenTheWindowRegainsIt)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display: runs under Xvfb";
    auto& e = open();
    e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    e.setVisible (true);
    settle();
    auto* peer = e.getPeer();
    ASSERT_NE (peer, nullptr);
    // The window system grants the focus in its own time and may refuse it, so the request is
    // repeated up to 100 times before the test is skipped.
    for (int i = 0; i < 100 && ! peer->isFocused(); ++i)
    {
        peer->grabFocus();
        settle();
    }
    if (! peer->isFocused())
        GTEST_SKIP() << "the window did not get the keyboard focus";

    // As after a mouse pick from the preset menu: the selector had the focus when the window lost it, the
    // pick opened a dialog, then the window gets the focus back and hands it to the control it had last.
    for (auto open : { &Editor::addPreset, &Editor::addBank })
    {
        e.getPresetSelector().grabKeyboardFocus();
        ASSERT_TRUE (e.getPresetSelector().hasKeyboardFocus (false));
        // Simulates the window losing the focus while the selector has it, so that the selector is
        // the control remembered for the focus gain below.
        peer->handleFocusLoss();
        (e.*open)();
        ASSERT_NE (e.getDialog(), nullptr);
        // The two dialogs name their text fields differently, so the field is chosen by the
        // dialog's title.
        auto* field = e.getDialog()->getTextEditor (e.getDialog()->getName() == "Create new Bank" ? "BankName" : "PresetName");
        ASSERT_NE (field, nullptr);
        peer->handleFocusGain();
        // The dialog may take the focus back a few messages later, so up to 50 turns of the loop
        // are allowed.
        for (int i = 0; i < 50 && ! field->hasKeyboardFocus (false); ++i)
            settle();
        EXPECT_TRUE (field->hasKeyboardFocus (false)) << e.getDialog()->getName() << ": focus on "
            << (juce::Component::getCurrentlyFocusedComponent() != nullptr
                    ? juce::Component::getCurrentlyFocusedComponent()->getName() : juce::String ("nothing"));
        // Closes the dialog so the next round starts with the preset selector able to take the
        // focus.
        answerDialog (0);
    }
    e.removeFromDesktop();
}

TEST_F (ApplicationEditorTest, IdlePassesRideOnTheWindowsBlankAndTheTimerTakesOverOutsideIt)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display: runs under Xvfb";
    // Made by the processor's own factory instead of open(). The cast gives nullptr for another
    // editor type, which the next line catches.
    editor.reset (dynamic_cast<Editor*> (processor->createEditor()));
    ASSERT_NE (editor, nullptr);
    auto& e = *editor;
    ASSERT_TRUE (e.isTimerRunning());
    // Read before there is a window, while the timer itself runs the passes; later checks compare
    // against this value.
    const int interval = e.getTimerInterval();
    EXPECT_FALSE (e.arePassesPacedByVBlank()) << "no window yet";

    // Runs the loop until the passes are paced by the blank (or a few seconds went by); the passes made
    // in the following half second.
    const auto pacedPassesOverHalfASecond = [&]
    {
        for (int i = 0; i < 150 && ! e.arePassesPacedByVBlank(); ++i)
            settle();
        // Counted from here, so passes made while waiting for the blank do not enter the half
        // second.
        const auto before = e.getIdleTickCount();
        settle (500);
        return e.getIdleTickCount() - before;
    };

    // The second round gives the same editor a new window, so the pacing must attach itself again
    // and not stay with the window that was removed.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "first window" : "window made again");
        e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        e.setVisible (true);
        const auto passes = pacedPassesOverHalfASecond();
        EXPECT_TRUE (e.arePassesPacedByVBlank());
        EXPECT_EQ (e.getIdleInterval(), interval);
        EXPECT_GT (e.getTimerInterval(), interval) << "the timer only watches the blank";
        // About 15 at 30 a second; a loaded machine may drop some blanks.
        EXPECT_GE (passes, 5u);
        // The upper limit catches passes that are not thinned out: one on each blank of a 60 Hz
        // display would make about 30 in half a second.
        EXPECT_LE (passes, 20u);

        // Without its window the timer runs the passes again at its own interval, within its watch.
        e.removeFromDesktop();
        // The loss of the window shows only once the timer's watch has run, so the loop waits for
        // it, up to 100 turns.
        for (int i = 0; i < 100 && e.arePassesPacedByVBlank(); ++i)
            settle();
        EXPECT_FALSE (e.arePassesPacedByVBlank());
        EXPECT_EQ (e.getTimerInterval(), interval);
    }
}
