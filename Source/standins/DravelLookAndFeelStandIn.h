#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stand-in for the product's look and feel: JUCE's dark scheme over the theme colours. One per
    process; the processor installs it as the default look and feel. */
class DravelLookAndFeelStandIn : public juce::LookAndFeel_V4
{
public:
    static DravelLookAndFeelStandIn& getInstance();

    DravelLookAndFeelStandIn();

    static juce::Colour getThemePrimaryColour();
    static juce::Colour getThemeTextColour();
};
