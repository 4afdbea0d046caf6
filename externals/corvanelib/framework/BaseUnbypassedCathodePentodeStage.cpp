/*
 * Computes the small-signal figures of a pentode stage and holds the curves its owner loads. The
 * constructor does neither, so initialize() must run before the impedances are read, and the
 * plate-voltage curve must be loaded before plateVoltageAt(), which dereferences it.
 */
#include <framework/BaseUnbypassedCathodePentodeStage.h>

namespace CorvaneLib
{

BaseUnbypassedCathodePentodeStage::BaseUnbypassedCathodePentodeStage (PentodeModel& m, const PentodeStageComponents& c,
                                                                      OutputNode node, double fs)
    : BasePentodeStage (m, c, fs)
    , outputNode (node)
{
}

void BaseUnbypassedCathodePentodeStage::initialize (bool)
{
    const double mu = model.plateCurrentModel.getParameters();
    const double rp = model.rp;
    const double Rp = components.plateResistance;
    const double Rk = components.cathodeResistance;
    // With mu = 99, Rp = rp = 100 kOhm and Rk = 1 kOhm this is 9.9 M / 300 k = 33. The input
    // capacitance below needs it first.
    gain = mu * Rp / ((mu + 1.0) * Rk + Rp + rp);
    inputCapacitance = (gain + 1.0) * (model.cgp + components.millerCapacitance) + model.cgk;
    inverseInputCapacitance = 1.0 / inputCapacitance;
    plateOutputImpedance = Rp * ((mu + 1.0) * Rk + rp) / ((mu + 1.0) * Rk + rp + Rp);
    const double d = (rp + Rp) / (mu + 1.0);
    cathodeOutputImpedance = Rk * d / (d + Rk);
    // Undoes the divider formed by output impedance and load: 66.7 kOhm into 1 MOhm gives a factor
    // of 1.0667.
    outputScale = outputNode == Cathode
                      ? (cathodeOutputImpedance + components.cathodeLoadResistance) / components.cathodeLoadResistance
                      : (plateOutputImpedance + components.loadResistance) / components.loadResistance;
}

void BaseUnbypassedCathodePentodeStage::initPlateVoltageInterpolator (const double* x, const double* y, int n,
                                                                  RegressionModel::Storage storage)
{
    // With Storage::reference the caller's arrays must outlive the curve.
    plateVoltageCurve = RegressionModel::shared (x, y, n, storage);
}

void BaseUnbypassedCathodePentodeStage::initGridCurrentInterpolator (const double* x, const double* y, int n,
                                                                  RegressionModel::Storage storage)
{
    gridCurrentCurve = RegressionModel::shared (x, y, n, storage);
    // Set after the curve is built, so a rejected table leaves both flag and curve unchanged.
    gridCurrentPresent = true;
}

void BaseUnbypassedCathodePentodeStage::initScreenCurrentInterpolator (const double* x, const double* y, int n,
                                                                  RegressionModel::Storage storage)
{
    screenCurrentCurve = RegressionModel::shared (x, y, n, storage);
}

} // namespace CorvaneLib
