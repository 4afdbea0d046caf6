#include <framework/HDFullyBypassedCathodeTriodeStage.h>

#include <framework/LinearSystem.h>

#include <cmath>

namespace CorvaneLib
{

HDFullyBypassedCathodeTriodeStage::HDFullyBypassedCathodeTriodeStage (TriodeModel& m, double fs, double supply,
                                                                      double rg, double rp, double rk, double rl,
                                                                      double ck, double cc)
    : model (m)
    , sampleRate (fs)
    , samplePeriod (1.0 / fs)
    , supplyVoltage (supply)
    , gridResistance (rg)
    , inverseGridResistance (1.0 / rg)
    , plateResistance (rp)
    , inversePlateResistance (1.0 / rp)
    , cathodeResistance (rk)
    , inverseCathodeResistance (1.0 / rk)
    , loadResistance (rl)
    , inverseLoadResistance (1.0 / rl)
    , cathodeCapacitance (ck)
    , couplingCapacitance (cc)
    , gridPlateCapacitance (m.components.cgp)
{
    const double tubeRp = m.components.rp;
    outputImpedance = tubeRp * plateResistance / (tubeRp + plateResistance);
    outputScale = (outputImpedance + loadResistance) / loadResistance;
    resetMemory();
}

void HDFullyBypassedCathodeTriodeStage::resetMemory()
{
    last = beforeLast = savedNodes;
    gridPlateHistory = cathodeHistory = couplingHistory = 0;
}

double HDFullyBypassedCathodeTriodeStage::process (double x)
{
    const double twoFs = 2.0 * sampleRate;
    const double gGP = twoFs * gridPlateCapacitance;
    const double gK = twoFs * cathodeCapacitance;
    const double gC = twoFs * couplingCapacitance;

    // Linear prediction from the last two samples.
    double vg = 2.0 * last.vg - beforeLast.vg;
    double vp = 2.0 * last.vp - beforeLast.vp;
    double vk = 2.0 * last.vk - beforeLast.vk;
    double vo = 2.0 * last.vo - beforeLast.vo;

    const double lastGP = last.vg - last.vp;
    const double lastC = last.vp - last.vo;

    int step = 0;
    while (step < newtonSteps)
    {
        ++step;
        double ig, dIgdVg, dIgdVk, dIgdVp, ip, dIpdVg, dIpdVk, dIpdVp;
        model.gridCurrentModel.calculateGridCurrentAndDerivatives (vg, vk, vp, ig, dIgdVg, dIgdVk, dIgdVp);
        model.plateCurrentModel.calculatePlateCurrentAndDerivatives (vg, vk, vp, ip, dIpdVg, dIpdVk, dIpdVp);

        const double iGP = gGP * ((vg - vp) - lastGP) - gridPlateHistory; // grid to plate
        const double iC = gC * ((vp - vo) - lastC) - couplingHistory;     // plate to output
        const double iK = gK * (vk - last.vk) - cathodeHistory;           // cathode to ground

        // Unknowns (vg, vp, vk, vo).
        double F[4] = {
            (x - vg) * inverseGridResistance - ig - iGP,
            (supplyVoltage - vp) * inversePlateResistance - ip + iGP - iC,
            iC - vo * inverseLoadResistance,
            ip + ig - vk * inverseCathodeResistance - iK,
        };
        double J[4][4] = {
            {-inverseGridResistance - dIgdVg - gGP, -dIgdVp + gGP, -dIgdVk, 0.0},
            {-dIpdVg + gGP, -inversePlateResistance - dIpdVp - gGP - gC, -dIpdVk, gC},
            {0.0, gC, 0.0, -gC - inverseLoadResistance},
            {dIpdVg + dIgdVg, dIpdVp + dIgdVp, dIpdVk + dIgdVk - inverseCathodeResistance - gK, 0.0},
        };
        double dx[4];
        if (!LinearSystem<4>::solve (J, F, dx))
            break;
        vg -= dx[0];
        vp -= dx[1];
        vk -= dx[2];
        vo -= dx[3];
        if (std::abs (dx[0]) <= newtonTolerance && std::abs (dx[1]) <= newtonTolerance &&
            std::abs (dx[2]) <= newtonTolerance && std::abs (dx[3]) <= newtonTolerance)
            break;
    }
    lastIterations = step;

    // A solve that left the finite numbers (only conceivable on absurd inputs) keeps the previous sample.
    if (!(std::isfinite (vg) && std::isfinite (vp) && std::isfinite (vk) && std::isfinite (vo)))
    {
        vg = last.vg;
        vp = last.vp;
        vk = last.vk;
        vo = last.vo;
    }

    gridPlateHistory = gGP * ((vg - vp) - lastGP) - gridPlateHistory;
    cathodeHistory = gK * (vk - last.vk) - cathodeHistory;
    couplingHistory = gC * ((vp - vo) - lastC) - couplingHistory;
    beforeLast = last;
    last = {vg, vp, vk, vo};
    return outputScale * vo;
}

} // namespace CorvaneLib
