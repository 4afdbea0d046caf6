// The amp model selector: the model names, descriptions and parameter law, the grid's document and cells,
// the writes of a choice (with the amplifier/cabinet lock), every way of closing the panel, and the hidden
// keyboard list.
#include "popups/PopupTestSupport.h"

#include "graphics/ModelSelectorComponent.h"
#include "graphics/ModelSelectorTableDisclaimerItem.h"
#include "graphics/ModelSelectorTableItem.h"
#include "graphics/model/Amplifier.h"

#include <corvane_core/text/JuceStringConversion.h>

#include <cmath>
#include <limits>

using namespace PopupTesting;
using Amplifier = Ardmoor::Model::Amplifier;
using M = ApplicationMetadata;

namespace
{
// Position of the amp model in the processor's parameter list. host(), setHost() and
// ParameterWatch all take this index.
constexpr int ampModel = 20;

/** Counts what the processor tells its listeners about one parameter. */
struct ParameterWatch : juce::AudioProcessorListener
{
    explicit ParameterWatch (int watched) : index (watched) {}
    // The comparison adds 1 for the watched index and 0 for others, so writes to other parameters
    // leave the count alone.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { changes += i == index; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override
    {
        begins += i == index;
        inGestureAtChange = inGestureAtChange || (begins > ends);
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ends += i == index; }

    int index;
    int changes = 0, begins = 0, ends = 0;
    bool inGestureAtChange = false;
};

// JUCE's change messages normally arrive through the message loop, so the count is meaningful only
// after dispatch() has run.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class ModelSelector : public PopupFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the panel is built on the processor that app()
        // returns.
        PopupFixture::SetUp();
        panel = std::make_unique<ModelSelectorComponent> (app(), 1);
        // Starts hidden, so that visibility seen later is the work of open().
        panel->setVisible (false);
        panel->addChangeListener (&closes);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the panel goes before the base fixture is torn down, and before
        // `closes`, which it knows as a listener.
        panel.reset();
        PopupFixture::TearDown();
    }

    // A failed ASSERT here returns only from this helper; the calling test records the failure and
    // carries on.
    void openPanel()
    {
        panel->open();
        ASSERT_TRUE (panel->isVisible());
        // With false, the panel counts as modal even when another modal component, such as a
        // pop-up menu, is in front of it.
        ASSERT_TRUE (panel->isCurrentlyModal (false));
    }
    // Runs the message loop for 20 ms so that queued work, such as change messages, is delivered
    // before a test looks at the outcome.
    void dispatch() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    float host (int i) { return app().getParameters()[i]->getValue(); }
    void setHost (int i, float v) { app().getParameters()[i]->setValueNotifyingHost (v); }
    void setLock (bool on) { ASSERT_TRUE (app().setMetadataValue (M::AmpCabinetLocked, Corvane::Variant (on)).isOK()); }
    void setCabinets (const char* one, const char* two)
    {
        ASSERT_TRUE (app().setMetadataValue (M::Cab1InternalCabinetModel, Corvane::Variant (one)).isOK());
        ASSERT_TRUE (app().setMetadataValue (M::Cab2InternalCabinetModel, Corvane::Variant (two)).isOK());
    }
    juce::String cabinet (const Corvane::String& key)
    {
        // A value that is not text comes back as a marker that matches no cabinet name, so a
        // wrongly typed entry fails the comparison with a readable message.
        const auto& v = app().getMetadataValue (key);
        return v.isString() ? Corvane::juce_ext::toJuceString (v.stringValue()) : juce::String ("<not text>");
    }
    /** Expects the panel closed by one exit: hidden, not modal, one change message. */
    void expectClosedOnce()
    {
        // Messages are delivered before anything is checked. The count must be exactly 1, so a
        // test that closes the panel more than once sets `closes.count` back to 0 before each
        // opening.
        dispatch();
        EXPECT_FALSE (panel->isVisible());
        EXPECT_FALSE (panel->isCurrentlyModal (false));
        EXPECT_EQ (closes.count, 1);
    }

    std::unique_ptr<ModelSelectorComponent> panel;
    ChangeCounter closes;
};
} // namespace

