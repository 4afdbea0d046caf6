#pragma once

#include <corvane_audio/parameters/ParameterBinder.h>

/** Application parameter to guitar tuner parameter. */
class TunerParameterBindings : public Corvane::ParameterBinder
{
public:
    TunerParameterBindings();
};
