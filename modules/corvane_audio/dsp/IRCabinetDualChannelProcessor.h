#pragma once

#include <corvane_audio/dsp/IRCabinetProcessor.h>

#include <atomic>
#include <cstring>

namespace Corvane
{

/** A pair of cabinet chains (left and right) with a pan: the right-hand share of the panned routes is
    pan, the left-hand share 1 - pan. Mono runs the left chain; stereo to dual mono runs both chains
    without pan. Rate, block size and memory reset reach both chains.
*/
template <typename T = float, InstructionSet instructionSet = InstructionSetSSE2>
class IRCabinetDualChannelProcessor : public SpecializedAudioProcessor<float>
{
public:
    using Chain = IRCabinetProcessor<T, instructionSet>;

    explicit IRCabinetDualChannelProcessor (float rate)
        : SpecializedAudioProcessor<float> (2, 2, rate)
        , left (44100.0f)
        , right (44100.0f)
    {
        left.setSampleRate (rate);
        right.setSampleRate (rate);
    }

    Chain& getLeft() { return left; }
    Chain& getRight() { return right; }
    Chain& getChain (int i) { return i == 0 ? left : right; }

    void setPan (float value) { pan.store (value, std::memory_order_relaxed); }
    float getPan() const { return pan.load (std::memory_order_relaxed); }

protected:
    void onSampleRateChange (float rate) override
    {
        left.setSampleRate (rate);
        right.setSampleRate (rate);
    }
    void onBlockSizeChange (int n) override
    {
        left.setBlockSize (n);
        right.setBlockSize (n);
    }
    void onMemoryReset() override
    {
        left.resetMemory();
        right.resetMemory();
    }
    void onProcessMono (float* in, float* out, int n) override { left.processMono (in, out, n); }
    void onProcessMonoToStereo (float* in, float* outL, float* outR, int n) override
    {
        left.processMono (in, outL, n);
        std::memcpy (outR, outL, sizeof (float) * static_cast<size_t> (n > 0 ? n : 0));
        applyPan (outL, outR, n);
    }
    void onProcessStereo (float* inL, float* inR, float* outL, float* outR, int n) override
    {
        left.processMono (inL, outL, n);
        right.processMono (inR, outR, n);
        applyPan (outL, outR, n);
    }
    void onProcessStereoToDualMono (float* inL, float* inR, float* outL, float* outR, int n) override
    {
        left.processMono (inL, outL, n);
        right.processMono (inR, outR, n);
    }

private:
    void applyPan (float* outL, float* outR, int n)
    {
        const float p = getPan();
        for (int i = 0; i < n; ++i)
        {
            outL[i] *= 1.0f - p;
            outR[i] *= p;
        }
    }

    Chain left;
    Chain right;
    std::atomic<float> pan { 0.0f };
};

} // namespace Corvane
