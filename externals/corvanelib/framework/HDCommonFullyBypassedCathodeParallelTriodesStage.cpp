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
// One Newton step's elimination, inlined into the per-sample solve (the system then stays in registers).
[[gnu::always_inline]] inline bool eliminate (const HDCommonFullyBypassedCathodeParallelTriodesStage::NewtonSystem& S,
                                              double (&dx)[6])
{
    // Row 3 gives dx3 from dx1, row 5 gives dx5 from dx4, then row 4 gives dx4 from dx2.
    const double r3 = S.j13 * S.inverse33;
    const double r5 = S.j45 * S.inverse55;
    const double j44 = S.j44 - r5 * S.j54;
    const double f4 = S.F[4] - r5 * S.F[5];
    const double inverse44 = 1.0 / j44;
    const double r4 = S.j24 * inverse44;

    // The remaining 3 x 3 system in (dx0, dx1, dx2), by cofactors.
    const double a00 = S.j00, a01 = S.j01, a02 = S.j02;
    const double a10 = S.j10, a11 = S.j11 - r3 * S.j31, a12 = S.j12;
    const double a20 = S.j20, a21 = S.j21, a22 = S.j22 - r4 * S.j42;
    const double b0 = S.F[0], b1 = S.F[1] - r3 * S.F[3], b2 = S.F[2] - r4 * f4;
    const double c00 = a11 * a22 - a12 * a21;
    const double c01 = a12 * a20 - a10 * a22;
    const double c02 = a10 * a21 - a11 * a20;
    const double determinant = a00 * c00 + a01 * c01 + a02 * c02;
    if (! (determinant != 0 && std::isfinite (determinant) && std::isfinite (inverse44)))
        return false;
    const double inverse = 1.0 / determinant;
    dx[0] = (b0 * c00 + a01 * (a12 * b2 - b1 * a22) + a02 * (b1 * a21 - a11 * b2)) * inverse;
    dx[1] = (a00 * (b1 * a22 - a12 * b2) + b0 * c01 + a02 * (a10 * b2 - b1 * a20)) * inverse;
    dx[2] = (a00 * (a11 * b2 - b1 * a21) + a01 * (b1 * a20 - a10 * b2) + b0 * c02) * inverse;
    dx[4] = (f4 - S.j42 * dx[2]) * inverse44;
    dx[5] = (S.F[5] - S.j54 * dx[4]) * S.inverse55;
    dx[3] = (S.F[3] - S.j31 * dx[1]) * S.inverse33;
    return true;
}
} // namespace

bool HDCommonFullyBypassedCathodeParallelTriodesStage::solveNewtonStep (const NewtonSystem& system, double (&dx)[6])
{
    return eliminate (system, dx);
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
    // Locals, so that nothing in the loop makes the compiler reload the members.
    const double gGP = this->gGP, gK = this->gK, gC1 = this->gC1, gC2 = this->gC2;
    const double outputRow1 = this->outputRow1, outputRow2 = this->outputRow2;
    const double inverseOutputRow1 = this->inverseOutputRow1, inverseOutputRow2 = this->inverseOutputRow2;
    const double inverseGridResistance = this->inverseGridResistance;
    const double inversePlateResistance1 = this->inversePlateResistance1;
    const double inversePlateResistance2 = this->inversePlateResistance2;
    const double inverseCathodeResistance = this->inverseCathodeResistance;
    const double inverseLoadResistance1 = this->inverseLoadResistance1;
    const double inverseLoadResistance2 = this->inverseLoadResistance2;
    const double supplyVoltage1 = c.supplyVoltage1, supplyVoltage2 = c.supplyVoltage2;
    const double gridPlateHistory1 = this->gridPlateHistory1, gridPlateHistory2 = this->gridPlateHistory2;
    const double cathodeHistory = this->cathodeHistory;
    const double couplingHistory1 = this->couplingHistory1, couplingHistory2 = this->couplingHistory2;
    const Nodes last = this->last, beforeLast = this->beforeLast;

    const double lastGP1 = last.vg1 - last.vp1;
    const double lastC1 = last.vp1 - last.vo1;
    const double lastC2 = last.vp2 - last.vo2;

    // Unknowns (vg1, vp1, vk, vo1, vp2, vo2), started from the linear prediction.
    double v[6] = {2.0 * last.vg1 - beforeLast.vg1, 2.0 * last.vp1 - beforeLast.vp1, 2.0 * last.vk - beforeLast.vk,
                   2.0 * last.vo1 - beforeLast.vo1, 2.0 * last.vp2 - beforeLast.vp2, 2.0 * last.vo2 - beforeLast.vo2};
    const double previous[6] = {last.vg1, last.vp1, last.vk, last.vo1, last.vp2, last.vo2};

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
            for (int k = 0; k < 6; ++k)
                v[k] = previous[k];
            limit *= 2;
            counter = 0;
            ++restarts;
        }

        const double vg1 = v[0], vp1 = v[1], vk = v[2], vo1 = v[3], vp2 = v[4], vo2 = v[5];
        double ig1, g1g, g1k, g1p, ip1, p1g, p1k, p1p, ip2, p2g, p2k, p2p;
        grid.calculateGridCurrentAndDerivatives (vg1, vk, vp1, ig1, g1g, g1k, g1p);
        plate.calculatePlateCurrentAndDerivatives (vg1, vk, vp1, ip1, p1g, p1k, p1p);
        plate.calculatePlateCurrentAndDerivatives (0.0, vk, vp2, ip2, p2g, p2k, p2p);

        const double iGP1 = gGP * ((vg1 - vp1) - lastGP1) - gridPlateHistory1; // grid 1 to plate 1
        const double iGP2 = gGP * (vp2 - last.vp2) - gridPlateHistory2;        // plate 2 to its grounded grid
        const double iC1 = gC1 * ((vp1 - vo1) - lastC1) - couplingHistory1;
        const double iC2 = gC2 * ((vp2 - vo2) - lastC2) - couplingHistory2;
        const double iK = gK * (vk - last.vk) - cathodeHistory;

        const NewtonSystem system{
            -inverseGridResistance - g1g - gGP, -g1p + gGP, -g1k,
            -p1g + gGP, -inversePlateResistance1 - p1p - gGP - gC1, -p1k, gC1,
            p1g + g1g, p1p + g1p, p1k + g1k + p2k - inverseCathodeResistance - gK, p2p,
            gC1, outputRow1,
            -p2k, -inversePlateResistance2 - p2p - gGP - gC2, gC2,
            gC2, outputRow2,
            {
                (x - vg1) * inverseGridResistance - ig1 - iGP1,
                (supplyVoltage1 - vp1) * inversePlateResistance1 - ip1 + iGP1 - iC1,
                ip1 + ig1 + ip2 - vk * inverseCathodeResistance - iK,
                iC1 - vo1 * inverseLoadResistance1,
                (supplyVoltage2 - vp2) * inversePlateResistance2 - ip2 - iGP2 - iC2,
                iC2 - vo2 * inverseLoadResistance2,
            },
            inverseOutputRow1, inverseOutputRow2};
        double dx[6];
        ++steps;
        ++counter;
        if (!eliminate (system, dx))
        {
            counter = limit + 1; // force a damped restart
            continue;
        }
        bool small = true;
        for (int k = 0; k < 6; ++k)
        {
            const double applied = stepFactor * dx[k];
            v[k] -= applied;
            small &= std::abs (applied) <= newtonTolerance; // no early out: every unknown moves anyway
        }
        if (small)
        {
            converged = true;
            break;
        }
    } while (limit < 100);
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
