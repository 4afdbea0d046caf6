#include <corvane_gui_basics/EditOnClickField.h>

namespace
{
// A text editor's defaults: a border around its viewport of 1 pixel (3 at the right), the text indented by
// 4 pixels from the viewport's left and top, and 2 pixels kept free at its right.
constexpr int editorBorder = 1, editorRightBorder = 3, editorLeftIndent = 4, editorTopIndent = 4, editorRightSpace = 2;

/** What a screen reader reads and writes: the field's text; writing it is typing it and pressing Return. */
class FieldValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit FieldValue (EditOnClickField& f) : field (f) {}
    bool isReadOnly() const override { return false; }
    juce::String getCurrentValueAsString() const override { return field.getText(); }
    void setValueAsString (const juce::String& newValue) override
    {
        field.setText (newValue);
        if (field.onReturnKey != nullptr)
            field.onReturnKey();
    }

private:
    EditOnClickField& field;
};
} // namespace

EditOnClickField::EditOnClickField (const juce::String& componentName) : juce::Component (componentName)
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::IBeamCursor);
}

EditOnClickField::~EditOnClickField()
{
    stopEditing();
}

juce::String EditOnClickField::getText() const
{
    return editor != nullptr ? editor->getText() : text;
}

void EditOnClickField::setText (const juce::String& newText)
{
    if (editor != nullptr)
        editor->setText (newText, false);
    if (newText == text)
        return;
    text = newText;
    if (editor == nullptr)
        repaint();
}

void EditOnClickField::setFont (const juce::Font& newFont)
{
    font = newFont;
    if (editor != nullptr)
        editor->applyFontToAllText (font);
    repaint();
}

void EditOnClickField::setJustification (juce::Justification newJustification)
{
    justification = newJustification;
    if (editor != nullptr)
        editor->setJustification (justification);
    repaint();
}

void EditOnClickField::startEditing()
{
    if (editor != nullptr || ! isEnabled())
        return;
    editor = std::make_unique<juce::TextEditor> (getName());
    styleEditor();
    editor->setText (text, false);
    editor->setTitle (getTitle());
    editor->setBounds (getLocalBounds());
    editor->addListener (this);
    addAndMakeVisible (*editor);
    repaint();
    editor->grabKeyboardFocus();
}

void EditOnClickField::stopEditing()
{
    if (editor == nullptr)
        return;
    // Out of the way first: losing the focus below comes back here.
    auto outgoing = std::move (editor);
    outgoing->removeListener (this);
    // Taking a focused child away would hand the focus to the field, which would then look focused.
    if (outgoing->hasKeyboardFocus (true))
        outgoing->giveAwayKeyboardFocus();
    removeChildComponent (outgoing.get());
    outgoing.reset();
    repaint();
}

void EditOnClickField::styleEditor()
{
    for (int id : std::initializer_list<int> { juce::TextEditor::textColourId, juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                    juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId,
                    juce::TextEditor::highlightedTextColourId, juce::CaretComponent::caretColourId })
        if (isColourSpecified (id))
            editor->setColour (id, findColour (id));
    editor->setJustification (justification);
    editor->setFont (font);
    editor->applyFontToAllText (font);
    editor->setSelectAllWhenFocused (selectAllWhenFocused);
}

void EditOnClickField::colourChanged()
{
    if (editor != nullptr)
        styleEditor();
    repaint();
}

juce::Point<float> EditOnClickField::getTextOrigin() const
{
    // A one-line text editor: its viewport is inset by the border; the line is placed in the viewport's
    // width less the indent and the right space, and centred (or placed) in its height less the top
    // indent; the viewport then scrolls the text holder (the line, that offset and the indent, rounded)
    // towards the middle of the editor. The baseline is the line's height less the descent, rounded.
    const int width = getWidth(), height = getHeight();
    const int viewWidth = width - editorBorder - editorRightBorder, viewHeight = height - 2 * editorBorder;
    const float lineHeight = font.getHeight();
    const float lineWidth = font.getStringWidthFloat (text);
    const float roomX = static_cast<float> (juce::jmax (1, viewWidth - editorLeftIndent - editorRightSpace)) - lineWidth;
    const float x = justification.testFlags (juce::Justification::horizontallyCentred) ? juce::jmax (0.0f, roomX * 0.5f)
                    : justification.testFlags (juce::Justification::right)             ? juce::jmax (0.0f, roomX)
                                                                                        : 0.0f;
    const float roomY = juce::jmax (0.0f, static_cast<float> (juce::jmax (1, viewHeight - editorTopIndent)) - lineHeight);
    const float y = justification.testFlags (juce::Justification::top)      ? 0.0f
                    : justification.testFlags (juce::Justification::bottom) ? roomY
                                                                            : roomY * 0.5f;
    const int holderHeight = juce::roundToInt (lineHeight + y) + editorTopIndent;
    const int holderY = juce::jmax (juce::jmin (0, viewHeight - holderHeight), juce::jmin (0, (height - holderHeight - editorTopIndent) / 2));
    return { static_cast<float> (editorBorder + editorLeftIndent) + x,
             static_cast<float> (editorBorder + holderY + editorTopIndent + juce::roundToInt (lineHeight - font.getDescent())) + y };
}

void EditOnClickField::paint (juce::Graphics& g)
{
    if (editor != nullptr)
        return;
    if (isColourSpecified (juce::TextEditor::backgroundColourId))
        g.fillAll (findColour (juce::TextEditor::backgroundColourId));
    g.setColour (findColour (juce::TextEditor::textColourId));
    const auto origin = getTextOrigin();
    juce::GlyphArrangement line;
    line.addLineOfText (font, text, origin.x, origin.y);
    line.draw (g);
}

void EditOnClickField::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void EditOnClickField::mouseDown (const juce::MouseEvent&)
{
    startEditing();
}

void EditOnClickField::focusGained (FocusChangeType cause)
{
    // Reached with the Tab key, the field is edited at once, as a text editor would be. (Focus that comes
    // back to the field when its editor goes is not a wish to type.)
    if (cause == focusChangedByTabKey)
        startEditing();
}

void EditOnClickField::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (onReturnKey != nullptr)
        onReturnKey();
}

void EditOnClickField::textEditorFocusLost (juce::TextEditor&)
{
    stopEditing();
}

std::unique_ptr<juce::AccessibilityHandler> EditOnClickField::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::editableText,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] { startEditing(); }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<FieldValue> (*this) });
}
