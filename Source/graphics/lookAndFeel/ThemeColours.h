#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product's theme colours, shared by the look and feel and by the shell around the editor. */
namespace ThemeColours
{
inline juce::Colour primary() { return juce::Colour (92, 146, 184); }
inline juce::Colour secondary() { return juce::Colour (60, 67, 72); }
inline juce::Colour background() { return juce::Colour (21, 21, 21); }
inline juce::Colour backgroundBrighter() { return juce::Colour (38, 38, 38); }
inline juce::Colour text() { return juce::Colour (255, 255, 255); }
inline juce::Colour alternative() { return juce::Colour (30, 30, 30); }
} // namespace ThemeColours
