/*
 * Solves the coupled pair ahead of time and stores two curves over the gain triode's grid-cathode
 * voltage, which the per-sample step then only looks up. Two sweeps leave the idle point to find
 * the ends of the range, and a last upward pass records the follower's cathode voltage and the
 * gain triode's plate current every 0.1 V. Each solve continues from the status the previous one
 * left, so the points have to be visited in order.
 */
#include <framework/CathodeFollowerBypassedCathodeInputStage.h>

#include <cmath>

namespace CorvaneLib
{

// The cast yields null for other grid laws, and process() then calls through the model's base
// interface. ck must not be zero, as its inverse is stored.
CathodeFollowerBypassedCathodeInputStage::CathodeFollowerBypassedCathodeInputStage (TriodeModel& m,
                                                                                    const CoupledStagesComponents& c,
                                                                                    double fs, double ck)
    : BaseCathodeFollowerCoupledStage (m, c, fs)
    , zoelzerGridLaw (dynamic_cast<const ZoelzerTriodeGridCurrentModel*> (&m.gridCurrentModel))
    , cathodeCapacitance (ck)
    , inverseCathodeCapacitance (1.0 / ck)
    , inverseGridResistance (1.0 / c.gainTriode.gridResistance)
    , inverseCathodeResistance (1.0 / c.gainTriode.cathodeResistance)
{
    gainTriodeBypassed = true;
    calculateGain();
    calculateInputCapacitance();
    calculateOutputImpedance();

    workingLow = idleStatus;
    workingHigh = idleStatus;
    const double x0 = std::nearbyint (idleStatus.vg1 - idleStatus.vk1);
    // No circuit needs the gain triode's grid further than its supply from the cathode; the bound only
    // stops a sweep whose follower would keep moving forever.
    const double span = std::abs (c.gainTriode.supplyVoltage);

    auto carry = [this] (double x, CoupledStagesStatus& s)
    {
        for (int k = 1; k <= 4; ++k)
            calculateVk2OnACLoadLine (x + 0.02 * k, s);
    };

    auto sweep = [&] (CoupledStagesStatus& working, double direction)
    {
        double x = x0;
        bool ok = false;
        double previous = working.vk2;
        for (int point = 0; point < maxSweepPoints && std::abs (x - x0) <= span; ++point)
        {
            ok = calculateVk2OnACLoadLine (x, working);
            // An exactly unchanged vk2 means the curve has gone flat, so this is the end of the
            // range.
            if (working.vk2 == previous)
                break;
            previous = working.vk2;
            // carry() only climbs, to x + 0.08, so it would lead a downward sweep away from its
            // next point.
            if (direction > 0)
                carry (x, working);
            x += 0.1 * direction;
        }
        if (!ok)
        {
            x -= 0.1 * direction;
            calculateVk2OnACLoadLine (x, working);
        }
        return x;
    };
    const double xLow = sweep (workingLow, -1.0);
    const double xHigh = sweep (workingHigh, 1.0);

    // Summed steps of 0.1 are inexact, hence the rounding: -5 to 2 gives 70 intervals and 71
    // points.
    const int n = static_cast<int> (std::nearbyint (std::abs (xHigh - xLow) / 0.1)) + 1;
    auto xs = RegressionModel::allocateTable (n);
    auto follower = RegressionModel::allocateTable (n);
    auto xs2 = RegressionModel::allocateTable (n);
    auto plate = RegressionModel::allocateTable (n);
    CoupledStagesStatus s = workingLow;
    double x = xLow;
    for (int i = 0; i < n; ++i)
    {
        calculateVk2OnACLoadLine (x, s);
        xs.get()[i] = xs2.get()[i] = x;
        follower.get()[i] = s.vk2;
        plate.get()[i] = model.plateCurrentModel.calculatePlateCurrent (s.vg1, s.vk1, s.vp1);
        carry (x, s);
        x += 0.1;
    }
    followerCathodeCurve = std::make_unique<RegressionModel> (xs, follower, n);
    plateCurrentCurve = std::make_unique<RegressionModel> (xs2, plate, n);
}

void CathodeFollowerBypassedCathodeInputStage::calculateGain()
{
    const double mu = model.plateCurrentModel.getMu();
    const double rp = model.components.rp;
    const double Rp1 = components.gainTriode.plateResistance;
    const double Rk2 = components.follower.cathodeResistance;
    // The bypassed cathode adds no (mu + 1) Rk1 term: mu 100, Rp1 100k and rp 62.5k give about
    // 61.5.
    gain[0] = mu * Rp1 / (Rp1 + rp);
    gain[1] = mu * Rk2 / ((mu + 1.0) * Rk2 + rp);
}

} // namespace CorvaneLib
