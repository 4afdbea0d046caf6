#pragma once

#include <superreverb/PowerStageCurves.h>

namespace CorvaneLib
{

/** The Super Reverb's power-stage curve tables, generated at build time (465 V plate and 460 V screen
    supply, 2.2 k plate load). */
class SuperReverbCurveTables
{
public:
    static const PowerStageCurves& get();
};

} // namespace CorvaneLib
