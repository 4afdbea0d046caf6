#pragma once

#include <framework/CoupledStagesComponents.h>
#include <framework/DCBlocker.h>
#include <framework/TriodeModel.h>

namespace CorvaneLib
{

/** Frame of a gain triode direct-coupled into a cathode follower: the paired components, the idle point,
    the small-signal estimates of both triodes and the DC blocker at the follower's output. */
class BaseCoupledStages
{
public:
    BaseCoupledStages (TriodeModel& model, const CoupledStagesComponents& components, double sampleRate);
    virtual ~BaseCoupledStages() = default;

    BaseCoupledStages (const BaseCoupledStages&) = delete;
    BaseCoupledStages& operator= (const BaseCoupledStages&) = delete;

    virtual CoupledStagesStatus& getStatus() { return status; }
    virtual const CoupledStagesStatus& getStatus() const { return status; }
    virtual const CoupledStagesStatus& getIdleStatus() const { return idleStatus; }

    /** Blocker memory := its reset values; status := idle (or the settled state kept by
        keepCurrentStateAsSettled); then onMemoryReset(). */
    virtual void resetMemory()
    {
        blocker.reset();
        status = keepsSettledStatus ? settledStatus : idleStatus;
        onMemoryReset();
    }

    /** The present node voltages and blocker memory become what a reset returns to: for an owner that
        settles the stage inside its whole circuit, whose operating point the stage's own idle solve (the
        stage alone) misses by a little, so a reset starts exactly at rest. */
    void keepCurrentStateAsSettled()
    {
        blocker.keepCurrentStateAsDefault();
        settledStatus = status;
        keepsSettledStatus = true;
    }

    /** New rate: the rate, its reciprocal and the DC blocker's coefficient; curves and operating points stay. */
    virtual void setSampleRate (double fs)
    {
        sampleRate = fs;
        samplePeriod = 1.0 / fs;
        blocker.setSampleRate (fs);
    }

    double getSampleRate() const { return sampleRate; }

    /** The blocker's reset values := its present memory (kept after a warm-up). */
    virtual void setCurrentStateAsDefault() { blocker.keepCurrentStateAsDefault(); }

    double getGain (int triode) const { return gain[triode]; }
    double getInputCapacitance (int triode) const { return inputCapacitance[triode]; }
    double getOutputImpedance (int triode) const { return outputImpedance[triode]; }
    /** The follower's output impedance, the stage's source impedance for the next network. */
    double getOutputImpedance() const { return outputImpedance[1]; }
    double getOutputScale() const { return outputScale; }
    const DCBlocker& getDCBlocker() const { return blocker; }
    const CoupledStagesComponents& getComponents() const { return components; }

protected:
    virtual void calculateGain() = 0;
    virtual void calculateInputCapacitance() = 0;
    virtual void calculateOutputImpedance() = 0;
    virtual void onMemoryReset() {}

    TriodeModel& model;
    double sampleRate, samplePeriod;
    CoupledStagesComponents components;
    double gain[2] = {};
    double inputCapacitance[2] = {}, inverseInputCapacitance[2] = {};
    double outputImpedance[2] = {};
    double outputScale = 1;
    CoupledStagesStatus idleStatus, workingLow, workingHigh, status;
    CoupledStagesStatus settledStatus;
    bool keepsSettledStatus = false;
    DCBlocker blocker;
};

} // namespace CorvaneLib
