/*
 * Opens modal alert boxes over a plain parent component, answers them by key press or button
 * click, and checks the number that comes back and who deletes what. Answers arrive through the
 * message queue, so a test answers first, then pumps messages until the callback's destructor has
 * marked the Outcome, and only then reads the result. The Outcome lives on the test's stack and
 * must outlive the callback that writes to it.
 */
#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/AlertManager.h>

#include <gtest/gtest.h>

using namespace Corvane::Testing;

namespace
{
// Initialised before main runs the tests, which registers JUCE's set-up in time; googletest owns
// and deletes the environment.
const auto* const environment = ::testing::AddGlobalTestEnvironment (new WidgetTestEnvironment);

/** Records the answer it receives and its own deletion. */
struct Outcome
{
    // -1 is no button's answer here (those are 0 and 1), so it means that none was delivered.
    int result = -1;
    bool callbackDeleted = false;
};

// Writes into an outside Outcome because the callback itself is gone by the time a test reads the
// result.
class ProbeCallback : public juce::ModalComponentManager::Callback
{
public:
    explicit ProbeCallback (Outcome& o) : outcome (o) {}
    ~ProbeCallback() override { outcome.callbackDeleted = true; }
    void modalStateFinished (int result) override { outcome.result = result; }

private:
    Outcome& outcome;
};

class Panel : public juce::Component
{
public:
    Panel() { setSize (800, 600); }
};

void press (juce::AlertWindow* alert, int keyCode)
{
    // AlertWindow declares keyPressed protected, so the call goes through the base class, where it
    // is public; being virtual, it still reaches the alert's own handler. No keyboard focus is
    // needed.
    static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (keyCode));
}
} // namespace

TEST (AlertManager, KeysAndButtonsGiveTheirAnswers)
{
    enum class Box { message, okCancel, customTwoButton };
    struct Case
    {
        const char* name;
        Box box;
        int key;                 // 0: click the button below instead
        const char* buttonText;  // clicked when key is 0
        int expected;
    };
    // The answer depends on the kind of box, not just the button's place: the first button of the
    // plain two-button box ("Yes") gives 1, while in the custom box the first ("Cancel") gives 0
    // and the second gives 1.
    const Case cases[] = {
        { "two-button Return", Box::okCancel, juce::KeyPress::returnKey, nullptr, 1 },
        { "two-button Escape", Box::okCancel, juce::KeyPress::escapeKey, nullptr, 0 },
        { "two-button No", Box::okCancel, 0, "No", 0 },
        { "message Return", Box::message, juce::KeyPress::returnKey, nullptr, 0 },
        { "message Escape", Box::message, juce::KeyPress::escapeKey, nullptr, 0 },
        { "custom first is cancel (Escape)", Box::customTwoButton, juce::KeyPress::escapeKey, nullptr, 0 },
        { "custom second answers 1", Box::customTwoButton, 0, "Continue", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel;
        Outcome outcome;
        // Never deleted here: ownership goes along with the call, and the wait below relies on
        // that deletion.
        auto* callback = new ProbeCallback (outcome);
        juce::AlertWindow* alert = nullptr;
        switch (c.box)
        {
            case Box::message:
                alert = AlertManager::showMessageBox (juce::MessageBoxIconType::WarningIcon, "Error", "Failed", "OK",
                                                      &panel, callback);
                break;
            case Box::okCancel:
                alert = AlertManager::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Warning", "Sure?", "Yes",
                                                       "No", &panel, callback);
                break;
            case Box::customTwoButton:
                alert = AlertManager::showOkCancelBoxWithCustomComponent (
                    juce::MessageBoxIconType::NoIcon, "Notes", "Read this", "Cancel", "Continue",
                    new juce::Label ("extra", "details"), &panel, callback);
                break;
        }
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getParentComponent(), &panel);
        EXPECT_TRUE (alert->isCurrentlyModal());
        EXPECT_EQ (alert->getBounds().getCentre(), panel.getLocalBounds().getCentre());

        if (c.key != 0)
            press (alert, c.key);
        else
            findButton (*alert, c.buttonText)->triggerClick();

        EXPECT_EQ (outcome.result, -1) << "the answer never comes inside the call";
        // Waiting for the deletion rather than for a result also works where no answer is
        // delivered, and keeps the callback from outliving this pass's outcome.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome.callbackDeleted; }));
        EXPECT_EQ (outcome.result, c.expected);
    }
}

