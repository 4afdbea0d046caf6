/*
 * Registers the theme colours for window backgrounds and label text, so components that look their
 * colours up here follow the theme. The static getters read ThemeColours directly and need no
 * instance.
 */
#include "DravelLookAndFeelStandIn.h"

#include "graphics/lookAndFeel/ThemeColours.h"

DravelLookAndFeelStandIn& DravelLookAndFeelStandIn::getInstance()
{
    static DravelLookAndFeelStandIn instance;
    return instance;
}

DravelLookAndFeelStandIn::DravelLookAndFeelStandIn()
{
    setColour (juce::ResizableWindow::backgroundColourId, ThemeColours::background());
    setColour (juce::Label::textColourId, ThemeColours::text());
}

juce::Colour DravelLookAndFeelStandIn::getThemePrimaryColour()
{
    return ThemeColours::primary();
}

juce::Colour DravelLookAndFeelStandIn::getThemeTextColour()
{
    return ThemeColours::text();
}
