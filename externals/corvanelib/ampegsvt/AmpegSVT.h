#pragma once

#include <ampegsvt/AmpegSVTInputFilter.h>
#include <ampegsvt/AmpegSVTInterstage23Channel1.h>
#include <ampegsvt/AmpegSVTLinearizedPowerAmp.h>
#include <ampegsvt/AmpegSVTMidControlChannel1.h>
#include <ampegsvt/AmpegSVTTonestackChannel1.h>
#include <ampegsvt/ParameterChangeQueue.h>
#include <framework/AudioProcessorLite.h>
#include <framework/CathodeFollowerUnbypassedCathodeInputStage.h>
#include <framework/CathodyneStage.h>
#include <framework/FilterFactorizerWrapper.h>
#include <framework/ParametricPushPullPentodeCoupledStages.h>
#include <framework/UnbypassedCathodeTriodeStage.h>
#include <framework/VicanekFilter.h>

#include <memory>
#include <utility>

namespace CorvaneLib
{

/** One channel of a tube bass amplifier, sample by sample in double precision:
    input network ("Ch1 Mode") → triode into cathode follower → interstage network (gain pot, Ultra Low,
    Ultra High) → × pre gain → gain triode → × post gain → tone stack (bass, treble) → mid control (mids,
    mid range) → × 1.5 → cathodyne → soft clipper → × volume → linearised power-amp network →
    × 0.025 × 0.25 → push-pull pentode stage (EL34, 6L6GC or KT88 curves) → × 4 → 50 Hz bell → trims;
    after the block the mode equaliser (while "Ch1 Mode" is off) and the output gain.

    Rows: 0 "Status", 1 "Channel", 2 "Ch1 Mode", 3 "Ch1 Gain", 4 "Ch1 Ultra Low", 5 "Ch1 Ultra High",
    6 "Ch1 Bass", 7 "Ch1 Mids", 8 "Ch1 MidRange", 9 "Ch1 Treble", 10 "Ch1 Volume", 11 "Saturation",
    12 "Balance", 13 "Bias Main", 14 "Bias Push", 15 "Bias Pull", 16 "Pentodes Type".

    Threads: setParameterValue, onSampleRateChange and onMemoryReset must not overlap processing (the
    owner serialises them). A knob thread may instead post changes with postParameterChange(), which the
    processing thread applies at the start of its next block. */
class AmpegSVT : public AudioProcessorLite<double>
{
public:
    static constexpr int numRows = 17;

    enum Row
    {
        status = 0,
        channelRow,
        mode,
        gain,
        ultraLow,
        ultraHigh,
        bass,
        mids,
        midRange,
        treble,
        volumeRow,
        saturation,
        balance,
        biasMain,
        biasPush,
        biasPull,
        pentodesType
    };

    using InterstageWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 6, 3, TDFII>, 6>;
    using MidControlWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 4, 2, TDFII>, 4>;
    using TonestackWrapper = FilterFactorizerWrapper<double, ParametricIIRFilter<double, 7, 2, TDFII>, 7>;

    explicit AmpegSVT (float sampleRate);
    ~AmpegSVT() override;

    void onSampleRateChange (float rate) override;
    void onParameterValueChange (int index, float value) override;
    void onMemoryReset() override;

    /** Queues a change for the processing thread (one producer thread); false when the queue is full. */
    bool postParameterChange (int index, float value) { return pendingChanges.push (index, value); }

    /** Soft clip with the present ceiling: linear up to ±0.15 c, then approaching ±c. */
    double softClip (double v) const;

