/*
 * Tabulates a triode stage's plate current against grid-to-cathode voltage, then finds the resting
 * point on that table. initialize() solves the circuit outward from the idle point in 0.1 V steps
 * to find both ends, then walks between them to fill the curve. settleIdleOnCurve() reads that
 * curve, so initialize() must run first; it then rewrites idleStatus, which the load-line
 * equations use as their reference.
 */
#include <framework/BaseBypassedCathodeTriodeStage.h>

#include <framework/LinearSystem.h>

#include <cmath>
#include <vector>

namespace CorvaneLib
{

// zoelzerGridLaw is null when the model's grid-current law is of another type, because the cast is
// made on a pointer.
BaseBypassedCathodeTriodeStage::BaseBypassedCathodeTriodeStage (TriodeModel& m, const TriodeStageComponents& c,
                                                                double fs)
    : BaseTriodeStage (m, c, fs)
    , zoelzerGridLaw (dynamic_cast<const ZoelzerTriodeGridCurrentModel*> (&m.gridCurrentModel))
{
}

// Newton iteration on vg, vk and vp from the values in s, so a neighbouring solution makes a good
// start. On failure s stays untouched; on success only the three voltages are written, not the
// currents.
bool BaseBypassedCathodeTriodeStage::calculateVpOnACLoadLine (double vgk, TriodeStageStatus& s) const
{
    const auto& R = reciprocals;
    const double B = components.supplyVoltage;
    double vg = s.vg, vk = s.vk, vp = s.vp;
    bool converged = false;
    int step = 0;
    while (step < loadLineSteps)
    {
        ++step;
        double ig, dIgdVg, dIgdVk, dIgdVp, ip, dIpdVg, dIpdVk, dIpdVp;
        model.gridCurrentModel.calculateGridCurrentAndDerivatives (vg, vk, vp, ig, dIgdVg, dIgdVk, dIgdVp);
        model.plateCurrentModel.calculatePlateCurrentAndDerivatives (vg, vk, vp, ip, dIpdVg, dIpdVk, dIpdVp);
        // Residuals in order: the requested grid-to-cathode voltage, the cathode current balance,
        // and the plate node, where the load draws current only for departures from the idle plate
        // voltage.
        double F[3] = {
            vg - vk - vgk,
            vk * R.cathodeResistance - ip - ig,
            (B - vp) * R.plateResistance - ip - (vp - idleStatus.vp) * R.loadResistance,
        };
        double J[3][3] = {
            {1.0, -1.0, 0.0},
            {-dIpdVg - dIgdVg, R.cathodeResistance - dIpdVk - dIgdVk, -dIpdVp - dIgdVp},
            {-dIpdVg, -dIpdVk, -R.plateResistance - dIpdVp - R.loadResistance},
        };
        double dx[3];
        if (!LinearSystem<3>::solve (J, F, dx))
            break;
        vg -= dx[0];
        vk -= dx[1];
        vp -= dx[2];
        if (std::abs (dx[0]) <= newtonTolerance && std::abs (dx[1]) <= newtonTolerance &&
            std::abs (dx[2]) <= newtonTolerance)
        {
            converged = true;
            break;
        }
    }
    // Converging on the very last permitted step also counts as failure.
    if (!converged || step >= loadLineSteps || !std::isfinite (vg) || !std::isfinite (vk) || !std::isfinite (vp))
        return false;
    s.vg = vg;
    s.vk = vk;
    s.vp = vp;
    return true;
}

void BaseBypassedCathodeTriodeStage::initialize()
{
    const double B = components.supplyVoltage;
    workingLow = idleStatus;
    workingHigh = idleStatus;
    // Both sweeps share a whole-volt start, for instance -1 for an idle of -1.3, so their points
    // fall on one 0.1 V grid.
    const double x0 = std::nearbyint (idleStatus.vg - idleStatus.vk);

    auto inside = [B] (double x) { return B > x && x > -B; };

    // One sweep direction; returns the end abscissa with `working` solved there.
    auto sweep = [&] (TriodeStageStatus& working, double direction)
    {
        double x = x0;
        if (!(inside (x) && B >= working.vp))
        {
            x -= 0.1 * direction;
            calculateVpOnACLoadLine (x, working);
            return x;
        }
        bool ok = false;
        double previousVp = working.vp;
        for (int point = 0; point < maxSweepPoints; ++point)
        {
            ok = calculateVpOnACLoadLine (x, working);
            // A failed solve restores the previous point, so it also ends the sweep here.
            if (working.vp == previousVp)
            {
                // The output no longer moves: the curve ends here.
                if (!ok)
                {
                    x -= 0.1 * direction;
                    calculateVpOnACLoadLine (x, working);
                }
                return x;
            }
            previousVp = working.vp;
            x += 0.1 * direction;
            if (!(inside (x) && B >= working.vp))
                break;
        }
        if (!ok)
        {
            x -= 0.1 * direction;
            calculateVpOnACLoadLine (x, working);
        }
        return x;
    };

    const double xLow = sweep (workingLow, -1.0);
    const double xHigh = sweep (workingHigh, 1.0);

    // Rounding absorbs the drift of repeated 0.1 additions: ends at -4.0 and 1.0 give 50
    // intervals, hence 51 points.
    const int n = static_cast<int> (std::nearbyint (std::abs (xHigh - xLow) / 0.1)) + 1;
    auto xs = RegressionModel::allocateTable (n);
    auto ys = RegressionModel::allocateTable (n);
    TriodeStageStatus s = workingLow;
    double x = xLow;
    for (int i = 0; i < n; ++i)
    {
        // If a solve fails, s keeps its left neighbour's voltages and the table repeats that
        // current.
        calculateVpOnACLoadLine (x, s);
        xs.get()[i] = x;
        // Plate current follows from the plate-node equation, as the solver leaves s.ip alone.
        ys.get()[i] = (B - s.vp) * reciprocals.plateResistance - (s.vp - idleStatus.vp) * reciprocals.loadResistance;
        x += 0.1;
    }
    plateCurrentCurve = std::make_unique<RegressionModel> (xs, ys, n);
}

// Newton iteration on vk = rk * ip(-vk) with the grid at 0 V; 820 ohms and 2 mA, for example,
// balance at 1.64 V. A non-finite value or zero slope leaves the idle point unchanged.
void BaseBypassedCathodeTriodeStage::settleIdleOnCurve()
{
    // The idle point solved on the circuit lies between curve points; the spline's value there differs
    // by its interpolation error, which would otherwise show as a slow start-up transient.
    const double rk = components.cathodeResistance;
    double vk = idleStatus.vk;
    for (int i = 0; i < 50; ++i)
    {
        const double h = 1e-4;
        const double f = vk - rk * plateCurrentCurve->evaluateShortChain (-vk);
        const double slope =
            1.0 + rk * (plateCurrentCurve->evaluateShortChain (-vk + h) - plateCurrentCurve->evaluateShortChain (-vk - h)) / (2.0 * h);
        if (! (std::isfinite (f) && std::isfinite (slope)) || slope == 0.0)
            return;
        const double step = f / slope;
        vk -= step;
        if (std::abs (step) <= 1e-13 * (1.0 + std::abs (vk)))
            break;
    }
    if (! std::isfinite (vk))
        return;
    const double ip = plateCurrentCurve->evaluateShortChain (-vk);
    idleStatus.vg = 0.0;
    idleStatus.ig = 0.0;
    idleStatus.vk = vk;
    idleStatus.ip = ip;
    // The load line gives plate-to-cathode voltage; adding vk refers it to ground.
    idleStatus.vp = ip * inverseACLoadLineSlope + acCutoffVpk + vk;
    status = idleStatus;
    blocker.setState (idleStatus.vp, 0.0);
}

} // namespace CorvaneLib
