#pragma once

#include <juce_core/juce_core.h>

/** The texts the tuner displays make of a tuner reading. */
namespace TunerReadout
{
/** "A", "A#", "B", ... "G#" for the note classes 0..11 (0 = A); "Error" for any other class. */
juce::String getNoteName (int noteClass);

/** The spoken reading of a smoothed band position (0.5 = in tune, the band edges half a semitone away):
    d = (position - 0.5) x 100 cents rounded half away from zero; |d| <= 2 "In tune", otherwise
    "<|d|> cents flat" or "<d> cents sharp". */
juce::String getAccessibleDescription (double smoothedPosition);

/** Said when the tuner hears no pitch. */
const juce::String& getNoNoteDescription();

/** A reference frequency with at most six significant digits and no trailing zeros (440, 442.5). */
juce::String formatFrequency (double hertz);
} // namespace TunerReadout
