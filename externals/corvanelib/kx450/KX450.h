#pragma once

#include <framework/AudioProcessorLite.h>
#include <framework/DiodeClippingOpAmpStage.h>
#include <framework/FilterParameterChangeSmoother.h>
#include <kx450/KX450ToneLevelCircuit.h>

#include <memory>

namespace CorvaneLib
{

/** Per-sample circuit model of an op-amp overdrive pedal: an emitter-follower input buffer, a
    100 rad/s high-pass that removes the 4.5 V bias, a non-inverting op-amp with antiparallel diodes,
    51 pF and the drive resistance in its feedback path, the tone and level network and an
    emitter-follower output buffer. The output buffer's voltage is the output sample.

    Rows: 0 status, 1 drive, 2 tone, 3 level, 4 clipping symmetry (from 0.5 asymmetric), 5 gain-leg
    capacitor (from 0.5 94 nF, else 47 nF). The rows are unnamed. */
class KX450 : public AudioProcessorLite<double>
{
public:
    static constexpr int numRows = 6;

    /** Idle voltages of the circuit (both buffers' emitters sit about 0.64 V under the 4.5 V bias). */
    static constexpr double biasVoltage = 4.5;
    static constexpr double idleEmitterVoltage = 3.86075;

    /** Transistor law of both buffers: emitter current Is (exp((Vb - Ve) / VT) - 1). */
    static constexpr double transistorSaturationCurrent = 6.7e-15;
    static constexpr double inverseThermalVoltage = 38.7596899;

    static constexpr double newtonTolerance = 1e-6;
    static constexpr int newtonSteps = 100;

    explicit KX450 (float sampleRate);
    ~KX450() override;

    void onSampleRateChange (float rate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;

    /** The drive pot's feedback resistance: 51 kΩ + 1 MΩ on the audio taper, not limited. */
    static double feedbackResistanceFor (float drive);

    double getFeedbackResistance() const { return feedbackResistance; }
    double getGainLegCapacitance() const { return gainLegCapacitance; }
    bool isClippingSymmetric() const { return clipper.isSymmetric(); }
    const KX450ToneLevelCircuit& getToneLevelCircuit() const { return toneLevel->getFilter(); }

    /** Newton steps of the last sample's three solves (input buffer, clipper, output buffer). */
    struct SolveCounts
    {
        int inputBuffer = 0, clipper = 0, outputBuffer = 0;
    };
    const SolveCounts& getLastSolveCounts() const { return lastSolveCounts; }

    /** The input buffer's emitter voltage: the idle operating point after construction or a reset. */
    double getInputEmitterVoltage() const { return inputBuffer.emitter; }

protected:
    void onProcessMono (double* in, double* out, int n) override;

private:
    /** Transistor emitter current for base-emitter voltage vbe, with its derivative by vbe. */
    static double emitterCurrent (double vbe, double& derivative);
    /** The junction voltage a Newton step may move to (see the definition). */
    static double limitedJunctionStep (double vbeOld, double vbeNew);

    double processSample (double x);
    double runInputBuffer (double x);
    double runClipper (double y);
    double runOutputBuffer (double vb);

    void updateRateConstants();
    void updateClipperConductances();
    /** Both emitter followers' exact rest point (base at the bias, no capacitor current), solved to the
        last bit: the rounded idleEmitterVoltage would leave a microvolt step for the gain stage to
        amplify after every reset. */
    static double settledEmitterVoltage();
    void restoreInputBuffer();
    void restoreOutputBuffer();
    void clearClipper();

    // Input buffer: 27 nF into node P, 1 kΩ to the base, 510 kΩ to the bias; emitter to ground through
    // 10 kΩ and through 1 µF to the output node, which has 10 kΩ to the bias.
    static constexpr double inputCapacitor = 2.7e-8;
    static constexpr double inputSeriesConductance = 1.0 / 1000.0;
    static constexpr double biasConductance = 1.0 / 510000.0;
    static constexpr double inputEmitterConductance = 1.0 / 10000.0;
    static constexpr double inputCouplingCapacitor = 1e-6;
    static constexpr double inputOutputConductance = 1.0 / 10000.0;

    // Clipper: 4.7 kΩ gain leg with its 47 or 94 nF capacitor; 51 pF across the feedback.
    static constexpr double gainLegResistor = 4700.0;
    static constexpr double feedbackCapacitor = 5.1e-11;

    // Output buffer: emitter to ground through 10 kΩ, 10 µF coupling into 100 Ω and the 10 kΩ load.
    static constexpr double outputCouplingCapacitor = 1e-5;
    static constexpr double outputEmitterConductance = 1.0 / 10000.0;
    static constexpr double seriesOutputConductance = 1.0 / 100.0;
    static constexpr double loadConductance = 1.0 / 10000.0;

    static constexpr double highPassCornerRadians = 100.0;

    /** A buffer's base-emitter voltage at the last two samples (the rest point's after a reset): the
        Newton solve starts from their linear extrapolation, which at these rates lies within a few
        microvolts of the root, so most solves converge in one or two steps. */
    struct JunctionHistory
    {
        double previous = 0, secondPrevious = 0;

        void restore (double rest) { previous = secondPrevious = rest; }
        double guess() const { return 2.0 * previous - secondPrevious; }
        void push (double vbe)
        {
            secondPrevious = previous;
            previous = vbe;
        }
    };

    struct InputBufferState
    {
        double node = biasVoltage;          // between the input capacitor and the 1 kΩ
        double emitter = idleEmitterVoltage;
        double previousInput = 0;
        double output = biasVoltage;        // after the coupling capacitor
        double inputCapacitorCurrent = 0;   // trapezoidal companions
        double couplingCapacitorCurrent = 0;
        JunctionHistory junction;
    } inputBuffer;

    struct HighPassState
    {
        double previousInput = biasVoltage;
        double previousOutput = 0;
    } highPass;

    struct ClipperState
    {
        double gainLegVoltage = 0;
        double gainLegCurrent = 0;
        double previousOutput = 0;
        double secondPreviousOutput = 0;
        double thirdPreviousOutput = 0;
    } clipperState;

    struct OutputBufferState
    {
        double capacitorVoltage = idleEmitterVoltage;
        double output = 0;
        double capacitorCurrent = 0;
        JunctionHistory junction;
    } outputBuffer;

    DiodeClippingOpAmpStage clipper;
    std::unique_ptr<FilterParameterChangeSmoother<double, KX450ToneLevelCircuit>> toneLevel;

    double feedbackResistance = 51000.0;
    double gainLegCapacitance = 4.7e-8;

    // Per-rate constants.
    double inputCapacitorK = 0, inputCouplingK = 0, gainLegK = 0, outputCouplingK = 0;
    double highPassCoefficient = 0;

    SolveCounts lastSolveCounts;
};

} // namespace CorvaneLib
