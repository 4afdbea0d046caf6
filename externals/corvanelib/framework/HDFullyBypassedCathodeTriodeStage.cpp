/*
 * Solves the four node voltages of a triode stage for each input sample and returns the scaled
 * output voltage. The constructor derives the impedances, looks for the two specialised laws,
 * computes the capacitor conductances and then resets the state. Both process() forms end in
 * solve(), which predicts the nodes from the last two samples, refines them by Newton steps and
 * stores the new nodes and capacitor currents for the next sample. Samples must therefore run in
 * order, and a new sample rate needs fresh conductances before the next solve.
 */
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
    // Tube and plate resistor in parallel: 62.5k and 100k give about 38.5k. With a 1M load
    // outputScale is then about 1.038, which undoes the divider that this impedance forms with the
    // load.
    outputImpedance = tubeRp * plateResistance / (tubeRp + plateResistance);
    outputScale = (outputImpedance + loadResistance) / loadResistance;
    // The pointer cast yields null for a law of another type, and process() takes the specialised
    // path only when both casts succeed. Casting here keeps the type test out of the per-sample
    // work.
    quadraticGridLaw = dynamic_cast<const QuadraticToLinearTriodeGridCurrentModel*> (&m.gridCurrentModel);
    corvanePlateLaw = dynamic_cast<const CorvaneTriodePlateCurrentModel*> (&m.plateCurrentModel);
    updateCompanionConductances();
    resetMemory();
}

void HDFullyBypassedCathodeTriodeStage::updateCompanionConductances()
{
    const double twoFs = 2.0 * sampleRate;
    gGP = twoFs * gridPlateCapacitance;
    gK = twoFs * cathodeCapacitance;
    // At 48 kHz a 22 nF capacitor gives 2 * 48000 * 22e-9 = 2.112e-3 S; with a 1M load
    // outputCoupling is then about -0.9995.
    gC = twoFs * couplingCapacitance;
    // The output node appears only in the plate and output equations, so each Newton step eliminates
    // it first: dvo = (F[2] - gC dvp) / J23, J23 = -(gC + 1/RL).
    inverseJ23 = 1.0 / (-gC - inverseLoadResistance);
    outputCoupling = gC * inverseJ23; // gC / J23
}

void HDFullyBypassedCathodeTriodeStage::resetMemory()
{
    // Equal past sets make the linear prediction start exactly at the saved nodes (2a - a = a),
    // and zero histories stand for capacitors that carry no current, as in a settled stage.
    last = beforeLast = savedNodes;
    gridPlateHistory = cathodeHistory = couplingHistory = 0;
}

double HDFullyBypassedCathodeTriodeStage::process (double x)
{
    if (quadraticGridLaw != nullptr && corvanePlateLaw != nullptr)
        return solve (x, *quadraticGridLaw, *corvanePlateLaw);
    return solve (x, model.gridCurrentModel, model.plateCurrentModel);
}

void HDFullyBypassedCathodeTriodeStage::process (const double* in, double* out, int count, NewtonStatistics* statistics)
{
    if (quadraticGridLaw != nullptr && corvanePlateLaw != nullptr)
        solveBlock (in, out, count, statistics, *quadraticGridLaw, *corvanePlateLaw);
    else
        solveBlock (in, out, count, statistics, model.gridCurrentModel, model.plateCurrentModel);
}

template <typename GridLaw, typename PlateLaw>
void HDFullyBypassedCathodeTriodeStage::solveBlock (const double* in, double* out, int count,
                                                    NewtonStatistics* statistics, const GridLaw& grid,
                                                    const PlateLaw& plate)
{
    for (int i = 0; i < count; ++i)
    {
        out[i] = solve (in[i], grid, plate);
        // Has to follow the solve, which sets lastIterations.
        if (statistics != nullptr)
            statistics->add (lastIterations, newtonSteps);
    }
}

