/*
 * Solves the grid, plate and cathode voltages of a triode stage by Newton iteration, with the
 * capacitors either open (DC) or held at their idle voltages (AC). The constructor finds the idle
 * point first, because the AC equations are written relative to it, then the cutoff points and the
 * load lines. It does not run the calculate functions, so gain, capacitance and impedance keep
 * their defaults until a derived class calls them.
 */
#include <framework/BaseTriodeStage.h>

#include <framework/LinearSystem.h>

#include <cmath>

namespace CorvaneLib
{

namespace
{
double reciprocal (double v)
{
    return 1.0 / v;
}
} // namespace

BaseTriodeStage::BaseTriodeStage (TriodeModel& m, const TriodeStageComponents& c, double fs)
    : model (m)
    , components (c)
{
    reciprocals = {
        reciprocal (c.supplyVoltage),     reciprocal (c.gridResistance), reciprocal (c.plateResistance),
        reciprocal (c.cathodeResistance), reciprocal (c.loadResistance), reciprocal (c.cathodeLoadResistance),
        reciprocal (c.millerCapacitance), reciprocal (c.reserved1),      reciprocal (c.reserved2)};

    blocker.setCutoff (1.0);
    blocker.setSampleRate (44100.0);
    // A virtual call in a constructor runs this class's own version, so a derived override does
    // not see this first rate.
    setSampleRate (fs);

    // Idle point: start half-way down the supply with the cathode current that goes with it.
    const double B = c.supplyVoltage;
    idleStatus = {};
    idleStatus.vg = 0;
    idleStatus.vp = B / 2;
    // With a 300 V supply, 100 kOhm at the plate and 1.5 kOhm at the cathode, the start is vp =
    // 150 V and vk = 1.5 mA * 1.5 kOhm = 2.25 V.
    idleStatus.vk = (B - idleStatus.vp) / c.plateResistance * c.cathodeResistance;
    polarizeDC (0.0, idleStatus);
    idleStatus.ip = (B - idleStatus.vp) / c.plateResistance;
    // Replaces the grid current from polarizeDC() with the cathode current less the plate current,
    // so the three idle currents balance exactly as stored.
    idleStatus.ig = idleStatus.vk / c.cathodeResistance - idleStatus.ip;

    status = idleStatus;

    // Cutoff points: the grid driven hard negative, plate at the supply.
    dcCutoffStatus = {};
    dcCutoffStatus.vg = -1e6;
    dcCutoffStatus.vk = 0;
    dcCutoffStatus.vp = B;
    polarizeDC (-1e6, dcCutoffStatus);
    dcCutoffStatus.ip = dcCutoffStatus.ig = 0;

    acCutoffStatus = {};
    acCutoffStatus.vg = -1e6;
    acCutoffStatus.vk = 0;
    acCutoffStatus.vp = B;
    // With no tube current the plate settles between the supply and its idle voltage: 300 V
    // through 100 kOhm and a 1 MOhm load held at 200 V give about 290.9 V.
    polarizeAC (-1e6, acCutoffStatus);
    acCutoffStatus.ip = acCutoffStatus.ig = 0;

    // Straight load lines through the cutoff and the idle point, in plate-cathode voltage.
    const double idleVpk = idleStatus.vp - idleStatus.vk;
    dcCutoffVpk = dcCutoffStatus.vp - dcCutoffStatus.vk;
    // For a 300 V supply, 100 kOhm and 1.5 kOhm, an idle point of 1 mA has vp = 200 V and vk = 1.5
    // V, so the slope is 0.001 / (198.5 - 300), whose inverse is -101.5 kOhm.
    dcLoadLineSlope = idleStatus.ip / (idleVpk - dcCutoffVpk);
    inverseDCLoadLineSlope = 1.0 / dcLoadLineSlope;
    acCutoffVpk = acCutoffStatus.vp - acCutoffStatus.vk;
    acLoadLineSlope = idleStatus.ip / (idleVpk - acCutoffVpk);
    inverseACLoadLineSlope = 1.0 / acLoadLineSlope;

    blocker.setCutoff (10.0);
    blocker.setState (idleStatus.vp, 0.0);
}

void BaseTriodeStage::setSampleRate (double fs)
{
    sampleRate = fs;
    samplePeriod = 1.0 / fs;
    blocker.setSampleRate (fs);
}

void BaseTriodeStage::resetMemory()
{
    status = idleStatus;
    blocker.reset();
    // The hook runs last, so an override finds status and blocker already restored.
    onMemoryReset();
}

int BaseTriodeStage::polarizeDC (double vin, TriodeStageStatus& s) const
{
    const int steps = polarize (vin, s, false);
    s.ip = (components.supplyVoltage - s.vp) * reciprocals.plateResistance;
    s.ig = (vin - s.vg) * reciprocals.gridResistance;
    return steps;
}

int BaseTriodeStage::polarizeAC (double vin, TriodeStageStatus& s) const
{
    const int steps = polarize (vin, s, true);
    // The supply current less the part that flows into the load: with 300 V, 100 kOhm, a 1 MOhm
    // load and idle at 200 V, vp = 250 V gives 0.5 mA - 0.05 mA = 0.45 mA.
    s.ip = (components.supplyVoltage - s.vp) * reciprocals.plateResistance -
           (s.vp - idleStatus.vp) * reciprocals.loadResistance;
    s.ig = (vin - s.vg) * reciprocals.gridResistance;
    return steps;
}

int BaseTriodeStage::polarize (double vin, TriodeStageStatus& s, bool ac) const
{
    const auto& R = reciprocals;
    const double B = components.supplyVoltage;
    const double gLoad = ac ? R.loadResistance : 0.0;
    const double gCathodeLoad = ac ? R.cathodeLoadResistance : 0.0;

    // Iterates on local copies, so s may be idleStatus itself without shifting the idle reference
    // during the solve.
    double vg = s.vg, vk = s.vk, vp = s.vp;
    int step = 0;
    while (step < newtonSteps)
    {
        ++step;
        double ig, dIgdVg, dIgdVk, dIgdVp, ip, dIpdVg, dIpdVk, dIpdVp;
        model.gridCurrentModel.calculateGridCurrentAndDerivatives (vg, vk, vp, ig, dIgdVg, dIgdVk, dIgdVp);
        model.plateCurrentModel.calculatePlateCurrentAndDerivatives (vg, vk, vp, ip, dIpdVg, dIpdVk, dIpdVp);

        // Unknowns (vg, vk, vp).
        double F[3] = {
            (vin - vg) * R.gridResistance - ig,
            (B - vp) * R.plateResistance - ip - (vp - idleStatus.vp) * gLoad,
            vk * R.cathodeResistance + (vk - idleStatus.vk) * gCathodeLoad - ip - ig,
        };
        double J[3][3] = {
            {-R.gridResistance - dIgdVg, -dIgdVk, -dIgdVp},
            {-dIpdVg, -dIpdVk, -R.plateResistance - dIpdVp - gLoad},
            {-dIpdVg - dIgdVg, R.cathodeResistance + gCathodeLoad - dIpdVk - dIgdVk, -dIpdVp - dIgdVp},
        };
        double dx[3];
        if (!LinearSystem<3>::solve (J, F, dx))
            break;
        vg -= dx[0];
        vk -= dx[1];
        vp -= dx[2];
        // All three corrections must be within tolerance. A NaN fails each comparison, so it
        // cannot count as converged.
        if (std::abs (dx[0]) <= newtonTolerance && std::abs (dx[1]) <= newtonTolerance &&
            std::abs (dx[2]) <= newtonTolerance)
            break;
    }
    s.vg = vg;
    s.vk = vk;
    s.vp = vp;
    return step;
}

void BaseTriodeStage::dcResiduals (double vin, const TriodeStageStatus& s, double (&r)[3]) const
{
    const double ig = model.gridCurrentModel.calculateGridCurrent (s.vg, s.vk, s.vp);
    const double ip = model.plateCurrentModel.calculatePlateCurrent (s.vg, s.vk, s.vp);
    r[0] = (vin - s.vg) / components.gridResistance - ig;
    r[1] = (components.supplyVoltage - s.vp) / components.plateResistance - ip;
    r[2] = s.vk / components.cathodeResistance - ip - ig;
}

void BaseTriodeStage::acResiduals (double vin, const TriodeStageStatus& s, double (&r)[3]) const
{
    // dcResiduals() overwrites all of r, so it must run before the load terms are added; their
    // signs match those in polarize().
    dcResiduals (vin, s, r);
    r[1] -= (s.vp - idleStatus.vp) / components.loadResistance;
    r[2] += (s.vk - idleStatus.vk) / components.cathodeLoadResistance;
}

} // namespace CorvaneLib
