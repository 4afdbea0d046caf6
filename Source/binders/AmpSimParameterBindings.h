#pragma once

#include <corvane_audio/parameters/ParameterBinder.h>

/** Application parameters 17 to 67 onto the amplifier simulator's 0 to 50, in order. */
class AmpSimParameterBindings : public Corvane::ParameterBinder
{
public:
    AmpSimParameterBindings();
};
