#include <framework/HDCommonFullyBypassedCathodeParallelTriodesStage.h>

#include <framework/LinearSystem.h>

#include <cmath>
#include <utility>

namespace CorvaneLib
{

HDCommonFullyBypassedCathodeParallelTriodesStage::HDCommonFullyBypassedCathodeParallelTriodesStage (
    TriodeModel& m, double fs, const Components& components)
    : model (m)
    , sampleRate (fs)
    , samplePeriod (1.0 / fs)
    , c (components)
    , inverseGridResistance (1.0 / components.gridResistance)
    , inversePlateResistance1 (1.0 / components.plateResistance1)
    , inversePlateResistance2 (1.0 / components.plateResistance2)
    , inverseCathodeResistance (1.0 / components.cathodeResistance)
    , inverseLoadResistance1 (1.0 / components.loadResistance1)
    , inverseLoadResistance2 (1.0 / components.loadResistance2)
    , gridPlateCapacitance (m.components.cgp)
{
    const double tubeRp = m.components.rp;
    outputImpedance = tubeRp * c.plateResistance1 / (tubeRp + c.plateResistance1);
    outputScale = (outputImpedance + c.loadResistance1) / c.loadResistance1;
    quadraticGridLaw = dynamic_cast<const QuadraticToLinearTriodeGridCurrentModel*> (&m.gridCurrentModel);
    corvanePlateLaw = dynamic_cast<const CorvaneTriodePlateCurrentModel*> (&m.plateCurrentModel);
    updateCompanionConductances();
    resetMemory();
}

void HDCommonFullyBypassedCathodeParallelTriodesStage::updateCompanionConductances()
{
    const double twoFs = 2.0 * sampleRate;
    gGP = twoFs * gridPlateCapacitance;
    gK = twoFs * c.cathodeCapacitance;
    gC1 = twoFs * c.couplingCapacitance1;
    gC2 = twoFs * c.couplingCapacitance2;
    outputRow1 = -gC1 - inverseLoadResistance1;
    outputRow2 = -gC2 - inverseLoadResistance2;
    inverseOutputRow1 = 1.0 / outputRow1;
    inverseOutputRow2 = 1.0 / outputRow2;
}

void HDCommonFullyBypassedCathodeParallelTriodesStage::resetMemory()
{
    last = beforeLast = savedNodes;
    gridPlateHistory1 = gridPlateHistory2 = cathodeHistory = couplingHistory1 = couplingHistory2 = 0;
}

namespace
{
// Both triodes' plate currents and derivatives in one pass: lane 0 is triode 1 (grid vg1, plate vp1),
// lane 1 triode 2 (grid at ground, plate vp2), both on the shared cathode. Each lane does the same
// operations in the same order as the law's own scalar evaluation, so the results are the same to the bit.
using Pair = double __attribute__ ((vector_size (16)));
using PairMask = long long __attribute__ ((vector_size (16)));

struct PlatePair
{
    Pair ip, dVg, dVk, dVp;
};

[[gnu::always_inline]] inline PlatePair platePair (const CorvaneTriodePlateCurrentModel& law, double vg1, double vk,
                                                   double vp1, double vp2)
{
    const auto& P = law.getCorvaneParameters();
    const Pair vgk = Pair{vg1, 0.0} - vk;
    const Pair vpk = Pair{vp1, vp2} - vk;
    const Pair E = P.quadraticCoefficient * vgk * vgk + P.mu * vgk + P.offsetVoltage + vpk;
    const Pair q = 1.0 / (P.kneeVoltage + vpk);
    const Pair Pv = P.perveanceSlope * vgk + P.perveance;
    const Pair rootE = {std::sqrt (E[0]), std::sqrt (E[1])};
    const Pair E15 = E * rootE;
    const Pair ip = vpk * q * Pv * E15;
    const Pair dE = 2.0 * P.quadraticCoefficient * vgk;
    const Pair dVg = ((dE + P.mu) * 1.5 * Pv * rootE + P.perveanceSlope * E15) * vpk * q;
    const Pair dVk = -q * (vpk * P.perveanceSlope * E15 + E15 * Pv - ip) - (dE + 1.0 + P.mu) * 1.5 * vpk * q * Pv * rootE;
    const Pair dVp = (E15 * Pv - ip) * q + 1.5 * vpk * q * Pv * rootE;
    // No current (and no slope) where E <= 0 or the current would come out negative; NaN counts as no current.
    const PairMask conducting = (E > 0.0) & ~(ip < 0.0);
    auto masked = [&] (Pair v) { return reinterpret_cast<Pair> (reinterpret_cast<PairMask> (v) & conducting); };
    return {masked (ip), masked (dVg), masked (dVk), masked (dVp)};
}

// Any other plate law: the two triodes one after the other through its interface.
template <typename PlateLaw>
[[gnu::always_inline]] inline PlatePair platePair (const PlateLaw& law, double vg1, double vk, double vp1, double vp2)
{
    double ip1, p1g, p1k, p1p, ip2, p2g, p2k, p2p;
    law.calculatePlateCurrentAndDerivatives (vg1, vk, vp1, ip1, p1g, p1k, p1p);
    law.calculatePlateCurrentAndDerivatives (0.0, vk, vp2, ip2, p2g, p2k, p2p);
    return {Pair{ip1, ip2}, Pair{p1g, p2g}, Pair{p1k, p2k}, Pair{p1p, p2p}};
}

/** One Newton step's solution over (vg1, vp1, vk, vo1, vp2, vo2), with the mirrored rows as pairs: the plate
    rows (1, 4), their output-node columns (j13, j45), the output rows' plate columns (j31, j54) and the
    output rows' reciprocal diagonals. Each output row gives its node's step from its plate's, so each plate
    row is reduced by its output row first; then plate 2's row gives its step from the cathode's, leaving a
    3 x 3 system in (vg1, vp1, vk) solved by cofactors (one division). False when the reduced system is
    singular or not finite. Inlined into the per-sample solve, where the system stays in registers. */
struct PairedStep
{
    double grid, cathode;
    Pair plates, outputs;
};

[[gnu::always_inline]] inline bool eliminatePaired (double j00, double j01, double j02, double j10, double j12,
                                                    double j20, double j21, double j22, double j24, double j42,
                                                    Pair plateDiagonal, Pair plateToOutput, Pair outputToPlate,
                                                    Pair inverseOutputRow, double F0, double F2, Pair plateResidual,
                                                    Pair outputResidual, PairedStep& step)
{
    const Pair outputFactor = plateToOutput * inverseOutputRow;
    const Pair diagonal = plateDiagonal - outputFactor * outputToPlate; // (a11, reduced j44)
    const Pair right = plateResidual - outputFactor * outputResidual;   // (b1, reduced F4)
    const double inverse44 = 1.0 / diagonal[1];
    const double r4 = j24 * inverse44;

    const double a00 = j00, a01 = j01, a02 = j02;
    const double a10 = j10, a11 = diagonal[0], a12 = j12;
    const double a20 = j20, a21 = j21, a22 = j22 - r4 * j42;
    const double b0 = F0, b1 = right[0], b2 = F2 - r4 * right[1];
    const double c00 = a11 * a22 - a12 * a21;
    const double c01 = a12 * a20 - a10 * a22;
    const double c02 = a10 * a21 - a11 * a20;
    const double determinant = a00 * c00 + a01 * c01 + a02 * c02;
    if (! (determinant != 0 && std::isfinite (determinant) && std::isfinite (inverse44)))
        return false;
    const double inverse = 1.0 / determinant;
    step.grid = (b0 * c00 + a01 * (a12 * b2 - b1 * a22) + a02 * (b1 * a21 - a11 * b2)) * inverse;
    const double dx1 = (a00 * (b1 * a22 - a12 * b2) + b0 * c01 + a02 * (a10 * b2 - b1 * a20)) * inverse;
    step.cathode = (a00 * (a11 * b2 - b1 * a21) + a01 * (b1 * a20 - a10 * b2) + b0 * c02) * inverse;
    const double dx4 = (right[1] - j42 * step.cathode) * inverse44;
    step.plates = Pair{dx1, dx4};
    step.outputs = (outputResidual - outputToPlate * step.plates) * inverseOutputRow;
    return true;
}
} // namespace

bool HDCommonFullyBypassedCathodeParallelTriodesStage::solveNewtonStep (const NewtonSystem& S, double (&dx)[6])
{
    PairedStep step;
    if (! eliminatePaired (S.j00, S.j01, S.j02, S.j10, S.j12, S.j20, S.j21, S.j22, S.j24, S.j42, Pair{S.j11, S.j44},
                           Pair{S.j13, S.j45}, Pair{S.j31, S.j54}, Pair{S.inverse33, S.inverse55}, S.F[0], S.F[2],
                           Pair{S.F[1], S.F[4]}, Pair{S.F[3], S.F[5]}, step))
        return false;
    dx[0] = step.grid;
    dx[1] = step.plates[0];
    dx[2] = step.cathode;
    dx[3] = step.outputs[0];
    dx[4] = step.plates[1];
    dx[5] = step.outputs[1];
    return true;
}

bool HDCommonFullyBypassedCathodeParallelTriodesStage::settleToOperatingPoint()
{
    // Unknowns (vg1, vp1, vk, vp2); the outputs sit at 0 V behind their coupling capacitors.
    double v[4] = {last.vg1, last.vp1, last.vk, last.vp2};
    bool converged = false;
    for (int step = 0; step < 100 && ! converged; ++step)
    {
        double ig1, g1g, g1k, g1p, ip1, p1g, p1k, p1p, ip2, p2g, p2k, p2p;
        model.gridCurrentModel.calculateGridCurrentAndDerivatives (v[0], v[2], v[1], ig1, g1g, g1k, g1p);
        model.plateCurrentModel.calculatePlateCurrentAndDerivatives (v[0], v[2], v[1], ip1, p1g, p1k, p1p);
        model.plateCurrentModel.calculatePlateCurrentAndDerivatives (0.0, v[2], v[3], ip2, p2g, p2k, p2p);
        double F[4] = {
            -v[0] * inverseGridResistance - ig1,
            (c.supplyVoltage1 - v[1]) * inversePlateResistance1 - ip1,
            ip1 + ig1 + ip2 - v[2] * inverseCathodeResistance,
            (c.supplyVoltage2 - v[3]) * inversePlateResistance2 - ip2,
        };
        double J[4][4] = {
            {-inverseGridResistance - g1g, -g1p, -g1k, 0},
            {-p1g, -inversePlateResistance1 - p1p, -p1k, 0},
            {p1g + g1g, p1p + g1p, p1k + g1k + p2k - inverseCathodeResistance, p2p},
            {0, 0, -p2k, -inversePlateResistance2 - p2p},
        };
        double dx[4];
        if (! LinearSystem<4>::solve (J, F, dx))
            return false;
        converged = true;
        for (int k = 0; k < 4; ++k)
        {
            v[k] -= dx[k];
            converged = converged && std::abs (dx[k]) <= newtonTolerance;
        }
    }
    for (double value : v)
        converged = converged && std::isfinite (value);
    if (! converged)
        return false;
    savedNodes = Nodes{v[0], v[1], v[2], 0.0, v[3], 0.0};
    resetMemory();
    return true;
}

double HDCommonFullyBypassedCathodeParallelTriodesStage::process (double x)
{
    if (quadraticGridLaw != nullptr && corvanePlateLaw != nullptr)
        return solve (x, *quadraticGridLaw, *corvanePlateLaw); // final classes: their laws inline
    return solve (x, model.gridCurrentModel, model.plateCurrentModel);
}

template <typename GridLaw, typename PlateLaw>
double HDCommonFullyBypassedCathodeParallelTriodesStage::solve (double x, const GridLaw& grid, const PlateLaw& plate)
{
    // The two halves of the circuit that mirror each other (plate 1 / plate 2, output 1 / output 2, their
    // coupling capacitors and output rows) are carried as pairs: each lane does what the scalar equations
    // do, in the same order, and the loop keeps half as many values live. Locals, so that nothing in the
    // loop makes the compiler reload the members.
    const double gGP = this->gGP, gK = this->gK;
    const double inverseGridResistance = this->inverseGridResistance;
    const double inverseCathodeResistance = this->inverseCathodeResistance;
    const double cathodeHistory = this->cathodeHistory;
    const Nodes last = this->last, beforeLast = this->beforeLast;
    const Pair gC = {this->gC1, this->gC2};
    const Pair inverseOutputRow = {this->inverseOutputRow1, this->inverseOutputRow2};
    const Pair inversePlateResistance = {this->inversePlateResistance1, this->inversePlateResistance2};
    const Pair inverseLoadResistance = {this->inverseLoadResistance1, this->inverseLoadResistance2};
    const Pair supplyVoltage = {c.supplyVoltage1, c.supplyVoltage2};
    const Pair gridPlateHistory = {this->gridPlateHistory1, this->gridPlateHistory2};
    const Pair couplingHistory = {this->couplingHistory1, this->couplingHistory2};

    const double lastGP1 = last.vg1 - last.vp1;
    // Across each grid-plate capacitor before this sample (grid 2 is at ground) and across each coupling one.
    const Pair lastGP = {lastGP1, last.vp2};
    const Pair lastC = Pair{last.vp1, last.vp2} - Pair{last.vo1, last.vo2};
    // Unknowns vg1, vk and the pairs (vp1, vp2), (vo1, vo2), started from the linear prediction.
    double vg1 = 2.0 * last.vg1 - beforeLast.vg1, vk = 2.0 * last.vk - beforeLast.vk;
    Pair plates = 2.0 * Pair{last.vp1, last.vp2} - Pair{beforeLast.vp1, beforeLast.vp2};
    Pair outputs = 2.0 * Pair{last.vo1, last.vo2} - Pair{beforeLast.vo1, beforeLast.vo2};

    double stepFactor = 1.0;
    int limit = 5;
    int counter = 0;
    int steps = 0, restarts = 0;
    bool converged = false;
    do
    {
        if (counter > limit)
        {
            // Restart from the previous sample's solution with a shorter step and a longer budget.
            stepFactor *= restartDamping;
            vg1 = last.vg1;
            vk = last.vk;
            plates = Pair{last.vp1, last.vp2};
            outputs = Pair{last.vo1, last.vo2};
            limit *= 2;
            counter = 0;
            ++restarts;
        }

        const double vp1 = plates[0], vp2 = plates[1];
        double ig1, g1g, g1k, g1p;
        grid.calculateGridCurrentAndDerivatives (vg1, vk, vp1, ig1, g1g, g1k, g1p);
        const PlatePair laws = platePair (plate, vg1, vk, vp1, vp2);
        const double ip1 = laws.ip[0], p1g = laws.dVg[0], p1k = laws.dVk[0], p1p = laws.dVp[0];
        const double ip2 = laws.ip[1], p2k = laws.dVk[1], p2p = laws.dVp[1];

        // Grid 1 to plate 1 and plate 2 to its grounded grid; the coupling capacitors; the cathode's.
        const Pair iGP = gGP * ((Pair{vg1, vp2} - Pair{vp1, 0.0}) - lastGP) - gridPlateHistory;
        const Pair iC = gC * ((plates - outputs) - lastC) - couplingHistory;
        const double iK = gK * (vk - last.vk) - cathodeHistory;

        // Residuals: grid 1, cathode, the plate pair and the output pair.
        const double F0 = (x - vg1) * inverseGridResistance - ig1 - iGP[0];
        const double F2 = ip1 + ig1 + ip2 - vk * inverseCathodeResistance - iK;
        const Pair plateResidual = (supplyVoltage - plates) * inversePlateResistance - laws.ip + Pair{iGP[0], -iGP[1]} - iC;
        const Pair outputResidual = iC - outputs * inverseLoadResistance;

        // Jacobian rows of grid 1 and the cathode, the plate rows' diagonals; each coupling capacitor links
        // its plate and output rows both ways.
        const double j00 = -inverseGridResistance - g1g - gGP, j01 = -g1p + gGP, j02 = -g1k;
        const double j10 = -p1g + gGP, j12 = -p1k;
        const double j20 = p1g + g1g, j21 = p1p + g1p, j22 = p1k + g1k + p2k - inverseCathodeResistance - gK;
        const Pair plateDiagonal = -inversePlateResistance - laws.dVp - gGP - gC;

        ++steps;
        ++counter;
        PairedStep step;
        if (! eliminatePaired (j00, j01, j02, j10, j12, j20, j21, j22, p2p, -p2k, plateDiagonal, gC, gC,
                               inverseOutputRow, F0, F2, plateResidual, outputResidual, step))
        {
            counter = limit + 1; // force a damped restart
            continue;
        }
        const double dx0 = step.grid, dx2 = step.cathode;
        const Pair plateStep = step.plates, outputStep = step.outputs;

        const double applied0 = stepFactor * dx0, applied2 = stepFactor * dx2;
        const Pair appliedPlates = stepFactor * plateStep, appliedOutputs = stepFactor * outputStep;
        vg1 -= applied0;
        vk -= applied2;
        plates -= appliedPlates;
        outputs -= appliedOutputs;
        // No early out: every unknown moves anyway.
        const bool small = std::abs (applied0) <= newtonTolerance && std::abs (applied2) <= newtonTolerance
                           && std::abs (appliedPlates[0]) <= newtonTolerance && std::abs (appliedPlates[1]) <= newtonTolerance
                           && std::abs (appliedOutputs[0]) <= newtonTolerance && std::abs (appliedOutputs[1]) <= newtonTolerance;
        if (small)
        {
            converged = true;
            break;
        }
    } while (limit < 100);
    double v[6] = {vg1, plates[0], vk, outputs[0], plates[1], outputs[1]};
    const double previous[6] = {last.vg1, last.vp1, last.vk, last.vo1, last.vp2, last.vo2};
    const double lastC1 = lastC[0], lastC2 = lastC[1];
    const double supplyVoltage1 = c.supplyVoltage1, supplyVoltage2 = c.supplyVoltage2;
    const double gC1 = this->gC1, gC2 = this->gC2;
    const double gridPlateHistory1 = gridPlateHistory[0], gridPlateHistory2 = gridPlateHistory[1];
    const double couplingHistory1 = couplingHistory[0], couplingHistory2 = couplingHistory[1];
    lastIterations = steps;
    lastRestarts = restarts;

    bool finite = true;
    for (double value : v)
        finite &= std::isfinite (value);
    if (!finite)
        for (int k = 0; k < 6; ++k)
            v[k] = previous[k];

    // Whatever the solve reached, the nodes stay where the circuit can take them: the cathode between
    // ground and the supply, each plate between the cathode and its supply (below the cathode the
    // plate law has no meaning), each output within a supply of ground (a coupling capacitor holds at
    // most a supply), the grid within a supply of the span between ground and the drive. A solve that
    // ran out of budget on a violent step thus leaves a state from which the next samples recover.
    const double limit1 = supplyVoltage1, limit2 = supplyVoltage2;
    const double drive = std::isfinite (x) ? x : 0.0;
    v[2] = std::min (std::max (v[2], 0.0), std::min (limit1, limit2));
    v[0] = std::min (std::max (v[0], std::min (drive, 0.0) - limit1), std::max (drive, 0.0) + limit1);
    v[1] = std::min (std::max (v[1], v[2]), limit1);
    v[3] = std::min (std::max (v[3], -limit1), limit1);
    v[4] = std::min (std::max (v[4], v[2]), limit2);
    v[5] = std::min (std::max (v[5], -limit2), limit2);

    const Nodes solved{v[0], v[1], v[2], v[3], v[4], v[5]};
    if (converged)
    {
        this->gridPlateHistory1 = gGP * ((solved.vg1 - solved.vp1) - lastGP1) - gridPlateHistory1;
        this->gridPlateHistory2 = gGP * (solved.vp2 - last.vp2) - gridPlateHistory2;
        this->cathodeHistory = gK * (solved.vk - last.vk) - cathodeHistory;
        this->couplingHistory1 = gC1 * ((solved.vp1 - solved.vo1) - lastC1) - couplingHistory1;
        this->couplingHistory2 = gC2 * ((solved.vp2 - solved.vo2) - lastC2) - couplingHistory2;
    }
    else
    {
        // The trapezoidal histories would carry the failed step's currents on for ever (they are not
        // damped); the integration restarts from the kept voltages instead.
        this->gridPlateHistory1 = this->gridPlateHistory2 = this->cathodeHistory = 0;
        this->couplingHistory1 = this->couplingHistory2 = 0;
    }
    this->beforeLast = last;
    this->last = solved;
    return outputScale * solved.vo1;
}

} // namespace CorvaneLib
