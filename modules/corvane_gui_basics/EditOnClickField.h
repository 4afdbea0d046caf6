#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A one-line text field that is a juce::TextEditor only while it is being edited. At rest it draws its
    text where a text editor of the same size, font and justification (default border and indents, no
    outline, no background) draws it; a click, or the Tab key reaching it, puts a text editor over it
    with the field's font, justification, colours and text, and gives it the keyboard focus. When that
    editor loses the focus it goes, and whatever was typed without Return goes with it.

    A text editor, even one without the focus, keeps JUCE polling the mouse position up to fifty times a
    second for as long as it exists (it listens to every mouse event of the desktop); this field costs
    nothing while nobody types in it.

    Colours are the text editor's own ids (juce::TextEditor::textColourId, highlightColourId, ...), set
    on the field. Message thread only. */
class EditOnClickField : public juce::Component, private juce::TextEditor::Listener
{
public:
    explicit EditOnClickField (const juce::String& componentName = {});
    ~EditOnClickField() override;

    /** The text shown; while being edited, the editor's text (what is typed). */
    juce::String getText() const;
    /** Sets the text shown, and the editor's text while it is being edited. */
    void setText (const juce::String& newText);

    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const { return font; }
    void setJustification (juce::Justification newJustification);
    juce::Justification getJustification() const { return justification; }
    /** Whether the editor selects all its text when it takes the focus (so typing replaces it). */
    void setSelectAllWhenFocused (bool shouldSelectAll) { selectAllWhenFocused = shouldSelectAll; }

    /** Puts the editor over the field and gives it the keyboard focus (does nothing while editing). */
    void startEditing();
    /** Drops the editor, and with it any text typed without Return. */
    void stopEditing();
    bool isBeingEdited() const { return editor != nullptr; }
    /** The editor while the field is being edited, else null. */
    juce::TextEditor* getEditor() const { return editor.get(); }

    /** Called when Return is pressed in the editor (the editor's text is getText()). */
    std::function<void()> onReturnKey;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void focusGained (FocusChangeType cause) override;
    void colourChanged() override;

private:
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void styleEditor();
    /** Where a text editor of this size starts its one line of text (left end of the baseline). */
    juce::Point<float> getTextOrigin() const;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::String text;
    juce::Font font;
    juce::Justification justification = juce::Justification::centredLeft;
    bool selectAllWhenFocused = false;
    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditOnClickField)
};
