#pragma once

#include <framework/AudioProcessorLite.h>
#include <framework/NewtonStatistics.h>
#include <framework/CathodeFollowerBypassedCathodeInputStage.h>
#include <framework/FilterFactorizerWrapper.h>
#include <framework/FilterParameterChangeSmoother.h>
#include <framework/HDFullyBypassedCathodeTriodeStage.h>
#include <framework/ParametricPushPullPentodeCoupledStages.h>

#include <plexi1987/Plexi1987Interstage12Bright.h>
#include <plexi1987/Plexi1987Interstage12Normal.h>
#include <plexi1987/Plexi1987LinearizedPowerAmp.h>
#include <plexi1987/Plexi1987Tonestack.h>

#include <cstdint>
#include <memory>

namespace CorvaneLib
{

/** Two-channel (normal and bright) plexi-era amplifier, simulated sample by sample:

    input triode of the selected channel (Newton-solved) -> that channel's volume network (smoothed)
    -> gain triode with cathode follower -> tone stack with master volume (factorised cascade)
    -> linearised power amp with presence (factorised cascade) -> push-pull power pentodes on
    plate-voltage curves -> output gain.

    Rows: 0 "Status", 1 "Channel", 2 "Gain", 3 "Bass", 4 "Mids", 5 "Treble", 6 "Presence", 7 "Volume",
    8 "Bias Main", 9 "Bias Push", 10 "Bias Pull", 11 "Pentodes Type". The constructor settles the
    circuit at a quarter of the rate (warm-up), so silence in gives silence out from the first sample.
    Rate changes, parameter changes, resets and processing allocate nothing. */
class Plexi1987 : public AudioProcessorLite<double>
{
public:
    enum Row
    {
        statusRow = 0,
        channelRow,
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
    /** Upper bound on warm-up passes: minutes of circuit time at the quarter rate, never reached by a
        circuit that settles; it only stops a warm-up that cannot. */
    static constexpr std::int64_t maxWarmUpPasses = 20000000;

    using VolumeFilterNormal = FilterParameterChangeSmoother<double, Plexi1987Interstage12Normal>;
    using VolumeFilterBright = FilterParameterChangeSmoother<double, Plexi1987Interstage12Bright>;
    using ToneStackCascade = FilterFactorizerWrapper<double, Plexi1987Tonestack, 4>;
    using PowerAmpCascade = FilterFactorizerWrapper<double, Plexi1987LinearizedPowerAmp, 4>;

    /** Newton work of the input stages since the last resetNewtonStatistics(). */
    using NewtonStatistics = CorvaneLib::NewtonStatistics;

    explicit Plexi1987 (float sampleRate);
    ~Plexi1987() override;

    void onSampleRateChange (float rate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;

    int getChannel() const { return channel; }
    std::int64_t getWarmUpPasses() const { return warmUpPasses; }
    const NewtonStatistics& getNewtonStatistics() const { return newtonStatistics; }
    void resetNewtonStatistics() { newtonStatistics = {}; }

    const HDFullyBypassedCathodeTriodeStage& getInputStage (int ch) const { return ch == 0 ? *normalInput : *brightInput; }
    const CathodeFollowerBypassedCathodeInputStage& getDriverStage() const { return *driver; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const { return *powerStage; }
    const VolumeFilterNormal& getNormalVolumeFilter() const { return *normalVolume; }
    const VolumeFilterBright& getBrightVolumeFilter() const { return *brightVolume; }
    const ToneStackCascade& getToneStackCascade() const { return *toneStack; }
    const PowerAmpCascade& getPowerAmpCascade() const { return *powerAmp; }
    /** Whether the power stage has the curves of the selected tube type. */
    bool hasPowerStageCurves() const;

protected:
    void onProcessMono (double* in, double* out, int count) override;

    /** Knob moves store their positions only; the networks they move recompute here, once each, before a
        block's first sample (a preset moving many knobs costs one recomputation per network). */
    void applyDeferredParameters();

private:
    template <int ch>
    double processSample (double x);
    /** Longest stretch run stage by stage (the scratch array's length). */
    static constexpr int chunkSize = 64;

    /** A stretch of x in place, each stage over the whole stretch before the next one (the same samples as
        processSample, which the warm-up uses to alternate the two channels). */
    template <int ch>
    void processStretch (double* x, int count);
    void loadPowerStageCurves();
    void warmUp();

    int channel = 0;
    std::unique_ptr<VolumeFilterBright> brightVolume;
    std::unique_ptr<VolumeFilterNormal> normalVolume;
    std::unique_ptr<ToneStackCascade> toneStack;
    std::unique_ptr<PowerAmpCascade> powerAmp;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> normalInput;
    std::unique_ptr<HDFullyBypassedCathodeTriodeStage> brightInput;
    std::unique_ptr<CathodeFollowerBypassedCathodeInputStage> driver;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;
    NewtonStatistics newtonStatistics;
    std::int64_t warmUpPasses = 0;
    double scratch[chunkSize] = {};
};

} // namespace CorvaneLib
