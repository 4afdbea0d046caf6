#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label whose font height follows its own height: height × ratio, again at every resize. */
class AutoResizableLabel : public juce::Label
{
public:
    AutoResizableLabel (const juce::String& name, const juce::String& text);

    using juce::Label::setFont;

    /** Keeps the ratio and sets the font at ratio × the current height. */
    void setFont (const juce::Font& font, float ratio);
    float getFontHeightRatio() const { return fontHeightRatio; }

    void resized() override;

private:
    float fontHeightRatio = 1.0f;
};
