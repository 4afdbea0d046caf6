#pragma once

#include <corvane_audio/dsp/IRCabinetDualChannelProcessor.h>
#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_core/memory/TemporaryBufferHolder.h>
#include <corvane_dsp/ConcurrentObject.h>
#include <corvane_dsp/FFTConvolver.h>

#include <atomic>
#include <vector>

namespace Corvane
{

/** Plays the signal through an impulse response the user picked as a WAV file (one slot).

    The slot runs a pair of cabinet chains (resonance, delay, gain and polarity, convolution, high- and
    low-pass, level) and a pan. Its metadata key "IRPath0" holds the file's path: a change reads the
    file's first channel (at most 20000 frames), brings it to the processor's rate, normalises it to an
    absolute sum of 4 with its first extreme positive, and hands it to the four chains (the live pair
    and the render pair of the Consolidator). With "Consolidate" on, the routes run plain convolutions
    with kernels rendered once from the complete chain.

    Files are outside input: the change request refuses paths that are not regular files, files that
    are not readable audio, rates outside 8000..768000 Hz, and files without a non-zero sample, each with
    the message the editor's alert shows. File reading, resampling and kernel building run on the thread that changes the
    path; the audio thread only takes prepared convolvers over.
*/
class Sorvan : public ProgrammableSpecializedAudioProcessor<float>
{
public:
    using DualChannel = IRCabinetDualChannelProcessor<float, InstructionSetSSE2>;
    using Convolver = FFTConvolver<float, InstructionSetSSE2>;

    static constexpr int numSlots = 1;
    static constexpr int maxFrames = 20000;
    /** Longest kernel after resampling (about 3 s at 44.1 kHz): a file at a very low rate cannot make the
        convolution arbitrarily long. */
    static constexpr int maxKernelLength = 1 << 17;
    static constexpr unsigned int minFileRate = 8000;
    static constexpr unsigned int maxFileRate = 768000;

    enum Parameter
    {
        Status = 0, InputLevel, Resonance, HPFFrequency, LPFFrequency, Delay, Panning, OutputLevel, Phase, Solo,
        Consolidate
    };

    struct Metadata
    {
        static const String IRPath;
        /** The slot number of a key "IRPath<n>", or -1. */
        static int getSlotId (const String& key);
    };

    /** Renders the complete chain into plain convolution kernels and holds them for the consolidated routes. */
    class Consolidator
    {
    public:
        Consolidator();
        void consolidate();
        void setBlockSize (int n);
        DualChannel& getRenderPair() { return renderPair; }
        ConcurrentObject<Convolver>& getSlot (int i) { return slots[i]; }
        const std::vector<float>& getKernel (int i) const { return kernels[i]; }

    private:
        void publish (int slot, const float* kernel, int length, float threshold);

        DualChannel renderPair;
        ConcurrentObject<Convolver> slots[4];
        std::vector<float> kernels[4];
        int blockSize = 64;
    };

    Sorvan (const String& name, float sampleRate);
    ~Sorvan() override;

    /** Grows the scratch buffers to n samples (never shrinks). Not on the audio thread. */
    void ensureTempBuffersSize (int blockSize);

    DualChannel& getLivePair() { return livePair; }
    Consolidator& getConsolidator() { return consolidator; }
    bool isConsolidated() const { return consolidated.load (std::memory_order_relaxed); }
    /** The kernel prepared by the last successful load (empty for the unit impulse). */
    const std::vector<float>& getLoadedKernel() const { return loadedKernel; }

    /** Checks a path as the change request does and, with kernel non-null, reads and prepares it for the
        rate. Returns the refusal, or OK. */
    static Result readImpulseResponse (const String& text, float hostRate, std::vector<float>* kernel);

protected:
    void onSampleRateChange (float rate) override;
    void onBlockSizeChange (int n) override;
    void onMemoryReset() override;
    void onRoutingModeChange (RoutingMode::Value mode) override;
    void onProcessMono (float* in, float* out, int n) override;
    void onProcessMonoToStereo (float* in, float* outL, float* outR, int n) override;
    void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n) override;
    void onProcessStereoToDualMono (float* in1, float* in2, float* out1, float* out2, int n) override;
    void onParameterValueChange (int index, float value) override;
    void onMetadataValueChange (const String& key, const Variant& value) override;
    Result onMetadataValueChangeRequested (const String& key, const Variant& value) override;

private:
    template <typename Function>
    void forEachChain (Function&& f);
    void applyActivity();
    void installKernel (const float* kernel, int length);
    void installDirac();
    /** Runs a route in pieces that fit the scratch buffers. */
    template <typename Route>
    void inPieces (int n, Route&& route);
    /** What the live pair runs for two inputs: its stereo or its dual mono route. */
    using PairRoute = void (DualChannel::*) (float*, float*, float*, float*, int);
    /** The two-input routes: the consolidated convolvers in slots firstSlot and secondSlot, or liveRoute
        of the live pair. A missing second input takes the first. */
    void processTwoInputs (int firstSlot,
                           int secondSlot,
                           PairRoute liveRoute,
                           float* in1,
                           float* in2,
                           float* out1,
                           float* out2,
                           int n);

    DualChannel livePair;
    TemporaryBufferHolder<float, 2> inputCopies;
    TemporaryBufferHolder<float, 1> leftOutput;
    TemporaryBufferHolder<float, 1> rightOutput;
    Consolidator consolidator;
    std::atomic<bool> consolidated { false };
    bool status = true;
    bool solo = false;
    std::vector<float> loadedKernel;
};

} // namespace Corvane
