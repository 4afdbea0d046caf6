// The field that is a text editor only while being edited, in a real window: clicked, it is one (text
// selected, Return reported); when the editor loses the focus it goes, with what was typed.
#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/EditOnClickField.h>

#include <gtest/gtest.h>

using namespace Corvane::Testing;

namespace
{
const auto* const environment = ::testing::AddGlobalTestEnvironment (new WidgetTestEnvironment);
} // namespace

TEST (EditOnClickField, ClickEditsWithTheTextSelectedReturnIsReportedAndLeavingDropsTheEditor)
{
    juce::Component content;
    content.setSize (300, 100);
    EditOnClickField field ("reference");
    juce::TextEditor elsewhere;
    field.setSelectAllWhenFocused (true);
    field.setFont (juce::Font (20.0f));
    field.setColour (juce::TextEditor::textColourId, juce::Colours::red);
    field.setText ("440");
    field.setBounds (10, 10, 120, 40);
    elsewhere.setBounds (150, 10, 120, 40);
    content.addAndMakeVisible (field);
    content.addAndMakeVisible (elsewhere);
    content.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    content.setVisible (true);
    content.toFront (true);
    pumpMessagesUntil ([&] { return content.getPeer() != nullptr && content.getPeer()->isFocused(); });
    if (content.getPeer() == nullptr || ! content.getPeer()->isFocused())
        GTEST_SKIP() << "the window did not get the keyboard focus (needs a display: runs under Xvfb)";
    EXPECT_EQ (field.getEditor(), nullptr);

    int returns = 0;
    juce::String textAtReturn;
    field.onReturnKey = [&] {
        ++returns;
        textAtReturn = field.getText();
        field.setText ("441");
        field.giveAwayKeyboardFocus();
    };

    // A click: an editor over the field, focused, styled as the field, all of the text selected.
    const auto centre = field.getLocalBounds().getCentre().toFloat();
    field.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &field, &field, juce::Time::getCurrentTime(), centre,
                                       juce::Time::getCurrentTime(), 1, false));
    auto* editor = field.getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), field.getLocalBounds());
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    EXPECT_EQ (editor->getHighlightedText(), "440");
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::red);
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 20.0f);

    // Typing, then Return: reported with the typed text; the owner's answer shows and the editor goes.
    editor->insertTextAtCaret ("442");
    EXPECT_EQ (field.getText(), "442");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessagesUntil ([&] { return field.getEditor() == nullptr; });
    EXPECT_EQ (returns, 1);
    EXPECT_EQ (textAtReturn, "442");
    EXPECT_EQ (field.getEditor(), nullptr);
    EXPECT_EQ (field.getText(), "441");
    EXPECT_FALSE (field.hasKeyboardFocus (true));

    // Typing, then a click elsewhere: the editor goes with what was typed.
    field.startEditing();
    ASSERT_NE (field.getEditor(), nullptr);
    field.getEditor()->insertTextAtCaret ("999");
    elsewhere.grabKeyboardFocus();
    pumpMessagesUntil ([&] { return field.getEditor() == nullptr; });
    EXPECT_EQ (field.getEditor(), nullptr);
    EXPECT_EQ (field.getText(), "441");
    EXPECT_EQ (returns, 1);
    EXPECT_FALSE (field.hasKeyboardFocus (true));

    // Stopped from outside while focused (the panel closes): no focus is left on the field.
    field.startEditing();
    field.stopEditing();
    EXPECT_EQ (field.getEditor(), nullptr);
    EXPECT_FALSE (field.hasKeyboardFocus (true));
    content.removeFromDesktop();
}
