#pragma once

#include <corvane_audio/dsp/SpecializedAudioProcessorCrossfader.h>
#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_dsp/VicanekFilter.h>
#include <models/MicrophoneRenderThread.h>
#include <models/RadialIR4DCabinetProcessor.h>

#include <atomic>
#include <mutex>

namespace Corvane
{

/** The microphone-position cabinet engine: one input, two outputs, 22 parameters.

    The sound is made by a Core: the radial impulse-response processor (rendering, convolution,
    resonance, delay, level, high- and low-pass) followed by three peaking filters and a pan stage.
    Moving the microphone re-renders the impulse response, so the engine holds two cores in a
    crossfader: a change of X, Y, Z or W goes to the standby core and is faded in over 200 ms; every
    other parameter reaches both cores at once.

    The rendering never runs on the audio thread. A microphone change (from any thread, the audio thread
    included) only stores the wanted position; the process-wide MicrophoneRenderThread renders the
    standby core at that position (its kernel travels to the audio thread through the cabinet's triple
    buffer of convolvers) and marks it ready; the audio thread starts the crossfade at the first block
    start that finds it ready. A built-in cabinet's filter given with setPostProcessingFilterCrossfaded
    travels the same way. While a crossfade runs nothing new is rendered; the latest wanted position is
    taken after the swap. A change that comes while the standby core still warms up unheard replaces the
    pending one instead of following it: the audio thread drops the warm-up, and the worker renders the
    newer wanted position and filter into the standby core, which warms up again. Two changes close
    together then make one fade, to the latest settings.
*/
class Talvik4 : public ProgrammableSpecializedAudioProcessor<float>, private MicrophoneRenderThread::Client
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
        /** A peaking band as set (settings and coefficients, no memory); the audio thread takes the same
            settings at its next block start. Safe from any thread. */
        VicanekFilter<float> getPeakFilter (int i) const;
        bool isPeakStageActive() const { return peakStageActive.load (std::memory_order_relaxed); }
        bool isLateReflectionStageSelected() const { return lateReflectionStageSelected; }
        float getPanning() const { return panning.load (std::memory_order_relaxed); }

        /** With true, changes of X, Y, Z and W only store the values; the owner renders the position with
            renderPosition on its own thread. */
        void setPositionRenderedByOwner (bool byOwner) { positionRenderedByOwner = byOwner; }
        /** Renders the normalised position (each mapped through its parameter's range) now. */
        void renderPosition (const float* normalisedXYZW);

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
        bool positionRenderedByOwner = false;
        /** Audio thread (and rate changes): the peaking filters take the wanted settings when they changed. */
        void takePeakSettings (bool always);
        std::atomic<float> peakSettings[3][3] { { { 1000.0f }, { 1.0f }, { 0.70710677f } },
                                                { { 1000.0f }, { 1.0f }, { 0.70710677f } },
                                                { { 1000.0f }, { 1.0f }, { 0.70710677f } } }; // frequency, linear gain, q
        std::atomic<int> peakChanges { 0 };
        int peakChangesTaken = 0; // audio thread
        std::atomic<bool> peakStageActive { false };
        std::atomic<float> panning { 0.5f };
    };

    Talvik4 (const IRHandler* grid, float sampleRate);
    ~Talvik4() override;

    /** Replaces a parameter's range on the engine and on both cores. */
    void setParameterRange (int index, const Range<float>& range) override;

    /** Gives both cores the correction filter (at most ns taps, trailing taps below 1e-6 dropped while
        more than 64 remain); both re-render on the calling thread. For set-up, while not processing. */
    void setPostProcessingFilter (const float* kernel, int length);

    /** While processing: the correction filter is rendered on the worker into the standby core and faded
        in like a microphone move. The filter is known by its address: it must stay unchanged and alive
        as long as the engine may render with it (the built-in library's filters live for the process). */
    void setPostProcessingFilterCrossfaded (const float* kernel, int length);

    /** The worker's step, also callable from any thread but the audio thread (tests, tools): renders the
        wanted position and filter into the standby core when they differ from the active core's and no
        crossfade or earlier rendering waits. Returns true when a rendering is ready for the audio thread. */
    bool renderPendingChanges() override;

    /** Set-up, while not processing (also done by every rate change): renders the wanted position and
        filter into both cores at once, without a crossfade; a rendering waiting for the audio thread is
        dropped as it is now in both cores. */
    void renderNow();

    /** True while a rendered standby core waits for the audio thread to fade it in. */
    bool isRenderingReady() const { return handOver.load (std::memory_order_acquire) == ready; }

    /** Whether a change of position or filter is still on its way to being heard (wanted but not yet
        found rendered by the worker, ready, warming up or fading in). Any thread. */
    bool isChangeOnItsWay() const;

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
    /** What a core was last rendered with. */
    struct Rendering
    {
        float position[4] { 0.0f, 0.0f, 0.0f, 0.0f }; // normalised X, Y, Z, W
        const float* filter = nullptr;
        int filterLength = 0;
        bool operator== (const Rendering& other) const;
    };

    static constexpr int idle = 0, ready = 1;
    static constexpr double warmUpMillis = 50.0; ///< the standby core runs unheard this long before a crossfade

    void takeReadyRendering(); // audio thread, block start
    int activeCoreIndex();
    Rendering wantedRendering() const; // under renderLock
    void renderCore (int core, const Rendering& wanted); // under renderLock

    Core* coreAt[2] { nullptr, nullptr };
    SpecializedAudioProcessorCrossfader<float> cores;

    std::mutex renderLock; // serialises the threads that render (never the audio thread)
    Rendering rendered[2]; // per core; under renderLock
    const float* wantedFilter = nullptr; // under renderLock
    int wantedFilterLength = 0;
    std::atomic<float> wantedPosition[4]; // normalised; written from any thread
    std::atomic<int> handOver { idle };
    float readyPosition[4] { 0.0f, 0.0f, 0.0f, 0.0f }; // written before handOver becomes ready
    // Counts the changes of the wanted rendering; the worker notes the count it rendered before the hand-over,
    // the audio thread the count of the core that warms up, so that a newer wish replaces the warm-up.
    std::atomic<unsigned> wantedChanges { 0 };
    unsigned readyChanges = 0;   // written before handOver becomes ready
    unsigned warmingChanges = 0; // audio thread
    std::atomic<unsigned> settledChanges { 0 }; // the count the worker last found the active core playing
};

} // namespace Corvane
