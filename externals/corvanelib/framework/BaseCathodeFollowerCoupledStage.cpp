/*
 * Solves a gain triode and the cathode follower wired to its plate as one four-node circuit, using
 * a Newton iteration shared by the idle, AC and load-line cases. The constructor finds the idle
 * point first, because the AC and load-line solves return the follower's load to the idle cathode
 * voltage. Each solve starts from the voltages in the caller's status and writes new ones there,
 * after which completeStatus() derives the currents. The small-signal estimates at the end depend
 * on the gains already being set.
 */
#include <framework/BaseCathodeFollowerCoupledStage.h>

#include <framework/LinearSystem.h>

#include <cmath>

namespace CorvaneLib
{

// Half the supply on the plate and on the follower's cathode is just a starting guess for Newton.
// With 300 V, a 100 kΩ plate resistor and a 1.5 kΩ cathode resistor it gives 150 V, 1.5 mA and vk1
// = 2.25 V.
BaseCathodeFollowerCoupledStage::BaseCathodeFollowerCoupledStage (TriodeModel& m, const CoupledStagesComponents& c,
                                                                  double fs)
    : BaseCoupledStages (m, c, fs)
{
    const auto& g = c.gainTriode;
    idleStatus = {};
    idleStatus.vg1 = 0;
    idleStatus.vp1 = g.supplyVoltage / 2;
    idleStatus.vk1 = (g.supplyVoltage - idleStatus.vp1) / g.plateResistance * g.cathodeResistance;
    idleStatus.vk2 = g.supplyVoltage / 2;
    int steps = 0;
    // The status being solved is idleStatus itself, which solve() also reads as the load's return
    // voltage. That is harmless here: Idle mode sets the load conductance to zero, so the term
    // vanishes.
    solve (Mode::Idle, 0.0, idleStatus, idleSteps, steps);
    completeStatus (idleStatus);

    status = idleStatus;
    // The blocker starts from the idle cathode voltage with zero output, so the large standing
    // voltage does not appear as a step.
    blocker.setState (idleStatus.vk2, 0.0);
}

void BaseCathodeFollowerCoupledStage::completeStatus (CoupledStagesStatus& s) const
{
    const auto& f = components.follower;
    s.vg2 = s.vp1;
    s.vp2 = f.supplyVoltage;
    s.ip1 = model.plateCurrentModel.calculatePlateCurrent (s.vg1, s.vk1, s.vp1);
    // Taken from Kirchhoff's law at the cathode, resistor current minus plate current, rather than
    // from the grid model.
    s.ig1 = s.vk1 / components.gainTriode.cathodeResistance - s.ip1;
    s.ip2 = model.plateCurrentModel.calculatePlateCurrent (s.vp1, s.vk2, f.supplyVoltage);
    s.ig2 = s.vk2 / f.cathodeResistance - s.ip2;
}

// Each pass evaluates both triodes, builds the node equations F and their derivatives J, and
// subtracts the solution of J·dx = F. The last iterate is written to s even when the result is
// false, so a caller that must keep its old status has to pass a copy.
bool BaseCathodeFollowerCoupledStage::solve (Mode mode, double input, CoupledStagesStatus& s, int maxSteps,
                                             int& steps) const
{
    const auto& g = components.gainTriode;
    const auto& f = components.follower;
    const double gG = 1.0 / g.gridResistance, gK1 = 1.0 / g.cathodeResistance, gP1 = 1.0 / g.plateResistance;
    const double gK2 = 1.0 / f.cathodeResistance;
    // Zero conductance disconnects the follower's load at idle; the AC and load-line modes both
    // keep it.
    const double gKL2 = mode == Mode::Idle ? 0.0 : 1.0 / f.cathodeLoadResistance;
    const double B1 = g.supplyVoltage, B2 = f.supplyVoltage;

    double vg1 = s.vg1, vk1 = s.vk1, vp1 = s.vp1, vk2 = s.vk2;
    steps = 0;
    bool converged = false;
    while (steps < maxSteps)
    {
        ++steps;
        double ig1, g1g, g1k, g1p, ip1, p1g, p1k, p1p;
        double ig2, g2g, g2k, g2p, ip2, p2g, p2k, p2p;
        model.gridCurrentModel.calculateGridCurrentAndDerivatives (vg1, vk1, vp1, ig1, g1g, g1k, g1p);
        model.plateCurrentModel.calculatePlateCurrentAndDerivatives (vg1, vk1, vp1, ip1, p1g, p1k, p1p);
        model.gridCurrentModel.calculateGridCurrentAndDerivatives (vp1, vk2, B2, ig2, g2g, g2k, g2p);
        model.plateCurrentModel.calculatePlateCurrentAndDerivatives (vp1, vk2, B2, ip2, p2g, p2k, p2p);

        double F[4], J[4][4];
        if (mode == Mode::LoadLine)
        {
            // The imposed grid-cathode voltage replaces the grid node's current balance, so the
            // grid resistor plays no part in this mode. With input = -2 and vk1 = 1.5 the grid
            // must settle at -0.5 V.
            F[0] = vg1 - vk1 - input;
            J[0][0] = 1.0;
            J[0][1] = -1.0;
            J[0][2] = 0.0;
        }
        else
        {
            F[0] = (input - vg1) * gG - ig1;
            J[0][0] = -gG - g1g;
            J[0][1] = -g1k;
            J[0][2] = -g1p;
        }
        J[0][3] = 0.0;

        // Gain triode's cathode: its resistor only.
        F[1] = vk1 * gK1 - ip1 - ig1;
        J[1][0] = -p1g - g1g;
        J[1][1] = gK1 - p1k - g1k;
        J[1][2] = -p1p - g1p;
        J[1][3] = 0.0;

        // Gain triode's plate, loaded by the follower's grid current.
        F[2] = (B1 - vp1) * gP1 - ip1 - ig2;
        J[2][0] = -p1g;
        J[2][1] = -p1k;
        J[2][2] = -gP1 - p1p - g2g;
        J[2][3] = -g2k;

        // Follower's cathode.
        F[3] = vk2 * gK2 + (vk2 - idleStatus.vk2) * gKL2 - ip2 - ig2;
        // The follower's cathode sees the first triode only through vp1, which is its own grid.
        // Its plate is fixed at B2, so the derivatives g2p and p2p enter no row.
        J[3][0] = 0.0;
        J[3][1] = 0.0;
        J[3][2] = -p2g - g2g;
        J[3][3] = gK2 + gKL2 - p2k - g2k;

        double dx[4];
        if (!LinearSystem<4>::solve (J, F, dx))
            break;
        vg1 -= dx[0];
        vk1 -= dx[1];
        vp1 -= dx[2];
        vk2 -= dx[3];
        // All four corrections must be small in the same pass. A NaN correction fails these
        // comparisons, so it cannot count as convergence.
        if (std::abs (dx[0]) <= newtonTolerance && std::abs (dx[1]) <= newtonTolerance &&
            std::abs (dx[2]) <= newtonTolerance && std::abs (dx[3]) <= newtonTolerance)
        {
            converged = true;
            break;
        }
    }
    s.vg1 = vg1;
    s.vk1 = vk1;
    s.vp1 = vp1;
    s.vk2 = vk2;
    return converged;
}

// The convergence flag is not passed on: s receives the last iterate and its derived currents
// either way.
int BaseCathodeFollowerCoupledStage::polarizeAC (double vin, CoupledStagesStatus& s) const
{
    int steps = 0;
    solve (Mode::AC, vin, s, acSteps, steps);
    completeStatus (s);
    return steps;
}

bool BaseCathodeFollowerCoupledStage::calculateVk2OnACLoadLine (double vgk, CoupledStagesStatus& s) const
{
    // Working on a copy leaves s untouched on failure; on success s becomes the new solution, a
    // close starting point for a neighbouring vgk.
    CoupledStagesStatus trial = s;
    int steps = 0;
    const bool converged = solve (Mode::LoadLine, vgk, trial, loadLineSteps, steps);
    // Convergence on the very last permitted step is also rejected, so an accepted point took at
    // most 99 steps.
    if (!converged || steps >= loadLineSteps || !std::isfinite (trial.vg1) || !std::isfinite (trial.vk1) ||
        !std::isfinite (trial.vp1) || !std::isfinite (trial.vk2))
        return false;
    completeStatus (trial);
    s = trial;
    return true;
}

// Same equations and order as F in Idle mode, but the grid currents are evaluated from the model.
// The currents stored in s are ignored, so this checks the voltages independently.
void BaseCathodeFollowerCoupledStage::dcResiduals (double vin, const CoupledStagesStatus& s, double (&r)[4]) const
{
    const auto& g = components.gainTriode;
    const auto& f = components.follower;
    const double ig1 = model.gridCurrentModel.calculateGridCurrent (s.vg1, s.vk1, s.vp1);
    const double ip1 = model.plateCurrentModel.calculatePlateCurrent (s.vg1, s.vk1, s.vp1);
    const double ig2 = model.gridCurrentModel.calculateGridCurrent (s.vp1, s.vk2, f.supplyVoltage);
    const double ip2 = model.plateCurrentModel.calculatePlateCurrent (s.vp1, s.vk2, f.supplyVoltage);
    r[0] = (vin - s.vg1) / g.gridResistance - ig1;
    r[1] = s.vk1 / g.cathodeResistance - ip1 - ig1;
    r[2] = (g.supplyVoltage - s.vp1) / g.plateResistance - ip1 - ig2;
    r[3] = s.vk2 / f.cathodeResistance - ip2 - ig2;
}

// Needs gain[] filled in first. The first triode inverts, so its grid-plate capacitance is
// multiplied by gain + 1; the follower's cathode moves with its grid, so a gain of 0.95 leaves
// just 5 % of cgk.
void BaseCathodeFollowerCoupledStage::calculateInputCapacitance()
{
    const auto& tc = model.components;
    inputCapacitance[0] = tc.cgk + (gain[0] + 1.0) * (tc.cgp + components.gainTriode.millerCapacitance);
    inputCapacitance[1] = tc.cgp + components.follower.millerCapacitance + tc.cgk * (1.0 - gain[1]);
    inverseInputCapacitance[0] = 1.0 / inputCapacitance[0];
    inverseInputCapacitance[1] = 1.0 / inputCapacitance[1];
}

void BaseCathodeFollowerCoupledStage::calculateOutputImpedance()
{
    const double mu = model.plateCurrentModel.getMu();
    const double rp = model.components.rp;
    const double Rp1 = components.gainTriode.plateResistance;
    const double Rk1 = components.gainTriode.cathodeResistance;
    const double Rk2 = components.follower.cathodeResistance;
    if (gainTriodeBypassed)
    {
        outputImpedance[0] = rp * Rp1 / (rp + Rp1);
    }
    else
    {
        // Without a bypass the cathode resistor raises the impedance seen into the plate. With mu
        // = 100, rp = 62.5 kΩ, Rk1 = 1.5 kΩ and Rp1 = 100 kΩ, m is 214 kΩ and the result about 68
        // kΩ, against about 38 kΩ when bypassed.
        const double m = (mu + 1.0) * Rk1 + rp;
        outputImpedance[0] = m * Rp1 / (m + Rp1);
    }
    const double d = (rp + Rp1) / (mu + 1.0);
    outputImpedance[1] = d * Rk2 / (d + Rk2);
    // Inverse of the divider formed by the output impedance and the load: 1 kΩ into 100 kΩ gives
    // 1.01.
    outputScale =
        (outputImpedance[1] + components.follower.cathodeLoadResistance) / components.follower.cathodeLoadResistance;
}

} // namespace CorvaneLib
