#pragma once

#include <framework/BaseCoupledStages.h>

namespace CorvaneLib
{

/** Gain triode plus cathode follower solved as one circuit, because the follower's grid current loads
    the gain triode's plate. Unknowns of every solve: (vg1, vk1, vp1, vk2). */
class BaseCathodeFollowerCoupledStage : public BaseCoupledStages
{
public:
    static constexpr double newtonTolerance = 1e-6;
    static constexpr int idleSteps = 100;
    static constexpr int acSteps = 10000;
    static constexpr int loadLineSteps = 100;
    static constexpr int maxSweepPoints = 200000;

    BaseCathodeFollowerCoupledStage (TriodeModel& model, const CoupledStagesComponents& components, double sampleRate);

    /** AC solve (follower cathode load to its idle voltage) for a constant input. Returns the steps taken. */
    int polarizeAC (double vin, CoupledStagesStatus& s) const;

    /** Solve with the gain triode's grid-cathode voltage imposed; restores s and returns false on failure. */
    bool calculateVk2OnACLoadLine (double vgk, CoupledStagesStatus& s) const;

    /** Kirchhoff residuals (A) of the idle equations at s for input vin. */
    void dcResiduals (double vin, const CoupledStagesStatus& s, double (&residual)[4]) const;

protected:
    enum class Mode
    {
        Idle,
        AC,
        LoadLine
    };

    /** Newton on (vg1, vk1, vp1, vk2); returns true when the step tolerance was met, with the step count. */
    bool solve (Mode mode, double input, CoupledStagesStatus& s, int maxSteps, int& steps) const;

    /** Fills the derived currents and vg2, vp2 of a solved status. */
    void completeStatus (CoupledStagesStatus& s) const;

    void calculateInputCapacitance() override;
    void calculateOutputImpedance() override;

    /** Gain of the input triode, set by the concrete stage (its cathode is bypassed or not). */
    bool gainTriodeBypassed = false;
};

} // namespace CorvaneLib
