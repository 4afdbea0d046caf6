/*
 * Paints a title-bar button in a fixed order: the window's background, a highlight when the mouse
 * is over it, then the glyph on top. The colours and both shapes are set at construction, and the
 * toggle state picks the shape at each paint.
 */
#include "graphics/lookAndFeel/DravelLookAndFeelDocumentWindowButton.h"

DravelLookAndFeelDocumentWindowButton::DravelLookAndFeelDocumentWindowButton (const juce::String& name, juce::Colour glyphColour,
                                                                              juce::Colour highlightColour, juce::Path normalShape,
                                                                              juce::Path toggledShape)
    : juce::Button (name), colour (glyphColour), highlight (highlightColour), normal (std::move (normalShape)),
      toggled (std::move (toggledShape))
{
}

void DravelLookAndFeelDocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                                         bool shouldDrawButtonAsDown)
{
    auto background = juce::Colours::grey;
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*> (&window->getLookAndFeel()))
            background = v4->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground);

    g.fillAll (background);

    if (shouldDrawButtonAsHighlighted)
    {
        // Disabled or pressed, the highlight is 60% opaque and blends with the background filled
        // before it.
        g.setColour ((! isEnabled() || shouldDrawButtonAsDown) ? highlight.withAlpha (0.6f) : highlight);
        g.fillAll();
    }

    g.setColour (colour);
    const auto& shape = getToggleState() ? toggled : normal;
    const float h = static_cast<float> (getHeight());
    // A centred square of the button's height loses 30% on each side: a 40 x 30 button gives a
    // square at x = 5, cut by 9 to a 12 x 12 area at (14, 9).
    const auto square = juce::Rectangle<float> (static_cast<float> ((getWidth() - getHeight()) / 2), 0.0f, h, h).reduced (0.3f * h);
    g.fillPath (shape, shape.getTransformToScaleToFit (square, true));
}
