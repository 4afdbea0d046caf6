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
    auto sweep = [&] (CathodyneStageStatus& working, double direction) {
        double x = 0;
        if (! (B >= working.vp))
            return x;
        double previous = NAN;
        for (int point = 0; point < maxSweepPoints; ++point)
        {
            polarizeAC (x, working);
            const double out = working.vx;
            if (out == previous)
                return x;
            previous = out;
            x += 0.1 * direction;
            if (! (B >= working.vp && ! std::isnan (out) && -B <= x && x <= B))
                return x;
        }
        return x;
    };
    const double xLow = sweep (low, -1.0);
    const double xHigh = sweep (high, 1.0);

    const int n = static_cast<int> (std::nearbyint (std::abs (xHigh - xLow) / 0.1)) + 1;
    std::unique_ptr<double[]> xs (new double[static_cast<size_t> (n)]);
    std::unique_ptr<double[]> ys (new double[static_cast<size_t> (n)]);
    CathodyneStageStatus s = low;
    double x = xLow;
    for (int i = 0; i < n; ++i)
    {
        polarizeAC (x, s);
        xs[static_cast<size_t> (i)] = x;
        ys[static_cast<size_t> (i)] = s.vk;
        x += 0.1;
    }
    outputCurve = std::make_unique<RegressionModel> (std::move (xs), std::move (ys), n);
}

} // namespace CorvaneLib