TEST (AlertManager, AnswerIsDroppedWhenTheParentIsGoneButCallbackAndExtraComponentDie)
{
    Outcome outcome;
    auto panel = std::make_unique<Panel>();
    // Safe pointers turn null when their component is deleted, so the test can check for deletion
    // without owning anything.
    juce::Component::SafePointer<juce::Component> extra (new juce::Label ("extra", "details"));
    juce::Component::SafePointer<juce::AlertWindow> alert (AlertManager::showMessageBoxWithCustomComponent (
        juce::MessageBoxIconType::InfoIcon, "Info", "Text", "OK", extra.getComponent(), panel.get(),
        new ProbeCallback (outcome)));

    // Destroying a JUCE component detaches its children without deleting them, so the alert is
    // still there to be answered.
    panel.reset();
    ASSERT_NE (alert.getComponent(), nullptr);
    press (alert.getComponent(), juce::KeyPress::returnKey);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome.callbackDeleted; }));
    // A delivered Return would have given 0 for a message box, so -1 shows that the answer was
    // dropped.
    EXPECT_EQ (outcome.result, -1);
    EXPECT_EQ (extra.getComponent(), nullptr);
    EXPECT_EQ (alert.getComponent(), nullptr);
}

TEST (AlertManager, KeepFlagLeavesTheAnsweredAlertToTheCallerOutsideItsParent)
{
    for (bool keep : { false, true })
    {
        SCOPED_TRACE (keep ? "keep" : "no keep");
        Panel panel;
        Outcome outcome;
        juce::Component::SafePointer<juce::AlertWindow> alert (AlertManager::showOkCancelBox (
            juce::MessageBoxIconType::QuestionIcon, "Warning", "Sure?", "Yes", "No", &panel,
            new ProbeCallback (outcome), nullptr, keep));
        press (alert.getComponent(), juce::KeyPress::returnKey);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.callbackDeleted; }));
        EXPECT_EQ (outcome.result, 1);

        if (keep)
        {
            ASSERT_NE (alert.getComponent(), nullptr);
            EXPECT_EQ (alert->getParentComponent(), nullptr);
            EXPECT_EQ (panel.getNumChildComponents(), 0);
            // A kept alert belongs to the caller, and nothing else would delete it.
            delete alert.getComponent();
        }
        else
        {
            // The callback's deletion does not prove that the alert is gone too, so the queue runs
            // once more before the check.
            pumpMessages();
            EXPECT_EQ (alert.getComponent(), nullptr);
        }
    }
}

TEST (AlertManager, ExtraHeightAndLookAndFeel)
{
    Panel panel;
    juce::LookAndFeel_V4 panelLook, ownLook;
    panel.setLookAndFeel (&panelLook);

    // The keep flag (true) is what lets a unique_ptr own the alert; without it the alert would be
    // deleted twice.
    std::unique_ptr<juce::AlertWindow> plain (AlertManager::showOkCancelBox (
        juce::MessageBoxIconType::NoIcon, "Warning", "Sure?", "Yes", "No", &panel, nullptr, nullptr, true));
    std::unique_ptr<juce::AlertWindow> taller (AlertManager::showOkCancelBox (
        juce::MessageBoxIconType::NoIcon, "Warning", "Sure?", "Yes", "No", &panel, nullptr, &ownLook, true, 40));

    EXPECT_EQ (taller->getHeight(), plain->getHeight() + 40);
    EXPECT_EQ (taller->getWidth(), plain->getWidth());
    EXPECT_EQ (&plain->getLookAndFeel(), &panelLook) << "no look and feel given: the parent's";
    EXPECT_EQ (&taller->getLookAndFeel(), &ownLook);
    EXPECT_TRUE (plain->isAlwaysOnTop());
    EXPECT_FALSE (plain->isOpaque());

    // Nobody answers these boxes, so their modal state is ended by hand and the queue run while
    // both still exist.
    for (auto* a : { plain.get(), taller.get() })
        a->exitModalState (0);
    pumpMessages();
    for (auto* a : { plain.get(), taller.get() })
        a->setLookAndFeel (nullptr);
    // The panel is declared before panelLook and so destroyed after it; it must let go of the look
    // and feel first.
    panel.setLookAndFeel (nullptr);
}

TEST (AlertManager, ScrollableMessageIsReadOnlyTransparentText)
{
    juce::LookAndFeel_V4 look;
    std::unique_ptr<juce::TextEditor> text (AlertManager::createAlertScrollableMessage ("line one\nline two", 300, 120, &look));
    EXPECT_EQ (text->getText(), "line one\nline two");
    EXPECT_EQ (text->getWidth(), 300);
    EXPECT_EQ (text->getHeight(), 120);
    EXPECT_TRUE (text->isMultiLine());
    EXPECT_TRUE (text->isReadOnly());
    EXPECT_FALSE (text->isCaretVisible());
    EXPECT_EQ (text->findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    // The text colour comes from the label colour of the look and feel passed in, not from its
    // text editor colour.
    EXPECT_EQ (text->findColour (juce::TextEditor::textColourId), look.findColour (juce::Label::textColourId));
    text->setLookAndFeel (nullptr);
}
