#include <framework/HDFullyBypassedCathodeTriodeStage.h>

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
        // Jacobian by (vg, vp, vk, vo). The output node touches only the plate (through the coupling
        // capacitor): its row gives dvo = (F2 - gC dvp) / (-gC - 1/Rload), which folds into the plate
        // row and leaves a 3 x 3 system in (vg, vp, vk), solved by Cramer's rule without branches.
        const double j33 = -gC - inverseLoadResistance;
        const double fold = gC / j33;
        const double a00 = -inverseGridResistance - dIgdVg - gGP, a01 = -dIgdVp + gGP, a02 = -dIgdVk;
        const double a10 = -dIpdVg + gGP, a11 = -inversePlateResistance - dIpdVp - gGP - gC - fold * gC,
                     a12 = -dIpdVk;
        const double a20 = dIpdVg + dIgdVg, a21 = dIpdVp + dIgdVp, a22 = dIpdVk + dIgdVk - inverseCathodeResistance - gK;
        const double f0 = F[0], f1 = F[1] - fold * F[2], f2 = F[3];
        const double m0 = a11 * a22 - a12 * a21, m1 = a10 * a22 - a12 * a20, m2 = a10 * a21 - a11 * a20;
        const double det = a00 * m0 - a01 * m1 + a02 * m2;
        if (!(std::abs (det) > 0) || !std::isfinite (det))
            break;
        const double inverseDet = 1.0 / det;
        double dx[4];
        dx[0] = (f0 * m0 - a01 * (f1 * a22 - a12 * f2) + a02 * (f1 * a21 - a11 * f2)) * inverseDet;
        dx[1] = (a00 * (f1 * a22 - a12 * f2) - f0 * m1 + a02 * (a10 * f2 - f1 * a20)) * inverseDet;
        dx[2] = (a00 * (a11 * f2 - f1 * a21) - a01 * (a10 * f2 - f1 * a20) + f0 * m2) * inverseDet;
        dx[3] = (F[2] - gC * dx[1]) / j33;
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
