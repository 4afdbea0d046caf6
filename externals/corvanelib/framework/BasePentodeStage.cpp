/*
 * Finds the operating points of a pentode stage by Newton iteration on its grid, cathode, screen
 * and plate voltages, and derives the load lines from them. The constructor fixes the order:
 * reciprocals, idle point, cutoff points, slopes, each reading earlier results. polarizeDC() adds
 * the resistor currents to what solve() finds, and sweepDC() chains such solves into a table. The
 * solves are const and write their result into the status passed in.
 */
#include <framework/BasePentodeStage.h>

#include <framework/LinearSystem.h>

#include <cmath>

namespace CorvaneLib
{

BasePentodeStage::BasePentodeStage (PentodeModel& m, const PentodeStageComponents& c, double fs)
    : components (c)
    , model (m)
{
    // The two supply entries hold the plain voltages, not reciprocals. The resistances must be
    // nonzero, or an infinite conductance enters the node equations.
    reciprocals.plateSupplyVoltage = c.plateSupplyVoltage;
    reciprocals.screenSupplyVoltage = c.screenSupplyVoltage;
    reciprocals.gridResistance = 1.0 / c.gridResistance;
    reciprocals.screenResistance = 1.0 / c.screenResistance;
    reciprocals.plateResistance = 1.0 / c.plateResistance;
    reciprocals.cathodeResistance = 1.0 / c.cathodeResistance;
    reciprocals.loadResistance = 1.0 / c.loadResistance;
    reciprocals.cathodeLoadResistance = 1.0 / c.cathodeLoadResistance;
    reciprocals.millerCapacitance = 1.0 / c.millerCapacitance;
    reciprocals.reserved1 = 1.0 / c.reserved1;
    reciprocals.reserved2 = 1.0 / c.reserved2;

    blocker.setCutoff (1.0);
    blocker.setSampleRate (44100.0);
    setSampleRate (fs);

    idleStatus = {};
    idleStatus.vin = idleStatus.vg = -45.0;
    idleStatus.vk = 0;
    idleStatus.vs = c.screenSupplyVoltage;
    idleStatus.vp = c.plateSupplyVoltage;
    // idleStatus is both start point and result here. solve() also reads it for the load terms,
    // which a DC solve multiplies by zero, so the start values need only be finite.
    polarizeDC (-45.0, idleStatus);

    dcCutoffStatus = {};
    dcCutoffStatus.vs = c.screenSupplyVoltage;
    dcCutoffStatus.vp = c.plateSupplyVoltage;
    polarizeDC (-999999999.0, dcCutoffStatus);
    dcCutoffStatus.is = dcCutoffStatus.ip = dcCutoffStatus.ig = 0;

    acCutoffStatus = {};
    acCutoffStatus.vs = c.screenSupplyVoltage;
    acCutoffStatus.vp = c.plateSupplyVoltage;
    // The AC solve measures load currents from the idle voltages, so the idle point must be final
    // by now.
    solve (-999999999.0, acCutoffStatus, true);
    acCutoffStatus.is = acCutoffStatus.ip = acCutoffStatus.ig = 0;

    dcCutoffVp = dcCutoffStatus.vp;
    // Amperes per volt, negative when the idle plate sits below cutoff: 40 mA at 400 V with cutoff
    // at 450 V gives 0.04 / -50 = -0.0008.
    dcLoadLineSlope = idleStatus.ip / (idleStatus.vp - dcCutoffVp);
    inverseDCLoadLineSlope = 1.0 / dcLoadLineSlope;
    acCutoffVp = acCutoffStatus.vp;
    acLoadLineSlope = idleStatus.ip / (idleStatus.vp - acCutoffVp);
    inverseACLoadLineSlope = 1.0 / acLoadLineSlope;

    blocker.setCutoff (10.0);
    blocker.setState (idleStatus.vp, 0.0);
}

void BasePentodeStage::setSampleRate (double fs)
{
    sampleRate = fs;
    samplePeriod = 1.0 / fs;
    blocker.setSampleRate (fs);
}

void BasePentodeStage::resetMemory()
{
    blocker.reset();
    onMemoryReset();
}

int BasePentodeStage::polarizeDC (double vin, PentodeStageStatus& s) const
{
    const int steps = solve (vin, s, false);
    // The currents follow from the drop across each resistor, not from the tube model: a 400 V
    // supply, 390 V on the screen and 1 kOhm give 10 mA.
    s.is = (components.screenSupplyVoltage - s.vs) * reciprocals.screenResistance;
    s.ip = (components.plateSupplyVoltage - s.vp) * reciprocals.plateResistance;
    s.ig = (vin - s.vg) * reciprocals.gridResistance;
    return steps;
}

int BasePentodeStage::solve (double vin, PentodeStageStatus& s, bool ac) const
{
    const auto& R = reciprocals;
    const double gL = ac ? R.loadResistance : 0.0;
    const double gKL = ac ? R.cathodeLoadResistance : 0.0;

    double vg = s.vg, vk = s.vk, vs = s.vs, vp = s.vp;
    int step = 0;
    while (step < newtonSteps)
    {
        ++step;
        double ig, gG, gK, gS, gP;
        double is, sG, sK, sS, sP;
        double ip, pG, pK, pP, pS;
        model.gridCurrentModel.calculateGridCurrentAndDerivatives (vg, vk, vs, vp, ig, gG, gK, gS, gP);
        model.screenCurrentModel.calculateScreenCurrentAndDerivatives (vg, vk, vs, vp, is, sG, sK, sS, sP);
        model.plateCurrentModel.calculatePlateCurrentAndDerivatives (vg, vk, vp, vs, ip, pG, pK, pP, pS);

        // Unknowns (vg, vk, vs, vp).
        double F[4] = {
            (vin - vg) * R.gridResistance - ig,
            (components.screenSupplyVoltage - vs) * R.screenResistance - is,
            (components.plateSupplyVoltage - vp) * R.plateResistance - ip - (vp - idleStatus.vp) * gL,
            vk * R.cathodeResistance + (vk - idleStatus.vk) * gKL - ip - ig - is,
        };
        // Row i holds the derivatives of F[i] by (vg, vk, vs, vp), so a new term in F needs its
        // derivative here too.
        double J[4][4] = {
            {-R.gridResistance - gG, -gK, -gS, -gP},
            {-sG, -sK, -R.screenResistance - sS, -sP},
            {-pG, -pK, -pS, -R.plateResistance - pP - gL},
            {-pG - gG - sG, R.cathodeResistance + gKL - pK - gK - sK, -pS - gS - sS, -pP - gP - sP},
        };
        double dx[4];
        // When the linear solve reports false, the last iterate is kept and written out; the
        // returned count does not tell this from convergence.
        if (!LinearSystem<4>::solve (J, F, dx))
            break;
        vg -= dx[0];
        vk -= dx[1];
        vs -= dx[2];
        vp -= dx[3];
        if (std::abs (dx[0]) <= newtonTolerance && std::abs (dx[1]) <= newtonTolerance &&
            std::abs (dx[2]) <= newtonTolerance && std::abs (dx[3]) <= newtonTolerance)
            break;
    }
    s.vg = vg;
    s.vk = vk;
    s.vs = vs;
    s.vp = vp;
    return step;
}

void BasePentodeStage::sweepDC (const double* vin, int n, PentodeStageStatus* out) const
{
    PentodeStageStatus s = idleStatus;
    for (int i = 0; i < n; ++i)
    {
        // polarizeDC() leaves vin alone, so it is stored here. Closely spaced inputs let each
        // solve start near its answer.
        s.vin = vin[i];
        polarizeDC (vin[i], s);
        out[i] = s;
    }
}

void BasePentodeStage::dcResiduals (double vin, const PentodeStageStatus& s, double (&r)[4]) const
{
    const double ig = model.gridCurrentModel.calculateGridCurrent (s.vg, s.vk, s.vs, s.vp);
    const double is = model.screenCurrentModel.calculateScreenCurrent (s.vg, s.vk, s.vs, s.vp);
    const double ip = model.plateCurrentModel.calculatePlateCurrent (s.vg, s.vk, s.vs, s.vp);
    r[0] = (vin - s.vg) / components.gridResistance - ig;
    r[1] = (components.screenSupplyVoltage - s.vs) / components.screenResistance - is;
    r[2] = (components.plateSupplyVoltage - s.vp) / components.plateResistance - ip;
    r[3] = s.vk / components.cathodeResistance - ip - ig - is;
}

} // namespace CorvaneLib
