#pragma once

#include <corvane_audio/processors/SpecializedAudioProcessor.h>
#include <corvane_core/containers/Array.h>
#include <corvane_core/containers/OwnedPointersArray.h>
#include <corvane_core/memory/Uncopyable.h>
#include <corvane_dsp/PolyphaseIIR2XDownsampler.h>
#include <corvane_dsp/PolyphaseIIR2XUpsampler.h>
#include <corvane_dsp/PolyphaseIIRDesigner.h>
#include <corvane_dsp/PolyphaseIIRPrototype.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Corvane
{

/** Runs a list of owned sub-processors at a power-of-two multiple of the sample rate.

    Each block goes up through a cascade of 2x half-band interpolators (one stage per prototype, stage 0
    the outermost), through the sub-processors (mono: the first one; stereo: the first on the left and
    the second on the right) and back down through the matching decimators. The maximum factor is 2 to
    the power of the number of prototypes; a factor that is not a power of two uses the largest power of
    two below it.

    Processing allocates nothing: the scratch buffers are sized on block-size changes (512 samples from
    construction on) and a longer block is processed in pieces of that size. Rate, block-size, factor and
    reset calls must not overlap processing.
*/
template <typename T, InstructionSet instructionSet = InstructionSetSSE2>
class PolyphaseIIROversamplerWrapper : public SpecializedAudioProcessor<T>, private Uncopyable
{
public:
    using Prototype = PolyphaseIIRPrototype<T>;
    using Upsampler = PolyphaseIIR2XUpsampler<T, instructionSet>;
    using Downsampler = PolyphaseIIR2XDownsampler<T, instructionSet>;

    /** Scratch capacity (host-rate samples) before the first block-size change. */
    static constexpr int initialScratchCapacity = 512;

    PolyphaseIIROversamplerWrapper (const Array<Prototype>& prototypes, float sampleRate)
        : SpecializedAudioProcessor<T> (2, 2, sampleRate)
        , processors (16)
    {
        initFilters (prototypes);
        maxFactor = 1 << numStages;
        currentFactor = maxFactor;
        effectiveFactor = maxFactor;
        activeStageCount = numStages;
        ensureTempBuffersSize (initialScratchCapacity);
    }

    ~PolyphaseIIROversamplerWrapper() override
    {
        for (auto& stage : stages)
            for (auto* buffer : stage.buffers)
                std::free (buffer);
    }

    /** Designs one 2x stage per prototype. */
    void initFilters (const Array<Prototype>& prototypes)
    {
        stages.clear();
        numStages = prototypes.size();
        for (int s = 0; s < numStages; ++s)
        {
            std::vector<T> branch0, branch1;
            PolyphaseIIRDesigner::design (prototypes[s], branch0, branch1);
            const int n = static_cast<int> (branch0.size());
            Stage stage;
            stage.upsampler = std::make_unique<Upsampler> (branch0.data(), branch1.data(), n);
            stage.downsampler = std::make_unique<Downsampler> (branch0.data(), branch1.data(), n);
            stages.push_back (std::move (stage));
        }
        scratchCapacity = 0;
    }

    /** Sets the factor (kept within 1 .. the maximum). Sub-processors are re-rated and, when a block
        size is set, re-sized; the stages' memories are reset. Nothing happens when it is unchanged. */
    void setOversamplingFactor (int factor)
    {
        factor = std::clamp (factor, 1, maxFactor);
        if (factor == currentFactor)
            return;
        currentFactor = factor;
        effectiveFactor = 1;
        activeStageCount = 0;
        while (effectiveFactor * 2 <= factor)
        {
            effectiveFactor *= 2;
            ++activeStageCount;
        }
        for (int i = 0; i < processors.size(); ++i)
        {
            processors[i]->setSampleRate (this->getSampleRate() * static_cast<float> (effectiveFactor));
            if (this->getBlockSize() > 0)
                processors[i]->setBlockSize (this->getBlockSize() * effectiveFactor);
        }
        resetStages();
    }

    /** Clears the up- and downsampling filters' memories, not the sub-processors': the owner silenced
        both sides and changes what runs between them, which then starts without the old signal ringing
        on in the filters. Allocates nothing. */
    void resetStages()
    {
        for (auto& stage : stages)
        {
            stage.upsampler->resetMemory();
            stage.downsampler->resetMemory();
        }
    }

    /** Clears one channel's up- and downsampling filters' memories (0 left, 1 right): that channel's
        sub-processor comes into play from rest while the other plays on, and what the filters kept from
        when it last ran would ring out of them. Allocates nothing. */
    void resetStages (int channel)
    {
        for (auto& stage : stages)
        {
            stage.upsampler->resetChannelMemory (channel);
            stage.downsampler->resetChannelMemory (channel);
        }
    }

    int getOversamplingFactor() const { return currentFactor; }
    int getEffectiveOversamplingFactor() const { return effectiveFactor; }
    int getMaxOversamplingFactor() const { return maxFactor; }
    int getActiveStageCount() const { return activeStageCount; }
    int getScratchCapacity() const { return scratchCapacity; }

    /** The owned sub-processors (double precision in the application); the wrapper deletes them. */
    OwnedPointersArray<AudioProcessor>& getProcessors() { return processors; }

    /** Grows every stage's scratch buffers to hold blocks of blockSize host-rate samples; never shrinks. */
    void ensureTempBuffersSize (int blockSize)
    {
        if (blockSize <= scratchCapacity)
            return;
        for (int s = 0; s < numStages; ++s)
        {
            const std::size_t samples = (static_cast<std::size_t> (2) << s) * static_cast<std::size_t> (blockSize);
            const std::size_t bytes = (samples * sizeof (T) + 15u) & ~std::size_t (15u);
            for (auto*& buffer : stages[static_cast<size_t> (s)].buffers)
            {
                void* fresh = std::aligned_alloc (16, bytes);
                if (fresh == nullptr)
                    throw std::bad_alloc();
                std::memset (fresh, 0, bytes);
                std::free (buffer);
                buffer = static_cast<T*> (fresh);
            }
        }
        scratchCapacity = blockSize;
    }

    const Upsampler& getUpsampler (int stage) const { return *stages[static_cast<size_t> (stage)].upsampler; }
    const Downsampler& getDownsampler (int stage) const { return *stages[static_cast<size_t> (stage)].downsampler; }

protected:
    void onSampleRateChange (float rate) override
    {
        for (int i = 0; i < processors.size(); ++i)
            processors[i]->setSampleRate (rate * static_cast<float> (effectiveFactor));
    }

    void onBlockSizeChange (int blockSize) override
    {
        ensureTempBuffersSize (blockSize);
        for (int s = 0; s < numStages; ++s)
        {
            stages[static_cast<size_t> (s)].upsampler->setBlockSize (blockSize << s);
            stages[static_cast<size_t> (s)].downsampler->setBlockSize (blockSize << s);
        }
        for (int i = 0; i < processors.size(); ++i)
            processors[i]->setBlockSize (blockSize * effectiveFactor);
    }

    void onMemoryReset() override
    {
        resetStages();
        for (int i = 0; i < processors.size(); ++i)
            processors[i]->resetMemory();
    }

    void onBpmChange (float bpm) override
    {
        for (int i = 0; i < processors.size(); ++i)
            processors[i]->setBpm (bpm);
    }

    /** Latency in host-rate samples: the active stages' filter delays plus the first sub-processor's. */
    float onLatencyRequested() const override
    {
        float latency = 0.0f;
        for (int s = 0; s < numStages && (2 << s) <= effectiveFactor; ++s)
        {
            const auto& stage = stages[static_cast<size_t> (s)];
            latency += (stage.upsampler->getLatency() + stage.downsampler->getLatency()) / static_cast<float> (2 << s);
        }
        if (processors.size() > 0)
            latency += processors[0]->getLatency() / static_cast<float> (effectiveFactor);
        return latency;
    }

    void onProcessMono (T* in, T* out, int n) override
    {
        for (int done = 0; done < n;)
        {
            const int chunk = std::min (n - done, scratchCapacity);
            onProcessMonoOversampled (in + done, out + done, chunk, effectiveFactor, 0);
            done += chunk;
        }
    }

    void onProcessStereo (T* inL, T* inR, T* outL, T* outR, int n) override
    {
        for (int done = 0; done < n;)
        {
            const int chunk = std::min (n - done, scratchCapacity);
            onProcessStereoOversampled (inL + done, inR + done, outL + done, outR + done, chunk, effectiveFactor, 0);
            done += chunk;
        }
    }

    /** Up through stage depth, the remaining factor f below, and back down (f = 1: the sub-processor). */
    void onProcessMonoOversampled (T* in, T* out, int n, int f, int depth)
    {
        if (f <= 1 || depth >= numStages)
        {
            runSubProcessor (0, in, out, n);
            return;
        }
        auto& stage = stages[static_cast<size_t> (depth)];
        T* up = stage.buffers[0];
        T* processed = stage.buffers[2];
        stage.upsampler->upsample (in, up, n, 0);
        onProcessMonoOversampled (up, processed, 2 * n, f / 2, depth + 1);
        stage.downsampler->downsample (processed, out, 2 * n, 0);
    }

    void onProcessStereoOversampled (T* inL, T* inR, T* outL, T* outR, int n, int f, int depth)
    {
        if (f <= 1 || depth >= numStages)
        {
            runSubProcessor (0, inL, outL, n);
            runSubProcessor (1, inR, outR, n);
            return;
        }
        auto& stage = stages[static_cast<size_t> (depth)];
        T* upL = stage.buffers[0];
        T* upR = stage.buffers[1];
        T* processedL = stage.buffers[2];
        T* processedR = stage.buffers[3];
        stage.upsampler->upsample (inL, inR, upL, upR, n);
        onProcessStereoOversampled (upL, upR, processedL, processedR, 2 * n, f / 2, depth + 1);
        stage.downsampler->downsample (processedL, processedR, outL, outR, 2 * n);
    }

private:
    struct Stage
    {
        std::unique_ptr<Upsampler> upsampler;
        std::unique_ptr<Downsampler> downsampler;
        T* buffers[4] = {nullptr, nullptr, nullptr, nullptr}; // upsampled L, R; processed L, R
    };

    /** A missing sub-processor passes its channel through. */
    void runSubProcessor (int index, T* in, T* out, int n)
    {
        if (index < processors.size() && processors[index] != nullptr)
            processors[index]->processMono (in, out, n);
        else if (in != out)
            std::copy (in, in + n, out);
    }

    int maxFactor = 1;
    int numStages = 0;
    int currentFactor = 1;
    int effectiveFactor = 1;
    int activeStageCount = 0;
    std::vector<Stage> stages;
    int scratchCapacity = 0;
    OwnedPointersArray<AudioProcessor> processors;
};

} // namespace Corvane
