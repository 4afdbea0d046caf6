// The field that is a text editor only while being edited: at rest it draws its text where the text editor
// it stands for does (its editing is tested in a real window, EditOnClickFieldWindowTest).
#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/EditOnClickField.h>

#include <gtest/gtest.h>

#include <optional>

using namespace Corvane::Testing;

namespace
{
/** The smallest rectangle holding every pixel that is not fully transparent, if any. */
std::optional<juce::Rectangle<int>> inkBounds (const juce::Image& image)
{
    std::optional<juce::Rectangle<int>> box;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                box = box ? box->getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);
    return box;
}

/** Sums of the ink's alpha along each column and row, to compare where two drawings put their glyphs. */
int inkDifference (const juce::Image& a, const juce::Image& b)
{
    int difference = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            difference += std::abs (a.getPixelAt (x, y).getAlpha() - b.getPixelAt (x, y).getAlpha()) > 96 ? 1 : 0;
    return difference;
}
} // namespace

TEST (EditOnClickField, AtRestDrawsItsTextWhereATextEditorDoes)
{
    struct Case
    {
        int width, height;
        float fontHeight;
        juce::Justification justification;
        const char* text;
    };
    const Case cases[] = {
        { 120, 60, 28.0f, juce::Justification::centred, "440" },
        { 90, 45, 28.0f, juce::Justification::centred, "442.5" },
        { 150, 30, 14.0f, juce::Justification::centredLeft, "Some text" },
        { 100, 24, 20.0f, juce::Justification::centredRight, "12" },
        { 80, 80, 18.0f, juce::Justification::topLeft, "abc" },
    };
    for (const auto& c : cases)
    {
        const juce::Font font (c.fontHeight);
        juce::TextEditor editor;
        EditOnClickField field;
        for (auto* component : { static_cast<juce::Component*> (&editor), static_cast<juce::Component*> (&field) })
        {
            component->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
            component->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
            component->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
            component->setColour (juce::TextEditor::textColourId, juce::Colours::white);
            component->setSize (c.width, c.height);
        }
        editor.setJustification (c.justification);
        editor.setFont (font);
        editor.setText (c.text, false);
        editor.setCaretVisible (false);
        field.setJustification (c.justification);
        field.setFont (font);
        field.setText (c.text);

        const auto expected = paintOf (editor), drawn = paintOf (field);
        const auto expectedInk = inkBounds (expected), drawnInk = inkBounds (drawn);
        ASSERT_TRUE (expectedInk.has_value() && drawnInk.has_value()) << c.text;
        EXPECT_EQ (drawnInk->getPosition(), expectedInk->getPosition()) << c.text;
        EXPECT_EQ (drawnInk->getWidth(), expectedInk->getWidth()) << c.text;
        EXPECT_EQ (drawnInk->getHeight(), expectedInk->getHeight()) << c.text;
        EXPECT_LE (inkDifference (drawn, expected), 4) << c.text;
    }
}
