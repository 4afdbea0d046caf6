#pragma once

#include <framework/CathodyneStageComponents.h>
#include <framework/DCBlocker.h>
#include <framework/RegressionModel.h>
#include <framework/TriodeModel.h>

#include <memory>

namespace CorvaneLib
{

/** The cathodyne phase splitter: one triode with equal loads on plate and cathode, the grid biased from
    the junction below the bias resistor. Solved at construction into a curve of the cathode voltage over
    the input voltage; it keeps the sample rate it was built with. */
class BaseCathodyneStage
{
public:
    enum OutputNode
    {
        Plate = 0,
        Cathode = 1,
        Junction = 2
    };

    static constexpr double newtonTolerance = 1e-6;
    static constexpr int newtonSteps = 100;
    static constexpr int maxSweepPoints = 200000;

    BaseCathodyneStage (TriodeModel& model, const CathodyneStageComponents& components, double sampleRate);
    virtual ~BaseCathodyneStage() = default;

    BaseCathodyneStage (const BaseCathodyneStage&) = delete;
    BaseCathodyneStage& operator= (const BaseCathodyneStage&) = delete;

    virtual const CathodyneStageStatus& getIdleStatus() const { return idleStatus; }

    /** Restores the DC blocker only. */
    virtual void resetMemory()
    {
        blocker.reset();
        onMemoryReset();
    }

    /** New rate: the rate, its reciprocal and the DC blocker's coefficient; the curve and the operating
        points stay. */
    virtual void setSampleRate (double fs)
    {
        sampleRate = fs;
        samplePeriod = 1.0 / fs;
        blocker.setSampleRate (fs);
    }

    double getSampleRate() const { return sampleRate; }

    /** Newton solves of the four nodes (grid, cathode, junction, plate) for a constant input; the AC form
        connects the three output loads to the idle voltages. Return the number of steps. */
    int polarizeDC (double vin, CathodyneStageStatus& s) const;
    int polarizeAC (double vin, CathodyneStageStatus& s) const;
    void dcResiduals (double vin, const CathodyneStageStatus& s, double (&residual)[4]) const;

    double getGain() const { return gain; }
    double getInputCapacitance() const { return inputCapacitance; }
    double getOutputImpedance() const { return outputImpedance; }
    double getPlateOutputImpedance() const { return plateOutputImpedance; }
    double getCathodeOutputImpedance() const { return cathodeOutputImpedance; }
    double getJunctionOutputImpedance() const { return junctionOutputImpedance; }
    double getOutputScale() const { return outputScale; }
    const CathodyneStageStatus& getACCutoffStatus() const { return acCutoffStatus; }
    const CathodyneStageStatus& getDCCutoffStatus() const { return dcCutoffStatus; }
    const DCBlocker& getDCBlocker() const { return blocker; }

protected:
    virtual void calculateGain();
    virtual void calculateInputCapacitance();
    virtual void calculateOutputImpedance();
    virtual void onMemoryReset() {}

    int polarize (double vin, CathodyneStageStatus& s, bool ac) const;

    TriodeModel& model;
    CathodyneStageComponents components;
    double sampleRate;
    double samplePeriod;
    double gain = 0, inputCapacitance = 0, inverseInputCapacitance = 0;
    double outputImpedance = 0, plateOutputImpedance = 0, cathodeOutputImpedance = 0, junctionOutputImpedance = 0;
    double outputScale = 1;
    CathodyneStageStatus idleStatus, dcCutoffStatus, acCutoffStatus;
    DCBlocker blocker;
};

} // namespace CorvaneLib