TEST (AmplifierModel, NamesDescriptionsAndParameterLaw)
{
    // Indexed by model number. The u8 prefix fixes the bytes as UTF-8 whatever the compiler's
    // character set, and CharPointer_UTF8 reads them as such below. Such literals convert to const
    // char* only up to C++17.
    const char* descriptions[] = {
        u8"This model is based on a Bogner\u00A9 Uberschall\u2122 amplifier.",
        u8"This model is based on a Wizard\u00A9 Classic 50\u2122 amplifier.",
        u8"This model is based on a 1974 Marshall\u00A9 Super Lead 100\u2122 amplifier.",
        u8"This model is based on a Fender\u00A9 Super Reverb\u2122 amplifier.",
        u8"This model is based on a Fender\u00A9 Bassman\u2122 amplifier.",
        u8"This model is based on an Ampeg\u00A9 SVT 100\u2122 amplifier.",
    };
    // The writers' values: the centre of each sixth, as the single-precision literals players' presets hold.
    const float centres[] = { 0.083333336f, 0.25f, 0.41666669f, 0.58333331f, 0.75f, 0.91666669f };
    // Model n is stored as (n + 0.5) / 6. For n = 2 that is 0.41667, and 6 x 0.41667 = 2.5
    // truncates back to 2. Sitting half a step from either boundary, the value survives small
    // rounding errors.
    for (int n = 0; n < 6; ++n)
    {
        const auto name = "Amp " + juce::String (n + 1);
        EXPECT_EQ (Amplifier::getName (n), name);
        EXPECT_EQ (Amplifier::fromName (name), n);
        EXPECT_EQ (Amplifier::fromName (name.toUpperCase()), n);
        EXPECT_EQ (Amplifier::getDescription (n), juce::String (juce::CharPointer_UTF8 (descriptions[n]))) << n;
        // Compared exactly, so the value written is bit for bit the literal; the next check allows
        // a few units of rounding against the formula.
        EXPECT_EQ (Amplifier::toParameterValue (n), centres[n]) << n;
        EXPECT_FLOAT_EQ (Amplifier::toParameterValue (n), static_cast<float> ((n + 0.5) / 6.0)) << n;
        EXPECT_EQ (Amplifier::fromParameterValue (centres[n]), n);
        EXPECT_EQ (static_cast<int> (6.0f * centres[n]), n) << "the value reads back as its model";
    }
    // Apart from letter case a name must match in full: a missing space or a leading one makes it
    // unknown, and unknown names give the first model rather than an error.
    for (const char* unknown : { "", "Amp 7", "Amp1", "disclaimer", " Amp 2" })
        EXPECT_EQ (Amplifier::fromName (unknown), Amplifier::Amp1) << unknown;
    for (int outside : { -1, 6, 100 })
    {
        EXPECT_TRUE (Amplifier::getName (outside).isEmpty());
        EXPECT_TRUE (Amplifier::getDescription (outside).isEmpty());
    }

    // The boundaries lie at multiples of 1/6, each belonging to the model above it: 6 x 0.1666667
    // is just over 1 and gives 1, while 6 x 0.1666666 stays below and gives 0. At 1.0 the product
    // is 6, held to 5. Casting NaN or infinity to int is undefined in C++, so those inputs have to
    // be settled before any conversion.
    const std::pair<float, int> law[] = {
        { 0.0f, 0 },   { 0.1666667f, 1 }, { 0.1666666f, 0 },     { 0.5f, 3 },
        { 0.999f, 5 }, { 1.0f, 5 },       { -0.2f, 0 },         { 2.0f, 5 },
        { std::numeric_limits<float>::quiet_NaN(), 0 }, { std::numeric_limits<float>::infinity(), 5 },
    };
    for (const auto& [value, model] : law)
        EXPECT_EQ (Amplifier::fromParameterValue (value), model) << value;
}

