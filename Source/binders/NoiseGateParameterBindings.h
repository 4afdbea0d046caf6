#pragma once

#include <corvane_audio/parameters/ParameterBinder.h>

/** Application parameters to noise gate parameters (both gates). */
class NoiseGateParameterBindings : public Corvane::ParameterBinder
{
public:
    NoiseGateParameterBindings();
};