template <typename GridLaw, typename PlateLaw>
double HDFullyBypassedCathodeTriodeStage::solve (double x, const GridLaw& grid, const PlateLaw& plate)
{
    // Locals, so that the law calls (which could alias any double) do not force reloads of the members.
    const double gGP = this->gGP, gK = this->gK, gC = this->gC;
    const double inverseJ23 = this->inverseJ23, outputCoupling = this->outputCoupling;
    const double inverseGridResistance = this->inverseGridResistance;
    const double inversePlateResistance = this->inversePlateResistance;
    const double inverseCathodeResistance = this->inverseCathodeResistance;
    const double inverseLoadResistance = this->inverseLoadResistance;
    const double supplyVoltage = this->supplyVoltage;
    const double gridPlateHistory = this->gridPlateHistory, couplingHistory = this->couplingHistory;
    const double cathodeHistory = this->cathodeHistory;
    const Nodes last = this->last;

    // Linear prediction from the last two samples.
    double vg = 2.0 * last.vg - beforeLast.vg;
    // Plate voltages of 200 and then 198 start the iteration at 196.
    double vp = 2.0 * last.vp - beforeLast.vp;
    double vk = 2.0 * last.vk - beforeLast.vk;
    double vo = 2.0 * last.vo - beforeLast.vo;

    const double lastGP = last.vg - last.vp;
    const double lastC = last.vp - last.vo;

    // With the output node eliminated (see updateCompanionConductances), each step is a 3 x 3 system in
    // (vg, vp, vk) solved in closed form (adjugate over determinant, one division).

    int step = 0;
    while (step < newtonSteps)
    {
        // Counted before the work, so a solve that converges in its first pass reports 1.
        ++step;
        double ig, dIgdVg, dIgdVk, dIgdVp, ip, dIpdVg, dIpdVk, dIpdVp;
        grid.calculateGridCurrentAndDerivatives (vg, vk, vp, ig, dIgdVg, dIgdVk, dIgdVp);
        plate.calculatePlateCurrentAndDerivatives (vg, vk, vp, ip, dIpdVg, dIpdVk, dIpdVp);

        // Trapezoidal rule: new current = 2 fs C times the voltage change, minus the previous
        // current. With a conductance of 2.112e-3, a change of 0.1 V and a previous current of
        // 1e-4 A the result is 1.112e-4 A.
        const double iGP = gGP * ((vg - vp) - lastGP) - gridPlateHistory; // grid to plate
        const double iC = gC * ((vp - vo) - lastC) - couplingHistory;     // plate to output
        const double iK = gK * (vk - last.vk) - cathodeHistory;           // cathode to ground

        // Residuals of the grid, plate, output and cathode nodes.
        const double f0 = (x - vg) * inverseGridResistance - ig - iGP;
        // Currents into a node count as positive: iGP leaves the grid node and enters here, while
        // ip leaves here and enters the cathode node.
        const double f1 = (supplyVoltage - vp) * inversePlateResistance - ip + iGP - iC;
        const double f2 = iC - vo * inverseLoadResistance;
        const double f3 = ip + ig - vk * inverseCathodeResistance - iK;

        // Jacobian rows of the grid, plate (output node eliminated) and cathode equations.
        const double a00 = -inverseGridResistance - dIgdVg - gGP, a01 = -dIgdVp + gGP, a02 = -dIgdVk;
        // Eliminating the output node adds the last term of a11 and the f2 term of b1; the two
        // must change together. The gC terms combine to minus the series conductance of coupling
        // capacitor and load, about -1e-6 S for 22 nF, 48 kHz and 1M.
        const double a10 = -dIpdVg + gGP, a11 = -inversePlateResistance - dIpdVp - gGP - gC - gC * outputCoupling,
                     a12 = -dIpdVk;
        const double a20 = dIpdVg + dIgdVg, a21 = dIpdVp + dIgdVp, a22 = dIpdVk + dIgdVk - inverseCathodeResistance - gK;
        const double b0 = f0, b1 = f1 - outputCoupling * f2, b2 = f3;

        // Cofactors of the first row, used both for the determinant and as the first column of the
        // adjugate.
        const double c00 = a11 * a22 - a12 * a21, c10 = a12 * a20 - a10 * a22, c20 = a10 * a21 - a11 * a20;
        const double determinant = a00 * c00 + a01 * c10 + a02 * c20;
        // Catches NaN and infinity as well as a singular matrix, before the division. The voltages
        // keep the values of the previous pass.
        if (!(std::isfinite (determinant) && determinant != 0.0))
            break;
        const double inverse = 1.0 / determinant;
        const double dvg = (c00 * b0 + (a02 * a21 - a01 * a22) * b1 + (a01 * a12 - a02 * a11) * b2) * inverse;
        const double dvp = (c10 * b0 + (a00 * a22 - a02 * a20) * b1 + (a02 * a10 - a00 * a12) * b2) * inverse;
        const double dvk = (c20 * b0 + (a01 * a20 - a00 * a21) * b1 + (a00 * a11 - a01 * a10) * b2) * inverse;
        // Back-substitution for the eliminated node, so it needs dvp first.
        const double dvo = (f2 - gC * dvp) * inverseJ23;

        // The corrections solve J d = F, hence the subtraction.
        vg -= dvg;
        vp -= dvp;
        vk -= dvk;
        vo -= dvo;
        // Tested after the update, so the accepted voltages include the last correction. A NaN
        // correction fails the comparison and cannot pass as converged.
        if (std::abs (dvg) <= newtonTolerance && std::abs (dvp) <= newtonTolerance &&
            std::abs (dvk) <= newtonTolerance && std::abs (dvo) <= newtonTolerance)
            break;
    }
    // A solve that uses up its steps reports newtonSteps and still goes on with its last iterate.
    lastIterations = step;

    // A solve that left the finite numbers (only conceivable on absurd inputs) keeps the previous sample.
    if (!(std::isfinite (vg) && std::isfinite (vp) && std::isfinite (vk) && std::isfinite (vo)))
    {
        vg = last.vg;
        vp = last.vp;
        vk = last.vk;
        vo = last.vo;
    }

    // Recomputed from the final voltages, because iGP, iK and iC date from before the last
    // correction. The names without this-> are the locals, which still hold the previous sample's
    // values.
    this->gridPlateHistory = gGP * ((vg - vp) - lastGP) - gridPlateHistory;
    this->cathodeHistory = gK * (vk - last.vk) - cathodeHistory;
    this->couplingHistory = gC * ((vp - vo) - lastC) - couplingHistory;
    beforeLast = last;
    this->last = {vg, vp, vk, vo};
    // Only the returned value is scaled; the stored vo stays the loaded node voltage that the next
    // solve needs.
    return outputScale * vo;
}

} // namespace CorvaneLib
