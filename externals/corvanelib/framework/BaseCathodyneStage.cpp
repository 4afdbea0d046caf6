/*
 * Finds the operating points of a single triode with loads on both plate and cathode, and
 * estimates its gain, capacitance and output impedances. One Newton routine serves the DC and AC
 * cases, the latter adding three output loads tied to the idle voltages. The idle point must
 * therefore be solved before any AC solve. Gain has to be calculated before input capacitance,
 * which uses it.
 */
#include <framework/BaseCathodyneStage.h>

#include <framework/LinearSystem.h>

#include <cmath>

namespace CorvaneLib
{

// Solves three points in a fixed order: idle, DC cutoff, then AC cutoff, which needs the finished
// idle voltages. Half the supply on the plate is only Newton's starting guess.
BaseCathodyneStage::BaseCathodyneStage (TriodeModel& m, const CathodyneStageComponents& c, double fs)
    : model (m)
    , components (c)
    , sampleRate (fs)
    , samplePeriod (1.0 / fs)
{
    blocker.setCutoff (1.0);
    blocker.setSampleRate (fs);

    const double B = c.supplyVoltage;
    idleStatus = {};
    idleStatus.vg = 0;
    idleStatus.vp = B / 2;
    const double i = (B - idleStatus.vp) / c.plateResistance;
    idleStatus.vk = i * c.biasResistance;
    idleStatus.vx = i * c.junctionLoadResistance;
    polarizeDC (0.0, idleStatus);
    // polarizeDC() leaves the currents alone, so they are derived here from the solved voltages:
    // plate resistor current, then bias resistor current minus that.
    idleStatus.ip = (B - idleStatus.vp) / c.plateResistance;
    idleStatus.ig = (idleStatus.vk - idleStatus.vx) / c.biasResistance - idleStatus.ip;

    dcCutoffStatus = {};
    dcCutoffStatus.vg = -10;
    dcCutoffStatus.vp = B;
    // The hugely negative input drives the triode far into cutoff. The currents are then set to
    // exactly zero, so no solver remainder stays in them.
    polarizeDC (-1e6, dcCutoffStatus);
    dcCutoffStatus.ip = dcCutoffStatus.ig = 0;

    acCutoffStatus = {};
    acCutoffStatus.vp = B;
    // With the output load connected, the cutoff plate voltage lies between supply and idle. For
    // 300 V, an idle plate at 220 V, a 50 kΩ plate resistor and a 150 kΩ load it is 280 V.
    polarizeAC (-1e6, acCutoffStatus);
    acCutoffStatus.ip = acCutoffStatus.ig = 0;

    blocker.setCutoff (10.0);
    // Preloads the idle cathode voltage with zero output, so the standing voltage is not taken for
    // signal.
    blocker.setState (idleStatus.vk, 0.0);
}

int BaseCathodyneStage::polarizeDC (double vin, CathodyneStageStatus& s) const
{
    return polarize (vin, s, false);
}

// Also fills in the currents, this time subtracting what the output loads carry. ig is the current
// leaving the cathode node minus the plate current given by the model.
int BaseCathodyneStage::polarizeAC (double vin, CathodyneStageStatus& s) const
{
    const int steps = polarize (vin, s, true);
    const auto& c = components;
    s.ip = (c.supplyVoltage - s.vp) / c.plateResistance - (s.vp - idleStatus.vp) / c.plateOutputLoad;
    s.ig = (s.vk - s.vx) / c.biasResistance + (s.vk - idleStatus.vk) / c.cathodeOutputLoad -
           model.plateCurrentModel.calculatePlateCurrent (s.vg, s.vk, s.vp);
    return steps;
}

// Starts from the voltages in s and writes back the last iterate whether or not it converged. A
// return value of newtonSteps can mean either that the limit ran out or that the last step just
// met the tolerance.
int BaseCathodyneStage::polarize (double vin, CathodyneStageStatus& s, bool ac) const
{
    const auto& c = components;
    const double gG = 1.0 / c.gridResistance, gL = 1.0 / c.gridLeakResistance, gP = 1.0 / c.plateResistance;
    const double gB = 1.0 / c.biasResistance, gJ = 1.0 / c.junctionLoadResistance;
    // Zero conductances remove the output loads in the DC case, so the idle voltages then have no
    // influence, even while idleStatus itself is being solved.
    const double gPo = ac ? 1.0 / c.plateOutputLoad : 0.0;
    const double gKo = ac ? 1.0 / c.cathodeOutputLoad : 0.0;
    const double gJo = ac ? 1.0 / c.junctionOutputLoad : 0.0;

    double vg = s.vg, vk = s.vk, vx = s.vx, vp = s.vp;
    int step = 0;
    while (step < newtonSteps)
    {
        ++step;
        double ig, dIgdVg, dIgdVk, dIgdVp, ip, dIpdVg, dIpdVk, dIpdVp;
        model.gridCurrentModel.calculateGridCurrentAndDerivatives (vg, vk, vp, ig, dIgdVg, dIgdVk, dIgdVp);
        model.plateCurrentModel.calculatePlateCurrentAndDerivatives (vg, vk, vp, ip, dIpdVg, dIpdVk, dIpdVp);

        // Unknowns (vg, vk, vx, vp).
        double F[4] = {
            (vin - vg) * gG - ig - (vg - vx) * gL,
            (vk - vx) * gB + (vk - idleStatus.vk) * gKo - ip - ig,
            (vg - vx) * gL + (vk - vx) * gB - vx * gJ - (vx - idleStatus.vx) * gJo,
            (c.supplyVoltage - vp) * gP - ip - (vp - idleStatus.vp) * gPo,
        };
        // Row i holds the derivatives of F[i] by vg, vk, vx and vp; a changed equation needs its
        // row changed too. The junction row is constant because only resistors meet there.
        double J[4][4] = {
            {-gG - dIgdVg - gL, -dIgdVk, gL, -dIgdVp},
            {-dIpdVg - dIgdVg, gB + gKo - dIpdVk - dIgdVk, -gB, -dIpdVp - dIgdVp},
            {gL, gB, -gL - gB - gJ - gJo, 0.0},
            {-dIpdVg, -dIpdVk, 0.0, -gP - dIpdVp - gPo},
        };
        double dx[4];
        // A failed linear solve ends the iteration with the voltages of the previous pass, and the
        // failed pass is still counted.
        if (!LinearSystem<4>::solve (J, F, dx))
            break;
        vg -= dx[0];
        vk -= dx[1];
        vx -= dx[2];
        vp -= dx[3];
        if (std::abs (dx[0]) <= newtonTolerance && std::abs (dx[1]) <= newtonTolerance &&
            std::abs (dx[2]) <= newtonTolerance && std::abs (dx[3]) <= newtonTolerance)
            break;
    }
    s.vg = vg;
    s.vk = vk;
    s.vx = vx;
    s.vp = vp;
    return step;
}

// Repeats the DC form of the equations in polarize(), in the same order, reading only the voltages
// in s. All four values approach zero at a solution.
void BaseCathodyneStage::dcResiduals (double vin, const CathodyneStageStatus& s, double (&r)[4]) const
{
    const auto& c = components;
    const double ig = model.gridCurrentModel.calculateGridCurrent (s.vg, s.vk, s.vp);
    const double ip = model.plateCurrentModel.calculatePlateCurrent (s.vg, s.vk, s.vp);
    r[0] = (vin - s.vg) / c.gridResistance - ig - (s.vg - s.vx) / c.gridLeakResistance;
    r[1] = (s.vk - s.vx) / c.biasResistance - ip - ig;
    r[2] = (s.vg - s.vx) / c.gridLeakResistance + (s.vk - s.vx) / c.biasResistance - s.vx / c.junctionLoadResistance;
    r[3] = (c.supplyVoltage - s.vp) / c.plateResistance - ip;
}

// With mu = 100, rp = 62.5 kΩ, Rp = Rl = 56 kΩ and Rb = 1 kΩ this gives 5600 / 5875.5, about 0.95.
// The output loads are not included.
void BaseCathodyneStage::calculateGain()
{
    // A = mu Rp / ((mu+1)(Rb + Rl) + Rp + rp)
    const double mu = model.plateCurrentModel.getMu();
    const double rp = model.components.rp;
    const double Rp = components.plateResistance;
    gain = mu * Rp / ((mu + 1.0) * (components.biasResistance + components.junctionLoadResistance) + Rp + rp);
}

void BaseCathodyneStage::calculateInputCapacitance()
{
    // gain must already be set. A gain of 0.95 counts the grid-plate capacitance 1.95 times.
    inputCapacitance = model.components.cgk + (gain + 1.0) * (model.components.cgp + components.millerCapacitance);
    inverseInputCapacitance = 1.0 / inputCapacitance;
}

void BaseCathodyneStage::calculateOutputImpedance()
{
    const double mu = model.plateCurrentModel.getMu();
    const double rp = model.components.rp;
    const double Rp = components.plateResistance;
    const double Rb = components.biasResistance, Rl = components.junctionLoadResistance;
    // With the values used for the gain, E is about 5.8 MΩ, so the plate output stays near Rp at
    // 55.5 kΩ. The cathode output is far lower, about 1.15 kΩ, because d divides rp + Rp by mu +
    // 1.
    const double E = (mu + 1.0) * (Rl + Rb) + rp;
    plateOutputImpedance = Rp * E / (E + Rp);
    const double d = (rp + Rp) / (mu + 1.0);
    cathodeOutputImpedance = d * (Rl + Rb) / (d + Rl + Rb);
    // Rl in parallel with the path through Rb and the cathode, about 2.1 kΩ for the same values.
    junctionOutputImpedance = Rl * (d + Rb) / (Rb + Rl + d);
    // The stage always outputs the cathode.
    outputImpedance = cathodeOutputImpedance;
    // Undoes the loss in the divider of cathode impedance and load; it approaches 1 as the load
    // grows.
    outputScale = (cathodeOutputImpedance + components.cathodeOutputLoad) / components.cathodeOutputLoad;
}

} // namespace CorvaneLib
