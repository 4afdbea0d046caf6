#pragma once

#include <corvane_audio/parameters/ParameterBinder.h>

/** Application parameters and metadata to the two-slot cabinet block's. */
class CabSimParameterBindings : public Corvane::ParameterBinder
{
public:
    CabSimParameterBindings();
};
