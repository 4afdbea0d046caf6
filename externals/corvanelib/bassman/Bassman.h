#pragma once

#include <bassman/BassmanInterstage12Bright.h>
#include <bassman/BassmanInterstage12Normal.h>
#include <bassman/BassmanLinearizedPowerAmp.h>
#include <bassman/BassmanTonestack.h>

#include <framework/AudioProcessorLite.h>
#include <framework/CathodeFollowerUnbypassedCathodeInputStage.h>
#include <framework/FilterFactorizerWrapper.h>
#include <framework/FilterParameterChangeSmoother.h>
#include <framework/HDCommonFullyBypassedCathodeParallelTriodesStage.h>
#include <framework/ParametricPushPullPentodeCoupledStages.h>

#include <memory>

namespace CorvaneLib
{

/** Circuit model of a two-channel (normal and bright) Bassman guitar amplifier, sample by sample in
    double precision:

    input stage (two triodes on one bypassed cathode, Newton-solved per sample) -> the selected
    channel's volume network -> gain triode into a cathode follower (transfer curve) -> tone stack ->
    linearised power amplifier with volume and presence -> push-pull power stage (plate-voltage curves)
    -> output gain 5e-4.

    Rows: 0 "Status", 1 "Mode" (normal below 0.5, bright from 0.5), 2 "Gain", 3 "Bass", 4 "Mids",
    5 "Treble", 6 "Presence", 7 "Volume", 8 "Bias Main", 9 "Bias Push", 10 "Bias Pull",
    11 "Pentodes Type".

    Everything is allocated in the constructor, which also settles the circuit (warm-up) so that the
    first processed block starts from the operating point. Rate changes, parameter changes, memory
    resets and processing allocate nothing. Operations must not overlap processing. */
class Bassman : public AudioProcessorLite<double>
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
    /** The warm-up stops after this many passes (seconds of signal at a quarter of the rate) even if
        the circuit has not settled below 1e-9 by then. */
    static constexpr double maximumWarmUpSeconds = 30.0;
    static constexpr double warmUpThreshold = 1e-9;
    /** The warm-up ends once this many passes in a row were quiet. */
    static constexpr int warmUpQuietPasses = 64;

    using NormalVolume = FilterParameterChangeSmoother<double, BassmanInterstage12Normal>;
    using BrightVolume = FilterParameterChangeSmoother<double, BassmanInterstage12Bright>;
    using ToneStack = FilterFactorizerWrapper<double, BassmanTonestack, 3>;
    using PowerAmp = FilterFactorizerWrapper<double, BassmanLinearizedPowerAmp, 5>;

    explicit Bassman (float sampleRate);
    ~Bassman() override;

    void onSampleRateChange (float rate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;

    int getChannel() const { return channel; }
    /** How many times a tone-stack or power-amplifier network was recomputed for knob changes: the rows
        only store their knob positions, and each network whose knobs moved recomputes once before the
        next block however many of them moved (a preset change moves them all at once). */
    long getNetworkRecomputations() const { return networkRecomputations; }
    /** Passes the last warm-up took (at a quarter of the rate, both channels per pass). */
    long getWarmUpPasses() const { return warmUpPasses; }

    HDCommonFullyBypassedCathodeParallelTriodesStage& getInputStage() { return *inputStage; }
    CathodeFollowerUnbypassedCathodeInputStage& getDriverStage() { return *driverStage; }
    NormalVolume& getNormalVolume() { return *normalVolume; }
    BrightVolume& getBrightVolume() { return *brightVolume; }
    ToneStack& getToneStack() { return *toneStack; }
    PowerAmp& getPowerAmp() { return *powerAmp; }
    ParametricPushPullPentodeCoupledStages& getPowerStage() { return *powerStage; }

protected:
    void onProcessMono (double* in, double* out, int count) override;

private:
    /** One sample through the whole chain with the given channel's volume network. */
    double processSample (double x, int channelToRun);
    void warmUp();
    /** Recomputes each network whose knobs moved since the last block, once. */
    void recomputeMovedNetworks();

    int channel = 0;
    long warmUpPasses = 0;
    std::unique_ptr<NormalVolume> normalVolume;
    std::unique_ptr<BrightVolume> brightVolume;
    std::unique_ptr<ToneStack> toneStack;
    std::unique_ptr<PowerAmp> powerAmp;
    // The cascades' own circuit networks (owned by them): the rows store knob positions here.
    BassmanTonestack* toneStackCircuit = nullptr;
    BassmanLinearizedPowerAmp* powerAmpCircuit = nullptr;
    long networkRecomputations = 0;
    std::unique_ptr<HDCommonFullyBypassedCathodeParallelTriodesStage> inputStage;
    std::unique_ptr<CathodeFollowerUnbypassedCathodeInputStage> driverStage;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;
};

} // namespace CorvaneLib
