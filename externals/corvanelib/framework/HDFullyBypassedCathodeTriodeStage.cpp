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

    // The output node appears only in the plate and output equations, so each Newton step eliminates
    // it first: dvo = (F[2] - gC dvp) / J23, J23 = -(gC + 1/RL), leaving a 3 x 3 system in (vg, vp, vk)
    // that is solved in closed form (adjugate over determinant, one division).
    const double inverseJ23 = 1.0 / (-gC - inverseLoadResistance);
    const double outputCoupling = gC * inverseJ23; // gC / J23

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

        // Residuals of the grid, plate, output and cathode nodes.
        const double f0 = (x - vg) * inverseGridResistance - ig - iGP;
        const double f1 = (supplyVoltage - vp) * inversePlateResistance - ip + iGP - iC;
        const double f2 = iC - vo * inverseLoadResistance;
        const double f3 = ip + ig - vk * inverseCathodeResistance - iK;

        // Jacobian rows of the grid, plate (output node eliminated) and cathode equations.
        const double a00 = -inverseGridResistance - dIgdVg - gGP, a01 = -dIgdVp + gGP, a02 = -dIgdVk;
        const double a10 = -dIpdVg + gGP, a11 = -inversePlateResistance - dIpdVp - gGP - gC - gC * outputCoupling,
                     a12 = -dIpdVk;
        const double a20 = dIpdVg + dIgdVg, a21 = dIpdVp + dIgdVp, a22 = dIpdVk + dIgdVk - inverseCathodeResistance - gK;
        const double b0 = f0, b1 = f1 - outputCoupling * f2, b2 = f3;

        const double c00 = a11 * a22 - a12 * a21, c10 = a12 * a20 - a10 * a22, c20 = a10 * a21 - a11 * a20;
        const double determinant = a00 * c00 + a01 * c10 + a02 * c20;
        if (!(std::isfinite (determinant) && determinant != 0.0))
            break;
        const double inverse = 1.0 / determinant;
        const double dvg = (c00 * b0 + (a02 * a21 - a01 * a22) * b1 + (a01 * a12 - a02 * a11) * b2) * inverse;
        const double dvp = (c10 * b0 + (a00 * a22 - a02 * a20) * b1 + (a02 * a10 - a00 * a12) * b2) * inverse;
        const double dvk = (c20 * b0 + (a01 * a20 - a00 * a21) * b1 + (a00 * a11 - a01 * a10) * b2) * inverse;
        const double dvo = (f2 - gC * dvp) * inverseJ23;

        vg -= dvg;
        vp -= dvp;
        vk -= dvk;
        vo -= dvo;
        if (std::abs (dvg) <= newtonTolerance && std::abs (dvp) <= newtonTolerance &&
            std::abs (dvk) <= newtonTolerance && std::abs (dvo) <= newtonTolerance)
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
