/*
 * Stateless conversions from tuner numbers to text; a note class out of range or a number that
 * isn't finite gets a fallback instead.
 */
#include "graphics/popups/TunerReadout.h"

#include <cmath>

namespace TunerReadout
{
juce::String getNoteName (int noteClass)
{
    static const char* const names[] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    if (noteClass < 0 || noteClass > 11)
        return "Error";
    return names[noteClass];
}

juce::String getAccessibleDescription (double smoothedPosition)
{
    const double cents = std::round ((smoothedPosition - 0.5) * 100.0);
    // Must precede the cast, as converting NaN or an oversized double to int is undefined. A
    // position of 0.47 passes as -3 and reads "3 cents flat".
    if (! std::isfinite (cents) || std::abs (cents) > 1.0e6)
        return getNoNoteDescription();
    const int d = static_cast<int> (cents);
    if (d >= -2 && d <= 2)
        return "In tune";
    if (d < 0)
        return juce::String (-d) + " cents flat";
    return juce::String (d) + " cents sharp";
}

const juce::String& getNoNoteDescription()
{
    static const juce::String text ("No clear note detected.");
    return text;
}

juce::String formatFrequency (double hertz)
{
    if (! std::isfinite (hertz))
        return {};
    const double magnitude = std::abs (hertz);
    // 442.5 has three integer digits, which leaves three decimals: "442.500", trimmed below to
    // "442.5". Magnitudes under 1 count as one digit, which also keeps zero away from log10.
    const int integerDigits = magnitude >= 1.0 ? static_cast<int> (std::floor (std::log10 (magnitude))) + 1 : 1;
    const int decimals = juce::jmax (0, 6 - integerDigits);
    juce::String text (hertz, decimals);
    // Without a point the trailing zeros belong to the number itself and must stay.
    if (text.containsChar ('.'))
    {
        text = text.trimCharactersAtEnd ("0");
        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
    }
    return text;
}
} // namespace TunerReadout
