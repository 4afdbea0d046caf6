#pragma once

#include <corvane_audio/parameters/ParameterBinder.h>

/** Application parameters to ping-pong delay parameters (all three delays). The delays' "Dry Level" (5) and "Tail Spillover" (7) have no application parameter. */
class DelayParameterBindings : public Corvane::ParameterBinder
{
public:
    DelayParameterBindings();
};
