/*
 * Paints the label's text as two runs in two typefaces, split at the first sharp sign. Both are
 * measured before either is drawn, so they are squeezed by one factor and centred as a unit.
 */
#include "graphics/popups/TunerNoteLabel.h"

#include "graphics/lookAndFeel/DravelLookAndFeel.h"

TunerNoteLabel::TunerNoteLabel (const juce::String& name) : juce::Label (name, juce::String())
{
    setJustificationType (juce::Justification::centred);
}

void TunerNoteLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    const juce::String text = getText();
    // "C#" splits into "C" and "#"; a text without a sharp goes whole into the letters.
    const int sharpAt = text.indexOfChar ('#');
    const juce::String letters = sharpAt < 0 ? text : text.substring (0, sharpAt);
    const juce::String rest = sharpAt < 0 ? juce::String() : text.substring (sharpAt);

    const juce::Font lcd = getFont();
    const juce::Font sharp = juce::Font (DravelLookAndFeel::Fonts::getDefaultFontBold()).withHeight (lcd.getHeight());
    const float lettersWidth = lcd.getStringWidthFloat (letters);
    const float restWidth = sharp.getStringWidthFloat (rest);
    const float totalWidth = lettersWidth + restWidth;
    // Squeezes only text wider than the label, and never below the minimum scale: in a width of
    // 64, a text of 80 gets 0.8, while one of 160 with a minimum of 0.5 stays 80 wide.
    const float scale = totalWidth > (float) getWidth() && totalWidth > 0.0f
                          ? juce::jmax (getMinimumHorizontalScale(), (float) getWidth() / totalWidth)
                          : 1.0f;
    // Negative when the minimum scale leaves the text too wide, so it overhangs both sides
    // equally.
    const float x = ((float) getWidth() - totalWidth * scale) * 0.5f;
    const auto area = getLocalBounds().toFloat();

    g.setColour (findColour (textColourId));
    g.setFont (lcd.withHorizontalScale (scale));
    g.drawText (letters, juce::Rectangle<float> (x, area.getY(), lettersWidth * scale, area.getHeight()),
                juce::Justification::centredLeft, false);
    if (rest.isNotEmpty())
    {
        g.setFont (sharp.withHorizontalScale (scale));
        g.drawText (rest, juce::Rectangle<float> (x + lettersWidth * scale, area.getY(), restWidth * scale, area.getHeight()),
                    juce::Justification::centredLeft, false);
    }
}
