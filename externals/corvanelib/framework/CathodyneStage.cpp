/*
 * Precomputes the cathode voltage over the input voltage for the phase splitter. Both sweeps start
 * from the idle status at 0 V and return the ends of the range; the table is then filled upward
 * every 0.1 V from the status left at the low end.
 */
#include <framework/CathodyneStage.h>

#include <cmath>

namespace CorvaneLib
{

CathodyneStage::CathodyneStage (TriodeModel& m, const CathodyneStageComponents& c, OutputNode, double fs)
    : BaseCathodyneStage (m, c, fs)
{
    calculateGain();
    calculateInputCapacitance();
    calculateOutputImpedance();

    const double B = c.supplyVoltage;
    CathodyneStageStatus low = idleStatus, high = idleStatus;

    // Sweep the input until the junction stops moving or the plate or the input leave the supply range.
    auto sweep = [&] (CathodyneStageStatus& working, double direction)
    {
        double x = 0;
        if (!(B >= working.vp))
            return x;
        // NaN equals nothing, so at least two points are solved before the sweep can count as
        // settled.
        double previous = NAN;
        for (int point = 0; point < maxSweepPoints; ++point)
        {
            polarizeAC (x, working);
            // Settling is judged on the junction vx, although the table records the cathode vk.
            const double out = working.vx;
            if (out == previous)
                return x;
            previous = out;
            x += 0.1 * direction;
            // x has already advanced here, so the returned end lies one step past the last solved
            // point.
            if (!(B >= working.vp && !std::isnan (out) && -B <= x && x <= B))
                return x;
        }
        return x;
    };
    const double xLow = sweep (low, -1.0);
    const double xHigh = sweep (high, 1.0);

    const int n = static_cast<int> (std::nearbyint (std::abs (xHigh - xLow) / 0.1)) + 1;
    auto xs = RegressionModel::allocateTable (n);
    auto ys = RegressionModel::allocateTable (n);
    CathodyneStageStatus s = low;
    double x = xLow;
    for (int i = 0; i < n; ++i)
    {
        polarizeAC (x, s);
        xs.get()[i] = x;
        ys.get()[i] = s.vk;
        x += 0.1;
    }
    outputCurve = std::make_unique<RegressionModel> (xs, ys, n);
}

} // namespace CorvaneLib