TEST_F (ModelSelector, GridHoldsTheSixModelsThenTheDisclaimer)
{
    EXPECT_EQ (panel->getName(), "ModelSelectorView");
    auto& grid = panel->getGrid();
    EXPECT_EQ (grid.getName(), "ModelSelectorTableListBox");
    const auto* doc = grid.getDocument();
    ASSERT_NE (doc, nullptr);
    EXPECT_TRUE (doc->hasTagName ("models"));
    ASSERT_EQ (doc->getNumChildElements(), 7);
    EXPECT_EQ (grid.getNumRows(), 7);
    for (int n = 0; n < 6; ++n)
    {
        const auto* child = doc->getChildElement (n);
        EXPECT_TRUE (child->hasTagName ("model"));
        // Exactly two attributes, so a model carries no `flag`; of the seven children only the
        // disclaimer is checked to have one.
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getStringAttribute ("name"), Amplifier::getName (n));
        EXPECT_EQ (child->getStringAttribute ("description"), Amplifier::getDescription (n));
    }
    const auto* disclaimer = doc->getChildElement (6);
    EXPECT_EQ (disclaimer->getStringAttribute ("name"), "disclaimer");
    // Presence needs its own check, because getStringAttribute returns an empty string for a
    // missing attribute too.
    EXPECT_TRUE (disclaimer->hasAttribute ("flag"));
    EXPECT_TRUE (disclaimer->getStringAttribute ("flag").isEmpty());
    EXPECT_EQ (disclaimer->getStringAttribute ("description"),
               "All names of amps, pedals, cabinets, microphones, and other gear and/or accessory brands are "
               "trademarks owned by their respective manufacturers and are in no way affiliated with Quarvel.\n"
               "Product names are simply used for the purpose of identifying the hardware that was used as "
               "reference when creating the digital models.");

    // The cells, as the table asks for them.
    for (int row = 0; row < 7; ++row)
    {
        // A null existing component asks for a new cell, which the caller owns; the smart pointer
        // frees it after each row.
        std::unique_ptr<juce::Component> cell (grid.refreshComponentForCell (row, 1, false, nullptr));
        ASSERT_NE (cell, nullptr) << row;
        if (row < 6)
        {
            auto* item = dynamic_cast<ModelSelectorTableItem*> (cell.get());
            ASSERT_NE (item, nullptr) << row;
            EXPECT_EQ (item->getModel(), row);
            EXPECT_EQ (item->getNameLabel().getText(), Amplifier::getName (row));
            EXPECT_EQ (item->getDescriptionLabel().getText(), Amplifier::getDescription (row));
            for (auto* label : { &item->getNameLabel(), &item->getDescriptionLabel() })
            {
                // Both start as true, so the final check passes only if the label reports false
                // for itself and for its children.
                bool self = true, children = true;
                label->getInterceptsMouseClicks (self, children);
                EXPECT_FALSE (self || children) << "clicks reach the cell";
            }
        }
        else
        {
            auto* item = dynamic_cast<ModelSelectorTableDisclaimerItem*> (cell.get());
            ASSERT_NE (item, nullptr);
            EXPECT_EQ (item->getTitleLabel().getText(), "Disclaimer:");
            EXPECT_EQ (item->getTextLabel().getText(), ModelSelectorTableListBox::getDisclaimerText());
        }
    }
    // Under JUCE's table contract the component passed in belongs to the model from here on, which
    // is why the bare `new` is not kept by the test.
    EXPECT_EQ (grid.refreshComponentForCell (7, 1, false, new juce::Component()), nullptr) << "past the end";

    // Two columns: ceil(7 / 2) rows, the last row holding only the disclaimer.
    ModelSelectorComponent wide (app(), 2);
    EXPECT_EQ (wide.getGrid().getNumRows(), 4);
    // Cells fill row by row, with rows counted from 0 and columns from 1: row 1, column 2 of a
    // two-column grid is 1 x 2 + (2 - 1) = 3, the fourth model. Row 3, column 1 gives 6, the
    // disclaimer, and row 3, column 2 gives 7, past the end, so no cell.
    std::unique_ptr<juce::Component> fourth (wide.getGrid().refreshComponentForCell (1, 2, false, nullptr));
    ASSERT_NE (dynamic_cast<ModelSelectorTableItem*> (fourth.get()), nullptr);
    EXPECT_EQ (static_cast<ModelSelectorTableItem*> (fourth.get())->getModel(), Amplifier::Amp4);
    std::unique_ptr<juce::Component> last (wide.getGrid().refreshComponentForCell (3, 1, false, nullptr));
    EXPECT_NE (dynamic_cast<ModelSelectorTableDisclaimerItem*> (last.get()), nullptr);
    EXPECT_EQ (wide.getGrid().refreshComponentForCell (3, 2, false, nullptr), nullptr);
}

