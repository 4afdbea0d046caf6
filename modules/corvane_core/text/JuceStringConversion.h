#pragma once

// Conversions between Corvane::String and juce::String, for JUCE-based code only (the core library has no JUCE).
// Include this header wherever a Corvane::String is made from a juce::String or turned into one.

#include <corvane_core/text/String.h>
#include <juce_core/juce_core.h>

namespace Corvane
{

inline String::String (juce::String const& text)
    : String (text.toRawUTF8())
{
}

inline juce::String String::toJuceString() const
{
    return isNull() ? juce::String() : juce::String::fromUTF8 (getCharPointer());
}

namespace juce_ext
{
inline String fromJuceString (juce::String const& text)
{
    return String (text);
}

inline juce::String toJuceString (String const& text)
{
    return text.toJuceString();
}
} // namespace juce_ext

} // namespace Corvane
