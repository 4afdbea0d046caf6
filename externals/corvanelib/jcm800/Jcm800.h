#pragma once

#include <framework/AudioProcessorLite.h>
#include <framework/NewtonStatistics.h>
#include <framework/CathodeFollowerUnbypassedCathodeInputStage.h>
#include <framework/FilterFactorizerWrapper.h>
#include <framework/FilterParameterChangeSmoother.h>
#include <framework/HDFullyBypassedCathodeTriodeStage.h>
#include <framework/ParametricPushPullPentodeCoupledStages.h>
#include <framework/UnbypassedCathodeTriodeStage.h>
#include <jcm800/Jcm800Interstage12.h>
#include <jcm800/Jcm800Interstage23.h>
#include <jcm800/Jcm800LinearizedPowerAmp.h>
#include <jcm800/Jcm800Tonestack.h>

#include <cstdint>
#include <memory>

namespace CorvaneLib
{

/** Per-sample circuit model of a two-input, three-knob lead amplifier.

    Mode 1 (high input): first triode (12AX7 half, solved per sample, 2.7 kΩ / 680 nF cathode) → gain
    pot network → second triode (unbypassed 10 kΩ cathode) → 22 nF / 470 kΩ ∥ 470 pF coupling → third
    triode into a cathode follower → tone stack → master volume and presence → push-pull power stage.
    Mode 0 (low input): the signal enters the gain pot network from a 5 kΩ source, skipping the first
    triode; from the second triode on both modes share every stage.

    Table rows: 0 "Status", 1 "Mode", 2 "Gain", 3 "Bass", 4 "Mids", 5 "Treble", 6 "Presence",
    7 "Volume", 8 "Bias Main", 9 "Bias Push", 10 "Bias Pull", 11 "Pentodes Type".

    The constructor builds every part, applies every row and settles the circuit (a run of silence at a
    quarter of the rate), so silence in gives silence out from the first sample. Parameter changes,
    rate changes, memory resets and processing allocate nothing; they must not overlap processing. */
class Jcm800 : public AudioProcessorLite<double>
{
public:
    enum Row
    {
        statusRow = 0,
        modeRow,
        gainRow,
        bassRow,
        midsRow,
        trebleRow,
        presenceRow,
        volumeRow,
        biasMainRow,
        biasPushRow,
        biasPullRow,
        pentodesTypeRow,
        numRows
    };

    static constexpr double outputGain = 5e-4;
    static constexpr double warmUpThreshold = 1e-9;
    /** Consecutive iterations with an output at or below the threshold that end the warm-up. */
    static constexpr int warmUpQuietIterations = 64;
    /** Far beyond what settling takes (a few tens of thousands of iterations); only stops a circuit
        that would never settle. */
    static constexpr std::int64_t maxWarmUpIterations = 4000000;
    /** Source impedance of the low input, which skips the first triode. */
    static constexpr double lowInputSourceImpedance = 5000.0;

    using GainNetwork = FilterParameterChangeSmoother<double, Jcm800Interstage12>;
    using TonestackCascade = FilterFactorizerWrapper<double, Jcm800Tonestack, 3>;
    using PowerAmpCascade = FilterFactorizerWrapper<double, Jcm800LinearizedPowerAmp, 4>;

    /** Iterations of the first triode's per-sample Newton solve since the last clear. */
    using NewtonStatistics = CorvaneLib::NewtonStatistics;

    explicit Jcm800 (float sampleRate);
    ~Jcm800() override;

    void onSampleRateChange (float rate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;

    int getMode() const { return mode; }
    std::int64_t getWarmUpIterations() const { return warmUpIterations; }
    const NewtonStatistics& getNewtonStatistics() const { return newtonStatistics; }
    void clearNewtonStatistics() { newtonStatistics = {}; }

    const HDFullyBypassedCathodeTriodeStage& getFirstStage() const { return *firstStage; }
    const UnbypassedCathodeTriodeStage& getSecondStage() const { return *secondStage; }
    const CathodeFollowerUnbypassedCathodeInputStage& getThirdStage() const { return *thirdStage; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const { return *powerStage; }
    const GainNetwork& getGainNetwork (int forMode) const { return forMode == 1 ? *highGainNetwork : *lowGainNetwork; }
    const Jcm800Interstage23& getInterstage() const { return *interstage; }
    const TonestackCascade& getTonestack() const { return *tonestack; }
    const PowerAmpCascade& getPowerAmp() const { return *powerAmp; }

protected:
    void onProcessMono (double* in, double* out, int count) override;

    /** Knob moves store their positions only; the networks they move recompute here, once each, before a
        block's first sample (a preset moving many knobs costs one recomputation per network). */
    void applyDeferredParameters();

private:
    void loadPentodeCurves();
    void warmUp();

    /** From the second triode to the power stage's output, shared by both modes. */
    double processSharedStages (double x)
    {
        x = secondStage->process (x);
        x = interstage->process (x);
        x = thirdStage->process (x);
        x = tonestack->process (x);
        x = powerAmp->process (x);
        return powerStage->process (x);
    }

    double processHighInput (double x)
    {
        x = firstStage->process (x);
        return processSharedStages (highGainNetwork->process (x));
    }

    double processLowInput (double x) { return processSharedStages (lowGainNetwork->process (x)); }

    /** Longest stretch run stage by stage (the scratch array's length). */
    static constexpr int chunkSize = 64;

    /** A stretch of x in place, each stage over the whole stretch before the next one (the same samples as
        the sample-by-sample chain above, which the warm-up uses to alternate the two inputs). */
    void processStretch (double* x, int count);

    int mode = 1;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> firstStage;
    std::unique_ptr<UnbypassedCathodeTriodeStage> secondStage;
    std::unique_ptr<CathodeFollowerUnbypassedCathodeInputStage> thirdStage;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;
    std::unique_ptr<GainNetwork> highGainNetwork;
    std::unique_ptr<GainNetwork> lowGainNetwork;
    std::unique_ptr<Jcm800Interstage23> interstage;
    std::unique_ptr<PowerAmpCascade> powerAmp;
    std::unique_ptr<TonestackCascade> tonestack;
    std::int64_t warmUpIterations = 0;
    NewtonStatistics newtonStatistics;
    double scratch[chunkSize] = {};
};

} // namespace CorvaneLib
