#pragma once

#include <corvane_audio/processors/SpecializedAudioProcessor.h>
#include <corvane_core/memory/TemporaryBufferHolder.h>
#include <corvane_dsp/SmoothGlide.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace Corvane
{

/** Feeds one input to two slot processors and sums their outputs, each weighted by its slot gain. When
    one gain is 0 only the other slot runs (solo), so a silent slot costs nothing and keeps its state.

    The slot processors belong to the owner. setProcessor() configures a processor (rate, block size,
    tempo) before it publishes it; the two gains travel as one atomic word, so a block runs wholly with
    the old or wholly with the new balance, and any number of threads may set them (the window and a
    MIDI controller on the audio thread): the last word stored is the balance that plays. Every route
    reads the slots and the gains once, at block start. Processing allocates nothing: the scratch buffers grow
    on block-size changes, and a longer block is merged in pieces.

    By default a new balance applies at once. With setGainGlide() the shares glide to a new balance instead,
    and a slot that was silent (not running) first runs primeMillis on the input unheard, so that its state
    is that of a running processor before its share starts to rise from 0.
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

    /** How long a share takes to reach a new gain, and how long a silent slot runs unheard before its share
        rises; 0 and 0 (the default) apply a balance at once. Only while this merger is not processing. */
    void setGainGlide (double newGlideMillis, double newPrimeMillis)
    {
        glideMillis = std::max (0.0, newGlideMillis);
        primeMillis = std::max (0.0, newPrimeMillis);
        updateGlideLengths();
    }

    /** One slot's gain; the other keeps its value, also when another thread sets it meanwhile. Any thread. */
    void setGain (int slot, float gain)
    {
        if (slot < 0 || slot >= NumSlots)
            return;
        std::uint64_t word = gainWord.load (std::memory_order_relaxed);
        float g[2];
        do
        {
            unpack (word, g);
            g[slot] = gain;
        } while (! gainWord.compare_exchange_weak (word, pack (g[0], g[1]), std::memory_order_release,
                                                   std::memory_order_relaxed));
        noteSoloChoice (g[0], g[1]);
    }

    /** Both gains in one step: the audio thread never sees one new and one old gain. Any thread. */
    void setGains (float gain0, float gain1)
    {
        noteSoloChoice (gain0, gain1);
        gainWord.store (pack (gain0, gain1), std::memory_order_release);
    }

    /** The record in force from the next block on. Any thread. */
    GainRecord getGainRecord() const
    {
        GainRecord record;
        unpack (gainWord.load (std::memory_order_acquire), record.gains);
        record.merging = record.gains[0] != 0.0f && record.gains[1] != 0.0f;
        record.soloIndex = soloChoice (record.gains[0], record.gains[1], lastSolo.load (std::memory_order_relaxed));
        return record;
    }
    float getGain (int slot) const { return getGainRecord().gains[slot]; }
    bool isMerging() const { return getGainRecord().merging; }
    int getSoloIndex() const { return getGainRecord().soloIndex; }

protected:
    void onSampleRateChange (float rate) override
    {
        updateGlideLengths();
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
        playedSinceReset = false;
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
        const GainRecord state = getGainRecord();
        AudioProcessor* p0 = slots[0].load (std::memory_order_acquire);
        AudioProcessor* p1 = slots[1].load (std::memory_order_acquire);
        followGains (state, n);
        const bool running[2] = { isRunning (0), isRunning (1) };
        if (! running[0] || ! running[1])
        {
            const int soloIndex = running[0] ? 0 : (running[1] ? 1 : state.soloIndex);
            AudioProcessor* solo = soloIndex == 0 ? p0 : p1;
            if (solo == nullptr)
                return;
            const int piece = scratch.getCapacity();
            for (int done = 0; done < n; done += piece)
            {
                const int count = std::min (piece, n - done);
                runSlot (*solo, done, count, out1 + done, out2 != nullptr ? out2 + done : nullptr);
            }
            SmoothGlide<float>& share = shares[soloIndex];
            if (share.isGliding())
            {
                for (int i = 0; i < n; ++i)
                {
                    const T gain = static_cast<T> (share.next());
                    out1[i] *= gain;
                    if (numOutputs > 1)
                        out2[i] *= gain;
                }
                return;
            }
            const T gain = static_cast<T> (share.getCurrent());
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
            if (! shares[0].isGliding() && ! shares[1].isGliding())
            {
                const T g0 = static_cast<T> (shares[0].getCurrent());
                const T g1 = static_cast<T> (shares[1].getCurrent());
                for (int i = 0; i < count; ++i)
                    out1[done + i] = a[i] * g0 + b[i] * g1;
                if (numOutputs > 1)
                    for (int i = 0; i < count; ++i)
                        out2[done + i] = c[i] * g0 + d[i] * g1;
                continue;
            }
            for (int i = 0; i < count; ++i)
            {
                const T g0 = static_cast<T> (shares[0].next());
                const T g1 = static_cast<T> (shares[1].next());
                out1[done + i] = a[i] * g0 + b[i] * g1;
                if (numOutputs > 1)
                    out2[done + i] = c[i] * g0 + d[i] * g1;
            }
        }
    }

    /** Audio thread, at block start: moves the shares towards the gains in force. A slot that comes in
        from silence first runs primeSamples unheard (its share held at 0); with no glide every share
        takes its gain at once. */
    void followGains (const GainRecord& state, int n)
    {
        const bool atOnce = ! playedSinceReset || glideSamples == 0;
        playedSinceReset = true;
        for (int s = 0; s < NumSlots; ++s)
        {
            SmoothGlide<float>& share = shares[s];
            const float gain = state.gains[s];
            if (atOnce)
            {
                share.reset (gain);
                primeLeft[s] = 0;
                continue;
            }
            if (gain == 0.0f)
            {
                primeLeft[s] = 0;
                share.setTarget (0.0f);
                continue;
            }
            if (primeLeft[s] > 0)
            {
                // Priming: this block runs the slot unheard; its share starts to rise once primed.
                primeLeft[s] -= n;
                if (primeLeft[s] <= 0)
                {
                    primeLeft[s] = -1; // primed: the share rises from the next block on
                }
                continue;
            }
            const bool silent = share.getCurrent() == 0.0f && ! share.isGliding() && share.getTarget() == 0.0f;
            if (silent && primeSamples > 0 && primeLeft[s] == 0)
            {
                primeLeft[s] = primeSamples - n;
                if (primeLeft[s] <= 0)
                    primeLeft[s] = -1;
                continue;
            }
            primeLeft[s] = 0;
            share.setTarget (gain);
        }
    }

    /** Whether a slot runs this block: it sounds, glides, is being primed or waits to rise. */
    bool isRunning (int s) const
    {
        return shares[s].getCurrent() != 0.0f || shares[s].isGliding() || shares[s].getTarget() != 0.0f || primeLeft[s] != 0;
    }

    void updateGlideLengths()
    {
        const double rate = static_cast<double> (this->getSampleRate());
        glideSamples = rate > 0.0 ? static_cast<int> (std::ceil (glideMillis * rate / 1000.0)) : 0;
        primeSamples = rate > 0.0 ? static_cast<int> (std::ceil (primeMillis * rate / 1000.0)) : 0;
        for (auto& share : shares)
            share.setLength (std::max (1, glideSamples));
    }

    static std::uint64_t pack (float gain0, float gain1)
    {
        std::uint32_t bits[2];
        std::memcpy (&bits[0], &gain0, sizeof (float));
        std::memcpy (&bits[1], &gain1, sizeof (float));
        return (static_cast<std::uint64_t> (bits[1]) << 32) | bits[0];
    }
    static void unpack (std::uint64_t word, float* gains)
    {
        const std::uint32_t bits[2] = { static_cast<std::uint32_t> (word), static_cast<std::uint32_t> (word >> 32) };
        std::memcpy (&gains[0], &bits[0], sizeof (float));
        std::memcpy (&gains[1], &bits[1], sizeof (float));
    }

    /** The slot a solo route runs: the one that sounds alone, or (both sounding or both silent) the one
        that last sounded alone. */
    static int soloChoice (float gain0, float gain1, int previous)
    {
        if (gain0 == 0.0f && gain1 != 0.0f)
            return 1;
        if (gain1 == 0.0f && gain0 != 0.0f)
            return 0;
        return previous;
    }
    void noteSoloChoice (float gain0, float gain1)
    {
        if ((gain0 == 0.0f) != (gain1 == 0.0f))
            lastSolo.store (soloChoice (gain0, gain1, 0), std::memory_order_relaxed);
    }

    std::atomic<AudioProcessor*> slots[NumSlots];
    std::atomic<std::uint64_t> gainWord { pack (0.5f, 0.5f) }; // both gains, read whole at block start
    std::atomic<int> lastSolo { 0 };                           // the slot that last sounded alone
    TemporaryBufferHolder<T, 4> scratch;     // A, B, C, D of the merging routes
    double glideMillis = 0.0;
    double primeMillis = 0.0;
    // Audio thread (and outside processing): the shares as they move, and the priming under way
    // (samples still to run unheard; -1 primed, waiting to rise).
    SmoothGlide<float> shares[NumSlots];
    int primeLeft[NumSlots] = { 0, 0 };
    int glideSamples = 0;
    int primeSamples = 0;
    bool playedSinceReset = false;
};

} // namespace Corvane
