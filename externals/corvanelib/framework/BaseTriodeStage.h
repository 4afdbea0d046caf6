#pragma once

#include <framework/DCBlocker.h>
#include <framework/TriodeModel.h>
#include <framework/TriodeStageComponents.h>
#include <framework/TriodeStageStatus.h>

namespace CorvaneLib
{

/** Frame of the single-triode stages: the components with their reciprocals, the DC operating point
    and the cutoff points solved by Newton iteration, the DC and AC load lines, the small-signal
    estimates and the 10 Hz DC blocker at the output.

    Voltages are volts to ground; the input of a stage is the voltage of the source that drives the grid
    through `gridResistance`. */
class BaseTriodeStage
{
public:
    static constexpr double newtonTolerance = 1e-6;
    static constexpr int newtonSteps = 100;

    BaseTriodeStage (TriodeModel& model, const TriodeStageComponents& components, double sampleRate);
    virtual ~BaseTriodeStage() = default;

    BaseTriodeStage (const BaseTriodeStage&) = delete;
    BaseTriodeStage& operator= (const BaseTriodeStage&) = delete;

    /** Stores fs and 1/fs and recomputes the DC blocker; the curves do not depend on the rate. */
    virtual void setSampleRate (double fs);
    virtual double getOutputImpedance() const { return outputImpedance; }
    virtual double getInputCapacitance() const { return inputCapacitance; }
    virtual TriodeStageStatus& getStatus() { return status; }
    virtual const TriodeStageStatus& getStatus() const { return status; }
    virtual const TriodeStageStatus& getIdleStatus() const { return idleStatus; }

    /** Back to the idle point: status := idle, blocker memory := its reset values, then onMemoryReset(). */
    virtual void resetMemory();

    /** Solves grid, plate and cathode nodes for a constant input with the capacitors open.
        Starts from and writes into s. Returns the number of Newton steps taken. */
    int polarizeDC (double vin, TriodeStageStatus& s) const;

    /** The same with the capacitors as voltage sources at their idle voltages (plate load and
        cathode load connected). */
    int polarizeAC (double vin, TriodeStageStatus& s) const;

    /** Kirchhoff residuals (A) of the DC equations at s for input vin: grid, plate, cathode. */
    void dcResiduals (double vin, const TriodeStageStatus& s, double (&residual)[3]) const;
    /** The same for the AC equations. */
    void acResiduals (double vin, const TriodeStageStatus& s, double (&residual)[3]) const;

    double getGain() const { return gain; }
    double getOutputScale() const { return outputScale; }
    double getSampleRate() const { return sampleRate; }
    const TriodeStageStatus& getDCCutoffStatus() const { return dcCutoffStatus; }
    const TriodeStageStatus& getACCutoffStatus() const { return acCutoffStatus; }
    double getACLoadLineSlope() const { return acLoadLineSlope; }
    double getACCutoffVpk() const { return acCutoffVpk; }
    double getDCLoadLineSlope() const { return dcLoadLineSlope; }
    double getDCCutoffVpk() const { return dcCutoffVpk; }
    const DCBlocker& getDCBlocker() const { return blocker; }
    const TriodeStageComponents& getComponents() const { return components; }

protected:
    virtual void calculateGain() = 0;
    virtual void calculateInputCapacitance() = 0;
    virtual void calculateOutputImpedance() = 0;
    virtual void onMemoryReset() {}

    /** Newton solve of the AC system; `acTerms` false gives the DC system. */
    int polarize (double vin, TriodeStageStatus& s, bool acTerms) const;

    TriodeModel& model;
    TriodeStageComponents components;
    struct Reciprocals
    {
        double supplyVoltage, gridResistance, plateResistance, cathodeResistance, loadResistance, cathodeLoadResistance,
            millerCapacitance, reserved1, reserved2;
    } reciprocals;

    double sampleRate = 44100;
    double samplePeriod = 1.0 / 44100;
    double gain = 0;
    double inputCapacitance = 0;
    double inverseInputCapacitance = 0;
    double outputImpedance = 0;
    double outputScale = 1;

    TriodeStageStatus idleStatus, dcCutoffStatus, acCutoffStatus, status, workingLow, workingHigh;

    double dcLoadLineSlope = 0, inverseDCLoadLineSlope = 0, dcCutoffVpk = 0;
    double acLoadLineSlope = 0, inverseACLoadLineSlope = 0, acCutoffVpk = 0;

    DCBlocker blocker;
};

} // namespace CorvaneLib
