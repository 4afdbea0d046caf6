/*
 * Keeps a label's font proportional to its height, using the ratio last given to setFont.
 */
#include <corvane_gui_basics/AutoResizableLabel.h>

AutoResizableLabel::AutoResizableLabel (const juce::String& name, const juce::String& text) : juce::Label (name, text)
{
}

void AutoResizableLabel::setFont (const juce::Font& font, float ratio)
{
    fontHeightRatio = ratio;
    juce::Label::setFont (font.withHeight (ratio * (float) getHeight()));
}

void AutoResizableLabel::resized()
{
    // At height 40 and ratio 0.5 the font becomes 20.
    juce::Label::setFont (getFont().withHeight ((float) getHeight() * fontHeightRatio));
    juce::Label::resized();
}
