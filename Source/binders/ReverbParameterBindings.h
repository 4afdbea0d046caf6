#pragma once

#include <corvane_audio/parameters/ParameterBinder.h>

/** Application parameters to plate reverb parameters (all three reverbs). */
class ReverbParameterBindings : public Corvane::ParameterBinder
{
public:
    ReverbParameterBindings();
};
