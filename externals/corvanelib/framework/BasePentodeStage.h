#pragma once

#include <framework/DCBlocker.h>
#include <framework/PentodeModel.h>
#include <framework/PentodeStageComponents.h>

namespace CorvaneLib
{

/** Frame of a pentode stage: components with reciprocals, the idle and cutoff points solved by Newton
    iteration on (vg, vk, vs, vp), the load lines in plate voltage and a DC blocker.

    polarizeDC() is a plain function of the components, the model and its start point, so the build-time
    curve generators use it to sweep a tube's plate voltage over its grid voltage. */
class BasePentodeStage
{
public:
    static constexpr double newtonTolerance = 1e-6;
    static constexpr int newtonSteps = 100;

    BasePentodeStage (PentodeModel& model, const PentodeStageComponents& components, double sampleRate);
    virtual ~BasePentodeStage() = default;

    BasePentodeStage (const BasePentodeStage&) = delete;
    BasePentodeStage& operator= (const BasePentodeStage&) = delete;

    virtual void setSampleRate (double fs);
    /** Blocker memory := its reset values, then onMemoryReset(). */
    virtual void resetMemory();
    virtual double getOutputImpedance() const { return 0.0; }
    virtual double getInputCapacitance() const { return inputCapacitance; }

    /** DC solve for a constant grid-source voltage vin, starting from and writing into s.
        Returns the number of Newton steps. */
    int polarizeDC (double vin, PentodeStageStatus& s) const;

    /** DC operating points for a run of grid-source voltages (a curve table): each solve starts from the
        previous one, the first from the idle point. Writes n statuses. */
    void sweepDC (const double* vin, int n, PentodeStageStatus* out) const;

    /** Kirchhoff residuals (A): grid, screen, plate, cathode. */
    void dcResiduals (double vin, const PentodeStageStatus& s, double (&residual)[4]) const;

    const PentodeStageStatus& getIdleStatus() const { return idleStatus; }
    const PentodeStageStatus& getDCCutoffStatus() const { return dcCutoffStatus; }
    const PentodeStageStatus& getACCutoffStatus() const { return acCutoffStatus; }
    double getDCLoadLineSlope() const { return dcLoadLineSlope; }
    double getACLoadLineSlope() const { return acLoadLineSlope; }
    double getDCCutoffVp() const { return dcCutoffVp; }
    double getACCutoffVp() const { return acCutoffVp; }
    double getGain() const { return gain; }
    double getOutputScale() const { return outputScale; }
    const DCBlocker& getDCBlocker() const { return blocker; }
    const PentodeStageComponents& getComponents() const { return components; }
    const PentodeModel& getModel() const { return model; }

protected:
    virtual void onMemoryReset() {}

    int solve (double vin, PentodeStageStatus& s, bool acTerms) const;

    double sampleRate = 44100, samplePeriod = 1.0 / 44100;
    PentodeStageComponents components;
    PentodeStageComponents reciprocals;
    PentodeModel& model;
    double gain = 0;
    double inputCapacitance = 0, inverseInputCapacitance = 0;
    double outputScale = 1;
    PentodeStageStatus idleStatus, dcCutoffStatus, acCutoffStatus;
    double dcLoadLineSlope = 0, inverseDCLoadLineSlope = 0, dcCutoffVp = 0;
    double acLoadLineSlope = 0, inverseACLoadLineSlope = 0, acCutoffVp = 0;
    DCBlocker blocker;
};

} // namespace CorvaneLib
