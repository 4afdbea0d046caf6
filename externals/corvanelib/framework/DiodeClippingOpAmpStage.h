#pragma once

#include <framework/AntiparallelDiodesCurrentModel.h>

namespace CorvaneLib
{

/** Feedback node of a non-inverting op-amp clipper: a resistor, a capacitor and an antiparallel diode
    pair between output and inverting input, and an RC leg from the inverting input to ground. The op-amp
    holds its inverting input at the non-inverting voltage vb, which leaves one equation in the output
    voltage per sample; it is solved by Newton with the capacitor as its trapezoidal companion. */
class DiodeClippingOpAmpStage
{
public:
    static constexpr double newtonTolerance = 1e-6;
    static constexpr int newtonSteps = 100;
    /** Plain Newton steps before a slow solve bisects its bracket (see solveSymmetric). */
    static constexpr int plainNewtonSteps = 50;

    using Solver = int (DiodeClippingOpAmpStage::*) (double, double, double&) const;

    explicit DiodeClippingOpAmpStage (const AntiparallelDiodesCurrentModel& diodeModel);

    /** va: the far end of the input leg; vb: the non-inverting (so inverting) input voltage; vo: start value
        in, solution out (the last iterate when 100 steps do not meet the tolerance). Return the steps.
        Newton on the node equation; after plainNewtonSteps steps it bisects the bracket that the equation's
        monotonicity gives, so that a large input jump still converges in time. */
    int solveSymmetric (double va, double vb, double& vo) const;
    int solveAsymmetric (double va, double vb, double& vo) const;

    /** Runs the selected solver. */
    int solve (double va, double vb, double& vo) const { return (this->*solver) (va, vb, vo); }

    /** Symmetric clipping (one diode each way) or asymmetric (one against two). */
    void setSymmetric (bool symmetric);
    bool isSymmetric() const { return solver == &DiodeClippingOpAmpStage::solveSymmetric; }

    /** After a solved sample: the capacitor's companion history and the previous node voltages. */
    void updateCompanion (double vb, double vo);

    void setFeedbackConductance (double g) { feedbackConductance = g; }
    void setInputConductance (double g) { inputConductance = g; }
    void setFeedbackCapacitance (double c) { feedbackCapacitance = c; }
    void setSampleRate (double fs) { sampleRate = fs; }
    void resetMemory() { previousInputVoltage = previousOutputVoltage = historyCurrent = 0; }

    double getHistoryCurrent() const { return historyCurrent; }

private:
    template <bool symmetric>
    int solveWith (double va, double vb, double& vo) const;

    const AntiparallelDiodesCurrentModel& diodeModel;
    Solver solver;
    double feedbackConductance = 1e-5;
    double inputConductance = 1.0 / 4.7e3;
    double feedbackCapacitance = 51e-12;
    double sampleRate = 44100;
    double previousInputVoltage = 0, previousOutputVoltage = 0;
    double historyCurrent = 0;
};

} // namespace CorvaneLib