TEST_F (ModelSelector, LayoutScalesWithThePanel)
{
    panel->setSize (1200, 630); // the window at three quarters
    const auto grid = panel->getGrid().getBounds();
    EXPECT_EQ (grid.getCentre(), juce::Point<int> (600, 232));
    EXPECT_NEAR (grid.getWidth(), 1125, 1);
    EXPECT_NEAR (grid.getHeight(), 461, 1);
    EXPECT_EQ (panel->getGrid().getRowHeight(), 107); // int(143 × 0.75)
    EXPECT_EQ (panel->getGrid().getHeader().getColumnWidth (1), 1125);
    EXPECT_EQ (panel->getGrid().getHeaderHeight(), 0);
    EXPECT_FALSE (panel->getHiddenList().isVisible());
    // Over the empty right-hand end of the first rows, left of the scroll bar: (1600 - 70 - 200) × 0.75.
    EXPECT_EQ (panel->getHiddenList().getBounds().getCentre(), juce::Point<int> (998, 38));
    EXPECT_LT (panel->getHiddenList().getRight(), grid.getRight() - panel->getGrid().getVerticalScrollBar().getWidth());

    // Built outside the table, so its own size sets the scale. Width 750 is half of the 1500 that
    // the grid's 1125 stands for at three quarters, and the font heights of 13.5 and 12 are 27 and
    // 24 at full scale.
    ModelSelectorTableItem cell (panel->getGrid(), 0, 1, Amplifier::Amp2, {});
    cell.setSize (750, 76); // ratio 0.5
    EXPECT_EQ (cell.getNameLabel().getBounds(), juce::Rectangle<int> (191, 21, 562, 18));
    EXPECT_FLOAT_EQ (cell.getNameLabel().getFont().getHeight(), 13.5f);
    EXPECT_FLOAT_EQ (cell.getDescriptionLabel().getFont().getHeight(), 12.0f);
}

TEST_F (ModelSelector, ChoosingAModelWritesTheCentreOfItsSixthInOneGestureAndCloses)
{
    setLock (false);
    for (int row = 0; row < 6; ++row)
    {
        closes.count = 0;
        openPanel();
        ParameterWatch watch (ampModel);
        app().addListener (&watch);
        std::unique_ptr<juce::Component> cell (panel->getGrid().refreshComponentForCell (row, 1, false, nullptr));
        auto* item = dynamic_cast<ModelSelectorTableItem*> (cell.get());
        ASSERT_NE (item, nullptr);
        // The handler is called directly, so the choice is shown to happen on the press, with no
        // release needed. The event carries no meaningful position.
        item->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f,
                                           0.0f, 0.0f, 0.0f, item, item, juce::Time(), {}, juce::Time(), 1, false));
        // The watch lives for one pass of the loop and the processor holds only a pointer to it,
        // so it is unregistered before the pass ends.
        app().removeListener (&watch);
        EXPECT_EQ (host (ampModel), Amplifier::toParameterValue (row)) << row;
        EXPECT_EQ (watch.begins, 1);
        EXPECT_EQ (watch.ends, 1);
        // Only a lower bound, since one write may be reported more than once, whereas the gesture
        // must begin and end exactly once.
        EXPECT_GE (watch.changes, 1);
        EXPECT_TRUE (watch.inGestureAtChange);
        expectClosedOnce();
    }
}

