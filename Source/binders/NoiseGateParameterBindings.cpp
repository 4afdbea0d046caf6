#include "NoiseGateParameterBindings.h"

NoiseGateParameterBindings::NoiseGateParameterBindings()
{
    addBinding (2, 0); // "Noise Gate Status" -> "Status"
    addBinding (3, 1); // "Noise Gate Threshold" -> "Threshold"
}
