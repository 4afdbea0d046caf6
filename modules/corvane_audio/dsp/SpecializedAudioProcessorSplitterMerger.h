#pragma once

#include <corvane_audio/processors/SpecializedAudioProcessor.h>
#include <corvane_core/memory/TemporaryBufferHolder.h>
#include <corvane_dsp/ConcurrentObject.h>

#include <algorithm>
#include <atomic>

namespace Corvane
{

/** Feeds one input to two slot processors and sums their outputs, each weighted by its slot gain. When
    one gain is 0 only the other slot runs (solo), so a silent slot costs nothing and keeps its state.

    The slot processors belong to the owner. setProcessor() configures a processor (rate, block size,
    tempo) before it publishes it; the gains and the solo choice travel as one record through a triple
    buffer, so a block runs wholly with the old or wholly with the new balance. Every route reads the
    slots and the record once, at block start. Processing allocates nothing: the scratch buffers grow
    on block-size changes, and a longer block is merged in pieces.
*/
template <typename T = float, int NumSlots = 2>
class SpecializedAudioProcessorSplitterMerger : public SpecializedAudioProcessor<T>
{
    static_assert (NumSlots == 2, "the merger sums two slots");

public:
    /** The gains of both slots and the slot a solo route runs; merging when both gains differ from 0. */
    struct GainRecord
    {
        float gains[2] = { 0.5f, 0.5f };
        int soloIndex = 0;
        bool merging = true;
    };

    SpecializedAudioProcessorSplitterMerger (int numInputs, int numOutputs, float sampleRate)
        : SpecializedAudioProcessor<T> (numInputs, numOutputs, sampleRate)
    {
        for (auto& slot : slots)
            slot.store (nullptr);
    }

    /** Configures the processor with this merger's rate, block size and tempo (each when above 0), then
        installs it. The processor installed before is left as it is. */
    void setProcessor (int slot, AudioProcessor* processor)
    {
        if (slot < 0 || slot >= NumSlots)
            return;
        if (processor != nullptr)
        {
            if (this->getSampleRate() > 0.0f)
                processor->setSampleRate (this->getSampleRate());
            if (this->getBlockSize() > 0)
                processor->setBlockSize (this->getBlockSize());
            if (this->getBpm() > 0.0f)
                processor->setBpm (this->getBpm());
        }
        slots[slot].store (processor, std::memory_order_release);
    }
    AudioProcessor* getProcessor (int slot) const { return slots[slot].load (std::memory_order_acquire); }

    /** One slot's gain; the other keeps its value. */
    void setGain (int slot, float gain)
    {
        if (slot < 0 || slot >= NumSlots)
            return;
        float g[2] = { writerRecord.gains[0], writerRecord.gains[1] };
        g[slot] = gain;
        setGains (g[0], g[1]);
    }

    /** Both gains in one step: the audio thread never sees one new and one old gain. */
    void setGains (float gain0, float gain1)
    {
        writerRecord.gains[0] = gain0;
        writerRecord.gains[1] = gain1;
        writerRecord.merging = gain0 != 0.0f && gain1 != 0.0f;
        if (! writerRecord.merging)
        {
            if (gain0 == 0.0f && gain1 != 0.0f)
                writerRecord.soloIndex = 1;
            else if (gain1 == 0.0f && gain0 != 0.0f)
                writerRecord.soloIndex = 0;
        }
        record.getSpare() = writerRecord;
        record.publish();
    }
    float getGain (int slot) const { return writerRecord.gains[slot]; }
    bool isMerging() const { return writerRecord.merging; }
    int getSoloIndex() const { return writerRecord.soloIndex; }

protected:
    void onSampleRateChange (float rate) override
    {
        for (auto& slot : slots)
            if (auto* p = slot.load())
                p->setSampleRate (rate);
    }
    void onBlockSizeChange (int n) override
    {
        scratch.setBlockSize (std::max (n, scratch.getCapacity()));
        for (auto& slot : slots)
            if (auto* p = slot.load())
                p->setBlockSize (n);
    }
    void onMemoryReset() override
    {
        for (auto& slot : slots)
            if (auto* p = slot.load())
                p->resetMemory();
    }
    void onBpmChange (float bpm) override
    {
        for (auto& slot : slots)
            if (auto* p = slot.load())
                p->setBpm (bpm);
    }
    float onLatencyRequested() const override
    {
        auto* p = slots[0].load();
        return p != nullptr ? p->getLatency() : 0.0f;
    }