TEST_F (ModelSelector, LockedPresetTakesTheAmplifiersCabinetOnEveryChoice)
{
    struct Case
    {
        bool locked;
        const char* model;
        const char* expected; // both cabinet keys afterwards
    };
    // The locked cases show that the cabinet follows the model the name resolves to, not the text:
    // "amp 4" matches despite its case, and the unknown "Amp 9" falls back to the first model and
    // so to "Cab 1". Unlocked choices leave "Cab 40" in place.
    const Case cases[] = {
        { true, "Amp 1", "Cab 1" },  { true, "Amp 6", "Cab 6" },   { true, "amp 4", "Cab 4" },
        { true, "Amp 9", "Cab 1" },  { false, "Amp 3", "Cab 40" }, { false, "Amp 6", "Cab 40" },
    };
    for (const auto& c : cases)
    {
        // Each round begins unlocked, so the lock left by the previous case has no say in the
        // starting cabinets.
        setLock (false);
        setCabinets ("Cab 40", "Cab 40");
        setLock (c.locked);
        if (c.locked)
            setCabinets ("Cab 40", "Cab 40"); // taking the lock resets them; start from other cabinets
        panel->getGrid().setAndLoadAmpModel (c.model);
        EXPECT_EQ (host (ampModel), Amplifier::toParameterValue (Amplifier::fromName (c.model))) << c.model;
        EXPECT_EQ (cabinet (M::Cab1InternalCabinetModel), c.expected) << c.model << " locked " << c.locked;
        EXPECT_EQ (cabinet (M::Cab2InternalCabinetModel), c.expected) << c.model << " locked " << c.locked;
    }

    // Choosing the model already selected writes the parameter again and rewrites both cabinets.
    setLock (true);
    panel->getGrid().setAndLoadAmpModel ("Amp 3");
    // Two different cabinets, neither belonging to the amplifier, so both keys have to be
    // rewritten for the checks below to hold.
    setCabinets ("Cab 21", "Cab 50");
    ParameterWatch watch (ampModel);
    app().addListener (&watch);
    panel->getGrid().setAndLoadAmpModel ("Amp 3");
    app().removeListener (&watch);
    // The parameter already has this value, yet a full gesture is still expected: choosing again
    // is not skipped as a repeat.
    EXPECT_EQ (watch.begins, 1);
    EXPECT_EQ (cabinet (M::Cab1InternalCabinetModel), "Cab 3");
    EXPECT_EQ (cabinet (M::Cab2InternalCabinetModel), "Cab 3");
}

TEST_F (ModelSelector, EveryExitClosesOnceAndTheDisclaimerDoesNot)
{
    setLock (false);
    // The centre of the fifth model's sixth, (4 + 0.5) / 6. Closing without a choice must leave it
    // untouched, so a stray write of another model would show.
    setHost (ampModel, 0.75f);
    auto& grid = panel->getGrid();
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &grid, &grid, juce::Time(), {}, juce::Time(), 1, false);

    // The disclaimer cell and a cell past the end change nothing and leave the panel open.
    openPanel();
    // Row 6 is the disclaimer, after the six models in rows 0 to 5; row 9 lies beyond the seven
    // rows.
    grid.cellClicked (6, 1, click);
    grid.cellClicked (9, 1, click);
    dispatch();
    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->isCurrentlyModal (false));
    EXPECT_EQ (closes.count, 0);
    EXPECT_EQ (host (ampModel), 0.75f);

    const std::pair<const char*, std::function<void()>> exits[] = {
        { "escape", [&] { EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), panel.get())); } },
        { "outside click", [&] { panel->inputAttemptWhenModal(); } },
        { "empty grid", [&] { grid.backgroundClicked (click); } },
    };
    for (const auto& [what, exit] : exits)
    {
        closes.count = 0;
        openPanel();
        exit();
        expectClosedOnce();
        EXPECT_EQ (host (ampModel), 0.75f) << what;
    }

    openPanel();
    // Returning false tells JUCE that the key was not used, so it may be offered to other
    // components.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a'), panel.get())) << "other keys pass through";
    EXPECT_TRUE (panel->isCurrentlyModal (false));
}

