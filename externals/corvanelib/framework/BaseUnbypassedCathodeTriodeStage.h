#pragma once

#include <framework/BaseTriodeStage.h>
#include <framework/RegressionModel.h>

#include <memory>

namespace CorvaneLib
{

/** A triode stage with an unbypassed cathode resistor: no capacitor inside the nonlinearity, so the whole
    stage is one precomputed curve of plate voltage over input voltage. */
class BaseUnbypassedCathodeTriodeStage : public BaseTriodeStage
{
public:
    enum OutputNode
    {
        Plate = 0,
        Cathode = 1
    };

    /** Points of one sweep direction at most: never reached by a circuit, it only stops a sweep whose
        output would keep moving forever. */
    static constexpr int maxSweepPoints = 200000;

    BaseUnbypassedCathodeTriodeStage (TriodeModel& model, const TriodeStageComponents& components, OutputNode node,
                                      double sampleRate);

    /** The impedance seen at the plate (the node this stage always outputs). */
    double getOutputImpedance() const override
    {
        return outputNode == Cathode ? cathodeOutputImpedance : plateOutputImpedance;
    }

    double getPlateOutputImpedance() const { return plateOutputImpedance; }
    double getCathodeOutputImpedance() const { return cathodeOutputImpedance; }
    const RegressionModel& getOutputCurve() const { return *outputCurve; }

    double process (double vin) { return blocker.process (outputCurve->evaluate (vin)) * outputScale; }

    /** A block, sample for sample the same as process() (in and out may be the same array). */
    void process (const double* in, double* out, int count)
    {
        const RegressionModel& curve = *outputCurve;
        blocker.processBlock ([&curve] (double v) { return curve.evaluate (v); }, in, out, count, outputScale);
    }

protected:
    void calculateGain() override;
    void calculateInputCapacitance() override;
    void calculateOutputImpedance() override;

    /** Sweeps the input in 0.1 V steps with the AC solve and builds the plate-voltage curve. */
    void buildOutputCurve();

    std::unique_ptr<RegressionModel> outputCurve;
    OutputNode outputNode = Plate;
    double plateOutputImpedance = 0;
    double cathodeOutputImpedance = 0;
};

} // namespace CorvaneLib