    void onProcessMono (T* in, T* out, int n) override
    {
        route (n, 1, [&] (AudioProcessor& p, int offset, int count, T* o1, T*) { p.processMono (in + offset, o1, count); },
               out, nullptr);
    }
    void onProcessMonoToStereo (T* in, T* outL, T* outR, int n) override
    {
        route (n, 2, [&] (AudioProcessor& p, int offset, int count, T* o1, T* o2) {
            p.processMonoToStereo (in + offset, o1, o2, count);
        }, outL, outR);
    }
    void onProcessMonoToDualMono (T* in, T* out1, T* out2, int n) override
    {
        route (n, 2, [&] (AudioProcessor& p, int offset, int count, T* o1, T* o2) {
            p.processMonoToDualMono (in + offset, o1, o2, count);
        }, out1, out2);
    }
    void onProcessStereo (T* inL, T* inR, T* outL, T* outR, int n) override
    {
        route (n, 2, [&] (AudioProcessor& p, int offset, int count, T* o1, T* o2) {
            p.processStereo (inL + offset, inR + offset, o1, o2, count);
        }, outL, outR);
    }
    void onProcessStereoToDualMono (T* in1, T* in2, T* out1, T* out2, int n) override
    {
        route (n, 2, [&] (AudioProcessor& p, int offset, int count, T* o1, T* o2) {
            p.processStereoToDualMono (in1 + offset, in2 + offset, o1, o2, count);
        }, out1, out2);
    }

private:
    /** Solo: the solo slot straight into the outputs, scaled by its gain. Merging: both slots into the
        scratch buffers, weighted and summed, then copied out (so inputs may be the outputs). */
    template <typename Run>
    void route (int n, int numOutputs, Run&& runSlot, T* out1, T* out2)
    {
        record.acquireLatest();
        const GainRecord state = record.getInUse();
        AudioProcessor* p0 = slots[0].load (std::memory_order_acquire);
        AudioProcessor* p1 = slots[1].load (std::memory_order_acquire);
        if (! state.merging)
        {
            AudioProcessor* solo = state.soloIndex == 0 ? p0 : p1;
            const T gain = static_cast<T> (state.gains[state.soloIndex]);
            if (solo == nullptr)
                return;
            const int piece = scratch.getCapacity();
            for (int done = 0; done < n; done += piece)
            {
                const int count = std::min (piece, n - done);
                runSlot (*solo, done, count, out1 + done, out2 != nullptr ? out2 + done : nullptr);
            }
            if (gain != T (1))
                for (int i = 0; i < n; ++i)
                {
                    out1[i] *= gain;
                    if (numOutputs > 1)
                        out2[i] *= gain;
                }
            return;
        }
        if (p0 == nullptr || p1 == nullptr)
            return;
        const T g0 = static_cast<T> (state.gains[0]);
        const T g1 = static_cast<T> (state.gains[1]);
        T* a = scratch.getBuffer (0);
        T* b = scratch.getBuffer (1);
        T* c = scratch.getBuffer (2);
        T* d = scratch.getBuffer (3);
        const int piece = scratch.getCapacity();
        for (int done = 0; done < n; done += piece)
        {
            const int count = std::min (piece, n - done);
            runSlot (*p0, done, count, a, c);
            runSlot (*p1, done, count, b, d);
            for (int i = 0; i < count; ++i)
                out1[done + i] = a[i] * g0 + b[i] * g1;
            if (numOutputs > 1)
                for (int i = 0; i < count; ++i)
                    out2[done + i] = c[i] * g0 + d[i] * g1;
        }
    }

    std::atomic<AudioProcessor*> slots[NumSlots];
    GainRecord writerRecord;                 // the writer's view of the published record
    ConcurrentObject<GainRecord> record;     // gains and solo choice, taken whole at block start
    TemporaryBufferHolder<T, 4> scratch;     // A, B, C, D of the merging routes
};

} // namespace Corvane
