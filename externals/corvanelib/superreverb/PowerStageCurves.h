#pragma once

namespace CorvaneLib
{

/** Where a model's push-pull stage takes its curve tables from: for EL34, 6L6GC and KT88 (in that
    order), for the push and then the pull tube, the grid-current, screen-current and plate-voltage
    curves over the tube's grid voltage. The arrays belong to the caller (static tables in the
    product); the stage copies them. A curve with no points is not loaded. */
struct PowerStageCurves
{
    struct Curve
    {
        const double* x = nullptr;
        const double* y = nullptr;
        int size = 0;
    };

    struct Side
    {
        Curve gridCurrent, screenCurrent, plateVoltage;
    };

    struct Tube
    {
        Side push, pull;
    };

    static constexpr int numTubes = 3;
    Tube tubes[numTubes];
};

} // namespace CorvaneLib
