#pragma once

#include <framework/PentodeGridCurrentModel.h>
#include <framework/PentodePlateCurrentModel.h>
#include <framework/PentodeScreenCurrentModel.h>

namespace CorvaneLib
{

/** A composite pentode: grid, screen and plate laws (referenced) and its small-signal components. */
struct PentodeModel
{
    PentodeGridCurrentModel& gridCurrentModel;
    PentodeScreenCurrentModel& screenCurrentModel;
    PentodePlateCurrentModel& plateCurrentModel;
    double rp = 4700;
    double cgk = 2.3e-12;
    double cgp = 2.4e-12;
    double cpk = 0.9e-12;
};

} // namespace CorvaneLib
