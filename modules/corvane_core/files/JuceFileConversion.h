#pragma once

// The conversions between Corvane::File and juce::File, for JUCE-based code only
// (the foundation library itself is built without JUCE).

#include <corvane_core/files/File.h>

#include <juce_core/juce_core.h>

namespace Corvane
{
inline File::File (juce::File const& file)
    : fullPath (file.getFullPathName().toRawUTF8())
{
}

inline juce::File File::toJuceFile() const
{
    return juce::File (juce::String::fromUTF8 (fullPath.isNull() ? "" : fullPath.getCharPointer()));
}
} // namespace Corvane