TEST_F (ModelSelector, HiddenListChoiceActsLikeACell)
{
    // The list fills itself when it opens (checked in a real window below); here its choice alone.
    setLock (true);
    auto& list = panel->getHiddenList();
    // The id is 1000 plus the model number, so 1003 is model 3, "Amp 4", whose value is (3 + 0.5)
    // / 6 = 0.58333.
    list.addItem ("Amp 4", 1003);
    openPanel();
    ParameterWatch watch (ampModel);
    app().addListener (&watch);
    // Sent synchronously, so the choice is handled inside this call, while the watch is still
    // registered.
    list.setSelectedId (1003, juce::sendNotificationSync);
    app().removeListener (&watch);
    EXPECT_EQ (host (ampModel), 0.58333331f);
    EXPECT_EQ (watch.begins, 1);
    EXPECT_EQ (watch.ends, 1);
    EXPECT_EQ (cabinet (M::Cab1InternalCabinetModel), "Cab 4");
    EXPECT_EQ (cabinet (M::Cab2InternalCabinetModel), "Cab 4");
    expectClosedOnce();
}

TEST_F (ModelSelector, SnapshotShowsTheGridOverTheThemeBackground)
{
    panel->setSize (1200, 630);
    // Shown directly instead of through open(), since a picture needs no modal state.
    panel->setVisible (true);
    auto& grid = panel->getGrid();
    // Brings the table's rows up to date, and the loop after it lets pending work finish before
    // the snapshot is taken.
    grid.updateContent();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    const auto bg = DravelLookAndFeel::getThemeBackgroundColour();
    // At this size the grid ends near y = 463, so row 625 shows the panel's own background.
    EXPECT_EQ (image.getPixelAt (5, 625), bg) << "below the grid";
    EXPECT_GT (inkPixels (image.getClippedImage (grid.getBounds()), bg), 5000) << "pictures and text in the grid";

    // A model cell with its guide picture: dimmed unless the mouse is over it, with a line along its foot.
    std::unique_ptr<juce::Component> cell (grid.refreshComponentForCell (0, 1, false, nullptr));
    // The size a row has in the panel at 1200 x 630. The last pixel row is then y = 106, where the
    // line along the foot is read.
    cell->setSize (1125, 107);
    ASSERT_TRUE (Amplifier::getBackgroundImage (0).isValid()) << "the guide pictures come from the archives";
    const auto shot = cell->createComponentSnapshot (cell->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (shot.getPixelAt (1000, 106), DravelLookAndFeel::getThemeSecondaryColour());
}

// In a real window (runs under Xvfb; skipped without a display): Right arrow opens the hidden list, a click
// on a model cell chooses it, and a click outside the panel closes it.
TEST_F (ModelSelector, WindowKeysAndClicks)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display: runs under Xvfb";
    setLock (false);
    HostEditor editor (app(), 1000, 600);
    // Added without being made visible, so open() still does the showing. The fixture keeps
    // ownership; the editor is only the parent.
    editor.footer.addChildComponent (*panel);
    // Half of the full 1600 x 840, so rows are int (143 x 0.5) = 71 high.
    panel->setBounds (100, 120, 800, 420);
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    dispatch();
    ASSERT_NE (editor.getPeer(), nullptr);
    // Feeds the window a press with the left button down, then a release with no button 20 ms
    // later, in the window's own coordinates. The loop that follows gives the results time to
    // arrive.
    const auto click = [&] (juce::Point<int> at)
    {
        auto* peer = editor.getPeer();
        const auto now = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                                juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0.0f, now + 20);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    };

    auto& list = panel->getHiddenList();
    // A leftover entry. Finding exactly six items later shows that opening the list replaces its
    // content instead of adding to it.
    list.addItem ("stale", 7);
    openPanel();
    // JUCE may close a fresh pop-up menu on its own timer (it watches focus and the mouse, whose state
    // here depends on the tests run before in this process and on the machine): the key is then pressed
    // again, three times at most.
    juce::Component* menu = nullptr;
    for (int press = 0; press < 3 && menu == nullptr; ++press)
    {
        EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::rightKey), panel.get()));
        // Checked before the loop runs, because the menu may already be gone once messages are
        // handled.
        EXPECT_TRUE (list.isPopupActive()) << press;
        dispatch();
        // The menu is a desktop window of its own and no child of the panel, so it is looked up by
        // name among the top-level components.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu" && c->isVisible())
                menu = c;
    }
    // The list is drawn with the window's look and feel and covers no model's picture, name or description.
    ASSERT_NE (menu, nullptr);
    EXPECT_NE (dynamic_cast<DravelLookAndFeel*> (&menu->getLookAndFeel()), nullptr);
    EXPECT_GE (menu->getHeight(), 6 * 20) << "six rows of readable height at half size";
    const auto shot = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (shot.getPixelAt (0, menu->getHeight() / 2), DravelLookAndFeel::getThemeSecondaryColour()) << "its edge";
    for (int row = 0; row < 2; ++row)
    {
        // Takes the column first and then the row, the reverse of refreshComponentForCell.
        auto* cell = dynamic_cast<ModelSelectorTableItem*> (panel->getGrid().getCellComponent (1, row));
        ASSERT_NE (cell, nullptr) << row;
        const auto& text = cell->getDescriptionLabel();
        const auto& font = text.getFont();
        // A label's bounds can be far wider than its words, so the area to keep clear is the
        // measured text width plus a small margin.
        const int textWidth = juce::roundToInt (font.getStringWidthFloat (text.getText())) + 8;
        const auto written = text.getScreenBounds().withWidth (textWidth);
        EXPECT_FALSE (menu->getScreenBounds().intersects (written)) << "over the description of row " << row;
        EXPECT_FALSE (menu->getScreenBounds().intersects (cell->getNameLabel().getScreenBounds().withWidth (120)))
            << "over the name of row " << row;
        // The first three cell heights from the left are taken as the picture's area, about 213
        // pixels with rows of 71.
        EXPECT_GT (menu->getScreenX(), cell->getScreenX() + cell->getHeight() * 3) << "over the picture of row " << row;
    }
    ASSERT_EQ (list.getNumItems(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (list.getItemText (i), Amplifier::getName (i));
        EXPECT_EQ (list.getItemId (i), 1000 + i);
    }
    // Menus close through the message loop, so the state is checked after dispatch(). `menu` may
    // point to a destroyed component from here on and is not used again.
    juce::PopupMenu::dismissAllActiveMenus();
    dispatch();
    EXPECT_TRUE (panel->isCurrentlyModal (false)) << "dismissing the list leaves the panel open";
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (closes.count, 0);

    // The second cell (Amp 2) of the grid, clicked where the window shows it.
    auto* second = panel->getGrid().getCellComponent (1, 1);
    ASSERT_NE (second, nullptr);
    // The cell's centre is converted from its own coordinates to the editor's, which click()
    // expects.
    click (editor.getLocalPoint (second, second->getLocalBounds().getCentre()));
    // Model 1 is stored as (1 + 0.5) / 6 = 0.25.
    EXPECT_EQ (host (ampModel), 0.25f);
    expectClosedOnce();

    closes.count = 0;
    openPanel();
    int beneath = 0;
    editor.underneath.onClick = [&] { ++beneath; };
    // This control lies outside the panel, so the press reaches the modal panel as an outside
    // attempt and closes it without a choice.
    click (editor.underneath.getBounds().getCentre());
    // The click that ended the modal state goes on to the control under it, as the framework delivers it.
    EXPECT_EQ (beneath, 1);
    expectClosedOnce();
    // The window is taken off the desktop while the panel still exists, before the fixture
    // destroys it.
    editor.removeFromDesktop();
}
