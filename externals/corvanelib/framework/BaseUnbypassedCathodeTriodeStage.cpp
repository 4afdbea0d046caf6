/*
 * Reduces a triode stage to one table of plate voltage over input voltage, plus the scale and
 * blocker that process() applies to it. A derived class must call calculateGain() before
 * calculateInputCapacitance(), which reads the gain, and buildOutputCurve() before process(),
 * which dereferences the curve.
 */
#include <framework/BaseUnbypassedCathodeTriodeStage.h>

#include <cmath>

namespace CorvaneLib
{

BaseUnbypassedCathodeTriodeStage::BaseUnbypassedCathodeTriodeStage (TriodeModel& m, const TriodeStageComponents& c,
                                                                    OutputNode, double fs)
    : BaseTriodeStage (m, c, fs)
    , outputNode (Plate) // the stage always takes its output at the plate
{
}

void BaseUnbypassedCathodeTriodeStage::calculateGain()
{
    // A = mu Rp / ((mu+1) Rk + Rp + rp)
    const double mu = model.plateCurrentModel.getMu();
    const double rp = model.components.rp;
    const double Rp = components.plateResistance;
    // With mu = 100, Rk = 1 kOhm, Rp = 100 kOhm and rp = 49 kOhm this is 10 M / 250 k = 40.
    gain = mu * Rp / ((mu + 1.0) * components.cathodeResistance + Rp + rp);
}

void BaseUnbypassedCathodeTriodeStage::calculateInputCapacitance()
{
    inputCapacitance = model.components.cgk + (gain + 1.0) * (model.components.cgp + components.millerCapacitance);
    inverseInputCapacitance = 1.0 / inputCapacitance;
}

void BaseUnbypassedCathodeTriodeStage::calculateOutputImpedance()
{
    const double mu = model.plateCurrentModel.getMu();
    const double rp = model.components.rp;
    const double Rp = components.plateResistance;
    const double Rk = components.cathodeResistance;
    const double m = (mu + 1.0) * Rk + rp;
    plateOutputImpedance = Rp * m / (m + Rp);
    const double d = (rp + Rp) / (mu + 1.0);
    cathodeOutputImpedance = Rk * d / (d + Rk);
    outputImpedance = plateOutputImpedance;
    // Makes up for the loss between plate impedance and load: 60 kOhm into 1 MOhm gives 1.06.
    outputScale = (plateOutputImpedance + components.loadResistance) / components.loadResistance;
}

void BaseUnbypassedCathodeTriodeStage::buildOutputCurve()
{
    const double B = components.supplyVoltage;
    workingLow = idleStatus;
    workingHigh = idleStatus;

    auto sweep = [&] (TriodeStageStatus& working, double direction)
    {
        double x = 0;
        if (!(B >= 0 && B >= working.vp))
            return x;
        // NAN equals nothing, so the first point can never be taken for a plateau.
        double previous = NAN;
        for (int point = 0; point < maxSweepPoints; ++point)
        {
            polarizeAC (x, working);
            const double out = working.vp;
            // An exactly repeated output means the curve has gone flat, which ends the sweep in
            // this direction.
            if (out == previous)
                return x;
            previous = out;
            x += 0.1 * direction;
            // Written as a negated condition so that a NaN plate voltage also ends the sweep, as
            // does an input or plate above the supply.
            if (!(!std::isnan (out) && B >= x && B >= working.vp))
                return x;
        }
        return x;
    };

    const double xLow = sweep (workingLow, -1.0);
    const double xHigh = sweep (workingHigh, 1.0);

    // Rounded because x accumulates inexact 0.1 steps: -5 V to 20 V gives 250 steps and 251
    // points.
    const int n = static_cast<int> (std::nearbyint (std::abs (xHigh - xLow) / 0.1)) + 1;
    auto xs = RegressionModel::allocateTable (n);
    auto ys = RegressionModel::allocateTable (n);
    // Starts from the low sweep's last solution, close to the first table point; each solve then
    // starts from its neighbour.
    TriodeStageStatus s = workingLow;
    double x = xLow;
    for (int i = 0; i < n; ++i)
    {
        polarizeAC (x, s);
        xs.get()[i] = x;
        ys.get()[i] = s.vp;
        x += 0.1;
    }
    outputCurve = std::make_unique<RegressionModel> (xs, ys, n);
    blocker.setState (idleStatus.vp, 0.0);
}

} // namespace CorvaneLib
