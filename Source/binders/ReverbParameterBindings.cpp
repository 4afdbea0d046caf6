#include "ReverbParameterBindings.h"

ReverbParameterBindings::ReverbParameterBindings()
{
    addBinding (12, 0); // "Reverb Status" -> "Status"
    addBinding (13, 2); // "Reverb Wet Level" -> "Wet Level"
    addBinding (14, 3); // "Reverb Pre Delay" -> "Pre Delay"
    addBinding (15, 9); // "Reverb Time" -> "Time"
}