    // Read access for tests and the owner.
    int getChannel() const { return channel; }
    double getPreGain() const { return preGain; }
    double getPostGain() const { return postGain; }
    double getVolume() const { return volume; }
    double getUltraHighTrim() const { return ultraHighTrim; }
    double getUltraLowTrim() const { return ultraLowTrim; }
    double getModeLevelTrim() const { return modeLevelTrim; }
    double getOutputGain() const { return outputGain; }
    std::pair<double, double> getClipCeiling() const { return clipCeiling; }
    std::pair<double, double> getClipKnee() const { return clipKnee; }
    std::pair<double, double> getClipCeilingInverse() const { return clipCeilingInverse; }
    const VicanekFilter<double>& getUltraLowBellFilter() const { return ultraLowBellFilter; }
    const VicanekFilter<double>& getModeEqFilter (int i) const { return modeEqFilters[i]; }
    const AmpegSVTInputFilter& getInputFilter() const { return *inputFilter; }
    const AmpegSVTLinearizedPowerAmp& getPowerAmpFilter() const { return *powerAmpFilter; }
    const InterstageWrapper& getInterstageFilter() const { return *interstageFilter; }
    const MidControlWrapper& getMidControlFilter() const { return *midControlFilter; }
    const TonestackWrapper& getTonestackFilter() const { return *tonestackFilter; }
    /** How many times a factorised network (interstage, mid control, tone stack) was recomputed for knob
        changes: the rows only store their knob positions, and each network whose knobs moved recomputes
        once before the next block however many of them moved (a preset change moves them all at once). */
    long getNetworkRecomputations() const { return networkRecomputations; }

    const CathodeFollowerUnbypassedCathodeInputStage& getInputStage() const { return *inputStage; }
    const UnbypassedCathodeTriodeStage& getGainStage() const { return *gainStage; }
    const CathodyneStage& getPhaseInverterStage() const { return *phaseInverterStage; }
    const ParametricPushPullPentodeCoupledStages& getPowerStage() const { return *powerStage; }

protected:
    void onProcessMono (double* in, double* out, int n) override;

private:
    void applyPendingChanges();
    /** Recomputes each factorised network whose knobs moved since the last block, once. */
    void recomputeMovedNetworks();
    void setSaturation (float value);
    static VicanekFilter<double> peakingFilter (float rate, float frequency, float q, float gain);

    int channel = 0;
    std::unique_ptr<AmpegSVTInputFilter> inputFilter;
    std::unique_ptr<InterstageWrapper> interstageFilter;
    std::unique_ptr<MidControlWrapper> midControlFilter;
    std::unique_ptr<TonestackWrapper> tonestackFilter;
    // The wrappers' own circuit networks (owned by them): the rows store knob positions here.
    ParametricIIRFilter<double, 6, 3, TDFII>* interstageCircuit = nullptr;
    ParametricIIRFilter<double, 4, 2, TDFII>* midControlCircuit = nullptr;
    ParametricIIRFilter<double, 7, 2, TDFII>* tonestackCircuit = nullptr;
    long networkRecomputations = 0;
    std::unique_ptr<AmpegSVTLinearizedPowerAmp> powerAmpFilter;
    std::unique_ptr<CathodeFollowerUnbypassedCathodeInputStage> inputStage;
    std::unique_ptr<UnbypassedCathodeTriodeStage> gainStage;
    std::unique_ptr<CathodyneStage> phaseInverterStage;
    std::unique_ptr<ParametricPushPullPentodeCoupledStages> powerStage;

    // Soft clipper: knee fraction k = 0.15 and ceiling c; curve constants k² and 1 − 2k.
    std::pair<double, double> clipKneeFraction{0.15, 0.15};
    double clipOffset = 0.0;
    double clipInputGain = 1.0;
    std::pair<double, double> clipCeiling{4.0, -4.0};
    std::pair<double, double> clipCurvePositive{0.0225, 0.7};
    std::pair<double, double> clipCurveNegative{0.0225, 0.7};
    std::pair<double, double> clipCeilingInverse{0.25, -0.25};
    std::pair<double, double> clipKnee{0.6, -0.6};
    double clipSlope = 1.0;

    VicanekFilter<double> modeEqFilters[2];
    VicanekFilter<double> ultraLowBellFilter;
    double preGain = 2.5;
    double postGain = 0.4;
    double volume = 0.01;        // the knob's position
    double playedVolume = 0.01;  // what the samples get: follows volume smoothly, sample by sample
    double volumeGlide = 1.0;    // the one-pole follower's coefficient (a 5 ms time constant)
    double ultraHighTrim = 1.0;
    double ultraLowTrim = 1.0;
    double modeLevelTrim = 1.0;
    double outputGain = 0.001;

    ParameterChangeQueue pendingChanges;
};

} // namespace CorvaneLib
