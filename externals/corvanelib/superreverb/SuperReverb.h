#pragma once

#include <framework/AudioProcessorLite.h>
#include <framework/NewtonStatistics.h>
#include <framework/FilterFactorizerWrapper.h>
#include <framework/HDFullyBypassedCathodeTriodeStage.h>
#include <framework/ParametricIIRFilter.h>
#include <framework/ParametricPushPullPentodeCoupledStages.h>
#include <superreverb/PowerStageCurves.h>
#include <superreverb/SuperReverbLinearizedPowerAmpWithPresence.h>
#include <superreverb/SuperReverbTonestackNormal.h>

#include <memory>

namespace CorvaneLib
{

/** The Super Reverb's normal channel, sample by sample: first 12AX7 stage (solved per sample) ->
    tone stack with channel volume and bright switch (a factorised cascade) -> second 12AX7 stage
    (solved per sample) -> power amplifier network with master volume and presence (a factorised
    cascade) -> push-pull pair of 6L6GC (or EL34/KT88) read from curves. Output scaled by 5e-4.

    Rows: 0 "Status", 1 "Bright" (stored only: the normal channel has no bright switch on its panel),
    2 "Gain" (channel volume), 3 unnamed (the bright switch inside the tone stack), 4 "Bass", 5 "Mids",
    6 "Treble", 7 "Presence", 8 "Volume", 9 "Bias Main", 10 "Bias Push", 11 "Bias Pull",
    12 "Pentodes Type".

    Construction builds everything, applies every row once and warms the circuit up at a quarter of
    the rate until the output has settled. Rate changes, memory resets, parameter changes and
    processing allocate nothing; parameter changes must not overlap processing. */
class SuperReverb : public AudioProcessorLite<double>
{
public:
    static constexpr int numRows = 13;
    static constexpr double outputGain = 5e-4;
    /** The warm-up stops at the latest after this many seconds of simulated time. */
    static constexpr double maxWarmUpSeconds = 30.0;
    /** Samples per stretch in which the second triode stage runs beside the first stage's next stretch. */
    static constexpr int interleaveStretch = 16;

    using TonestackFilter = ParametricIIRFilter<double, 6, 5, TDFII, Bilinear>;
    using PowerAmpFilter = ParametricIIRFilter<double, 4, 2, TDFII, Bilinear>;
    using TonestackCascade = FilterFactorizerWrapper<double, TonestackFilter, 6>;
    using PowerAmpCascade = FilterFactorizerWrapper<double, PowerAmpFilter, 4>;

    /** Newton work of the two triode stages since the last clear (for benchmarks and diagnostics). */
    using NewtonStatistics = CorvaneLib::NewtonStatistics;

    /** Builds the model with the generated power-stage curves. */
    explicit SuperReverb (float sampleRate);

    /** Builds the model with the given power-stage curves (nullptr: none, the power stage is silent). */
    SuperReverb (float sampleRate, const PowerStageCurves* curves);

    ~SuperReverb() override;

    /** The push and pull tubes' surroundings (465 V plate, 460 V screen, 2.2 k plate load, fixed bias). */
    static PushPullPentodeCoupledStagesComponents powerStageComponents();

    void onSampleRateChange (float rate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;

    const HDFullyBypassedCathodeTriodeStage& getFirstStage() const { return firstStage; }
    const HDFullyBypassedCathodeTriodeStage& getSecondStage() const { return secondStage; }
    const SuperReverbTonestackNormal& getTonestack() const { return *tonestackFilter; }
    const SuperReverbLinearizedPowerAmpWithPresence& getPowerAmp() const { return *powerAmpFilter; }
    const TonestackCascade& getTonestackCascade() const { return *tonestack; }
    const PowerAmpCascade& getPowerAmpCascade() const { return *powerAmp; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const { return powerStage; }
    bool hasPowerStageCurves() const { return powerStage.hasCurves (powerStage.getType()); }

    /** Samples the warm-up ran at a quarter of the construction rate. */
    long long getWarmUpSamples() const { return warmUpSamples; }

    /** How many times the tone stack or the power amplifier network was recomputed for knob changes: the
        rows only store their knob positions, and each network whose knobs moved recomputes once before
        the next block however many of them moved (a preset change moves them all at once). */
    long getNetworkRecomputations() const { return networkRecomputations; }

    const NewtonStatistics& getNewtonStatistics() const { return statistics; }
    void clearNewtonStatistics() { statistics = {}; }

protected:
    void onProcessMono (double* in, double* out, int count) override;

private:
    /** Recomputes each network whose knobs moved since the last block, once. */
    void recomputeMovedNetworks();
    void loadCurves (const PowerStageCurves& curves);
    void settlePowerStage();
    void warmUp();

    // Filters, owned by their cascades; the raw pointers are views.
    SuperReverbTonestackNormal* tonestackFilter = nullptr;
    SuperReverbLinearizedPowerAmpWithPresence* powerAmpFilter = nullptr;
    std::unique_ptr<TonestackCascade> tonestack;
    std::unique_ptr<PowerAmpCascade> powerAmp;
    HDFullyBypassedCathodeTriodeStage firstStage;
    HDFullyBypassedCathodeTriodeStage secondStage;
    ParametricPushPullPentodeCoupledStages powerStage;
    long networkRecomputations = 0;
    long long warmUpSamples = 0;
    NewtonStatistics statistics;
};

} // namespace CorvaneLib
