#pragma once

#include <framework/BasePentodeStage.h>
#include <framework/RegressionModel.h>

#include <memory>

namespace CorvaneLib
{

/** A pentode stage run on curves that its owner loads: plate voltage, grid current and screen current
    over the grid voltage. Only the plate-voltage curve is evaluated. */
class BaseUnbypassedCathodePentodeStage : public BasePentodeStage
{
public:
    enum OutputNode
    {
        Plate = 0,
        Cathode = 1
    };

    BaseUnbypassedCathodePentodeStage (PentodeModel& model, const PentodeStageComponents& components, OutputNode node,
                                       double sampleRate);

    /** Small-signal gain, Miller input capacitance, plate and cathode output impedances, output scale.
        The flag is accepted for compatibility and not read. */
    void initialize (bool = false);

    double getOutputImpedance() const override
    {
        return outputNode == Cathode ? cathodeOutputImpedance : plateOutputImpedance;
    }
    double getPlateOutputImpedance() const { return plateOutputImpedance; }
    double getCathodeOutputImpedance() const { return cathodeOutputImpedance; }

    /** Build a curve from the caller's n points: a copy of them, or (Storage::reference, for the tables
        compiled into the program) read in place. Throw std::invalid_argument for tables the curve
        cannot fit (fewer than 2 points, abscissae not increasing, non-finite values). */
    void initPlateVoltageInterpolator (const double* x, const double* y, int n,
                                       RegressionModel::Storage storage = RegressionModel::Storage::copy);
    void initGridCurrentInterpolator (const double* x, const double* y, int n,
                                      RegressionModel::Storage storage = RegressionModel::Storage::copy);
    void initScreenCurrentInterpolator (const double* x, const double* y, int n,
                                        RegressionModel::Storage storage = RegressionModel::Storage::copy);

    bool hasPlateVoltageCurve() const { return plateVoltageCurve != nullptr; }
    bool hasGridCurrentCurve() const { return gridCurrentPresent; }
    bool hasScreenCurrentCurve() const { return screenCurrentCurve != nullptr; }

    /** Plate voltage at a grid voltage; requires the plate-voltage curve. */
    double plateVoltageAt (double gridVoltage) const { return plateVoltageCurve->evaluate (gridVoltage); }

    const RegressionModel* getPlateVoltageCurve() const { return plateVoltageCurve.get(); }
    const RegressionModel* getGridCurrentCurve() const { return gridCurrentCurve.get(); }
    const RegressionModel* getScreenCurrentCurve() const { return screenCurrentCurve.get(); }

protected:
    std::shared_ptr<const RegressionModel> plateVoltageCurve; // shared with every stage built from the same tables
    std::shared_ptr<const RegressionModel> gridCurrentCurve;
    std::shared_ptr<const RegressionModel> screenCurrentCurve;
    bool gridCurrentPresent = false;
    OutputNode outputNode = Plate;
    double plateOutputImpedance = 0;
    double cathodeOutputImpedance = 0;
};

} // namespace CorvaneLib
