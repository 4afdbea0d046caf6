/*
 * Tabulates the follower's cathode voltage directly over the input voltage, so that process()
 * needs one curve lookup per sample. Sweeps down and up from 0 V find where the output settles,
 * then a single upward pass from the low end fills the table every 0.1 V, reusing the status of
 * the low sweep as its start.
 */
#include <framework/CathodeFollowerUnbypassedCathodeInputStage.h>

#include <cmath>
#include <limits>

namespace CorvaneLib
{

CathodeFollowerUnbypassedCathodeInputStage::CathodeFollowerUnbypassedCathodeInputStage (
    TriodeModel& m, const CoupledStagesComponents& c, double fs, bool)
    : BaseCathodeFollowerCoupledStage (m, c, fs)
{
    gainTriodeBypassed = false;
    calculateGain();
    calculateInputCapacitance();
    calculateOutputImpedance();

    const double B = c.gainTriode.supplyVoltage;
    workingLow = idleStatus;
    workingHigh = idleStatus;

    // Small solves between the recorded points carry the Newton start along the steep parts.
    auto carry = [this] (double v, CoupledStagesStatus& s)
    {
        for (int k = 1; k <= 4; ++k)
            polarizeAC (v + 0.02 * k, s);
    };

    auto sweep = [&] (CoupledStagesStatus& working, double direction)
    {
        double v = 0;
        // Infinity differs from every finite output, so the first point can never be mistaken for
        // a settled one.
        double previous = std::numeric_limits<double>::infinity();
        for (int point = 0; point < maxSweepPoints; ++point)
        {
            // Written as a negated condition so that a NaN plate voltage also ends the sweep.
            if (!(B >= working.vp1 && !std::isnan (previous) && -B <= v && v <= B))
                break;
            polarizeAC (v, working);
            const double out = working.vk2;
            if (out != previous)
            {
                if (direction > 0)
                    carry (v, working);
                // The step comes before the settling test, so a change above zero but within 1e-9
                // still moves the end one step further, while an exact repeat leaves it in place.
                v += 0.1 * direction;
            }
            if (!(std::abs (out - previous) > 1e-9))
                break;
            previous = out;
        }
        return v;
    };
    const double vLow = sweep (workingLow, -1.0);
    const double vHigh = sweep (workingHigh, 1.0);

    const int n = static_cast<int> (std::nearbyint (std::abs (vHigh - vLow) / 0.1)) + 1;
    auto xs = RegressionModel::allocateTable (n);
    auto ys = RegressionModel::allocateTable (n);
    CoupledStagesStatus s = workingLow;
    double v = vLow;
    for (int i = 0; i < n; ++i)
    {
        polarizeAC (v, s);
        xs.get()[i] = v;
        ys.get()[i] = s.vk2;
        carry (v, s);
        v += 0.1;
    }
    outputCurve = std::make_unique<RegressionModel> (xs, ys, n);
}

void CathodeFollowerUnbypassedCathodeInputStage::calculateGain()
{
    const double mu = model.plateCurrentModel.getMu();
    const double rp = model.components.rp;
    const double Rp1 = components.gainTriode.plateResistance;
    const double Rk1 = components.gainTriode.cathodeResistance;
    const double Rk2 = components.follower.cathodeResistance;
    // The unbypassed cathode feeds back through (mu + 1) Rk1: with mu 100, Rk1 1.5k, Rp1 100k and
    // rp 62.5k the gain is about 31.8.
    gain[0] = mu * Rp1 / ((mu + 1.0) * Rk1 + Rp1 + rp);
    gain[1] = mu * Rk2 / ((mu + 1.0) * Rk2 + rp);
}

} // namespace CorvaneLib
