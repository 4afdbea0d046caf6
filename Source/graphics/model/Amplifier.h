#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Ardmoor
{
namespace Model
{

/** The six amplifier models as the window names, describes and pictures them. */
class Amplifier
{
public:
    enum Value
    {
        Amp1 = 0,
        Amp2,
        Amp3,
        Amp4,
        Amp5,
        Amp6
    };

    static constexpr int count = 6;

    /** "Amp 1" .. "Amp 6"; the empty text for a value outside 0..5. */
    static juce::String getName (int value);
    /** The first of "Amp 1" .. "Amp 6" that equals the name ignoring case; Amp1 for any other name. */
    static Value fromName (const juce::String& name);
    /** The one-sentence description of the model (with its © and ™ signs); empty outside 0..5. */
    static juce::String getDescription (int value);
    /** The model's guide picture (group "Amp n", entry "AmpnGuide.png"); a value outside 1..5 gives
        the picture of Amp1. Invalid when the archive or the entry is missing. */
    static juce::Image getBackgroundImage (int value);

    /** The model that an "Amp Model" value selects: int(6 × value), 6 counting as 5 (negative and NaN
        values give 0). */
    static Value fromParameterValue (float value);
    /** The value a writer stores for a model: the centre of its sixth, in single precision. */
    static float toParameterValue (int value);
};

} // namespace Model
} // namespace Ardmoor
