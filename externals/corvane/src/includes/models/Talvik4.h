#pragma once

#include <corvane_audio/dsp/SpecializedAudioProcessorCrossfader.h>
#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_dsp/VicanekFilter.h>
#include <models/RadialIR4DCabinetProcessor.h>

#include <atomic>

namespace Corvane
{

/** The microphone-position cabinet engine: one input, two outputs, 22 parameters.

    The sound is made by a Core: the radial impulse-response processor (rendering, convolution,
    resonance, delay, level, high- and low-pass) followed by three peaking filters and a pan stage.
    Moving the microphone re-renders the impulse response, so the engine holds two cores in a
    crossfader: a change of X, Y, Z or W goes to the standby core and is faded in over 200 ms; every
    other parameter reaches both cores at once.
*/
class Talvik4 : public ProgrammableSpecializedAudioProcessor<float>
{
public:
    using IRHandler = RadialIR4DCabinetProcessor::IRHandler;

    enum Parameter
    {
        Status = 0, X, Y, Z, W, Resonance, HPF, Peak1Freq, Peak1Gain, Peak1Q, Peak2Freq, Peak2Gain, Peak2Q,
        Peak3Freq, Peak3Gain, Peak3Q, LPF, Delay, Phase, Level, Panning, LateReflections, NumParameters
    };

    /** One engine voice: the radial processor, three peaking filters and the pan. */
    class Core : public ProgrammableSpecializedAudioProcessor<float>
    {
    public:
        Core (const IRHandler* grid, float sampleRate);
        ~Core() override;

        RadialIR4DCabinetProcessor& getRadialProcessor() { return radialProcessor; }
        const VicanekFilter<float>& getPeakFilter (int i) const { return peakFilters[i]; }
        bool isPeakStageActive() const { return peakStageActive.load (std::memory_order_relaxed); }
        bool isLateReflectionStageSelected() const { return lateReflectionStageSelected; }
        float getPanning() const { return panning.load (std::memory_order_relaxed); }

    protected:
        void onSampleRateChange (float rate) override;
        void onBlockSizeChange (int n) override;
        void onMemoryReset() override;
        void onProcessMono (float* input, float* output, int n) override;
        void onProcessMonoToStereo (float* input, float* left, float* right, int n) override;
        void onParameterValueChange (int index, float value) override;

    private:
        RadialIR4DCabinetProcessor radialProcessor;
        VicanekFilter<float> peakFilters[3];
        bool lateReflectionStageSelected = false; // the late-reflection stage leaves the signal unchanged
        std::atomic<bool> peakStageActive { false };
        std::atomic<float> panning { 0.5f };
    };

    Talvik4 (const IRHandler* grid, float sampleRate);
    ~Talvik4() override;

    /** Replaces a parameter's range on the engine and on both cores. */
    void setParameterRange (int index, const Range<float>& range) override;

    /** Gives both cores the correction filter (at most ns taps, trailing taps below 1e-6 dropped while
        more than 64 remain); both re-render on the calling thread. */
    void setPostProcessingFilter (const float* kernel, int length);

    /** The minimum-phase filter (ns taps) that makes the active core's rendering at the normalised
        position x, y (mapped through the "X" and "Y" ranges), z, w take the magnitude of target. */
    void getPostProcessingFilterToMatchKernelAtNormalizedPosition (float* output, const float* target, int targetLength,
                                                                  float x, float y, float z, float w);

    SpecializedAudioProcessorCrossfader<float>& getCores() { return cores; }
    Core& getActiveCore() { return static_cast<Core&> (cores.getActiveProcessor()); }
    Core& getStandbyCore() { return static_cast<Core&> (cores.getStandbyProcessor()); }

    /** Registers the 22 parameters (names, defaults, ranges) on a programmable component. */
    static void registerParameters (ProgrammableComponent& component);

protected:
    void onSampleRateChange (float rate) override;
    void onBlockSizeChange (int n) override;
    void onMemoryReset() override;
    void onProcessMono (float* input, float* output, int n) override;
    void onProcessMonoToStereo (float* input, float* left, float* right, int n) override;
    void onParameterValueChange (int index, float value) override;

private:
    SpecializedAudioProcessorCrossfader<float> cores;
};

} // namespace Corvane
