#pragma once

#include <corvane_audio/processors/SpecializedAudioProcessor.h>
#include <corvane_core/math/ScaleType.h>
#include <corvane_dsp/ConcurrentObject.h>
#include <corvane_dsp/DelayMixer.h>
#include <corvane_dsp/FFTConvolver.h>
#include <corvane_dsp/InstructionSet.h>
#include <corvane_dsp/ProcessorCrossfader.h>
#include <corvane_dsp/SmoothGlide.h>
#include <corvane_dsp/SpeakerResonanceFilter.h>
#include <corvane_dsp/VicanekFilter.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace Corvane
{

/** One speaker cabinet heard through a microphone, mono in and out: the speaker-resonance colour mixed
    with the dry signal, a short delay (microphone distance, crossfaded over 10 ms), a gain whose sign is
    the polarity, a partitioned FFT convolution with the impulse response, a high-pass and a low-pass
    filter and an output level.

    Kernels are prepared on the thread that changes settings and handed to the audio thread through a
    triple buffer of convolvers; the audio thread only takes the latest one at block start. Gains, the
    polarity and the resonance amount are single atomic words; the audio thread glides to a new value of
    them over glideMillis (a polarity switch passes through silence), so a level change never steps. The high- and low-pass settings are atomic
    words too, written from any thread; the audio thread alone owns the two filters and, from the first
    block start after a change, glides their corner frequencies to the new ones over filterGlideMillis (on a
    logarithmic scale, the coefficients recomputed every sample of the glide), so a coefficient set is never
    half written while it runs and a corner change never steps the signal. Processing allocates nothing.
*/
template <typename T = float, InstructionSet instructionSet = InstructionSetSSE2>
class IRCabinetProcessor : public SpecializedAudioProcessor<float>
{
public:
    using Convolver = FFTConvolver<float, instructionSet>;
    using Delay = ProcessorCrossfader<DelayMixer<float>, float>;

    /** How long the gains and the resonance amount take to reach a new value. */
    static constexpr double glideMillis = 10.0;
    /** How long the high- and low-pass corners take to reach a new frequency. */
    static constexpr double filterGlideMillis = 25.0;

    explicit IRCabinetProcessor (float rate)
        : SpecializedAudioProcessor<float> (1, 1, rate)
        , resonanceFilter (rate)
        , delay (std::make_unique<DelayMixer<float>> (rate), std::make_unique<DelayMixer<float>> (rate), 10.0f,
                 ScaleType::linear, rate)
    {
        highPassFilter.kind = VicanekFilter<float>::HighPass;
        highPassFilter.frequency = 10.0f;
        highPassFilter.sampleRate = rate;
        highPassFilter.updateCoefficients();
        lowPassFilter.kind = VicanekFilter<float>::LowPass;
        lowPassFilter.frequency = 22000.0f;
        lowPassFilter.sampleRate = rate;
        lowPassFilter.updateCoefficients();
        highPassGlide.reset (std::log2 (highPassFilter.frequency));
        lowPassGlide.reset (std::log2 (lowPassFilter.frequency));
        delay.registerCrossfadedParameter (0);
        delay.registerCrossfadedParameter (1);
        delay.setParameter (2, 0.0f); // the delay starts bypassed
        lastKernel.assign (Convolver::dirac, Convolver::dirac + 64);
        for (auto* glide : { &inputGlide, &outputGlide, &resonanceGlide })
            glide->setLength (glideMillis, static_cast<double> (rate));
        for (auto* glide : { &highPassGlide, &lowPassGlide })
            glide->setLength (filterGlideMillis, static_cast<double> (rate));
        inputGlide.setTurnsSmoothly (true); // a polarity flipped back mid-fade turns round without a corner
    }

    // Kernels (thread that changes settings) ------------------------------------------------------

    /** Installs a new impulse response: trailing samples below 1e-6 are dropped (at least 64 kept), the
        spare convolver is rebuilt at the current block size with a cleared state and published. */
    void setKernel (const float* kernel, int length) { install (kernel, length, 1.0e-6f); }

    /** Installs the 64-sample unit impulse. */
    void setDiracKernel() { install (Convolver::dirac, 64, 0.0f); }

    /** Gives every convolver of the hand-over the memory for kernels up to maxLength samples at the current
        block size, keeping each one's kernel (their convolution state is cleared). Afterwards installing a
        kernel of at most that length touches no heap, so a re-rendering on the audio thread (a microphone
        move taken at block start) allocates nothing. Only while this processor is not processing. */
    void reserveKernelLength (int maxLength)
    {
        maxLength = std::max (maxLength, 64);
        std::vector<float> probe (static_cast<size_t> (maxLength), 0.0f);
        probe[0] = 1.0f;
        for (int i = 0; i < ConcurrentObject<Convolver>::size(); ++i)
        {
            auto& convolver = convolvers.getValue (i);
            const std::vector<float> own (convolver.getKernel(), convolver.getKernel() + convolver.getKernelLength());
            convolver.setKernelAndBlockSize (probe.data(), maxLength, blockSize, 0.0f);
            convolver.setKernelAndBlockSize (own.data(), static_cast<int> (own.size()), blockSize, 0.0f);
        }
        if (lastKernel.capacity() < static_cast<size_t> (maxLength))
            lastKernel.reserve (static_cast<size_t> (maxLength));
    }

    /** The impulse response most recently handed over (after trimming). */
    const std::vector<float>& getKernel() const { return lastKernel; }

    // Delay --------------------------------------------------------------------------------------

    /** 0 bypasses the delay at once; any other value switches it in and crossfades to the new delay. */
    void setDelayInMillis (float millis)
    {
        if (millis == 0.0f)
        {
            delay.setParameter (2, 0.0f);
            return;
        }
        delay.setParameter (2, 1.0f);
        delay.setParameter (0, millis);
    }

    /** With the crossfade off a delay change lands at once in both delay lines. */
    void setDelayCrossfadeEnabled (bool enabled) { delay.setCrossfadeEnabled (enabled); }
    void setDelayReadMode (typename DelayMixer<float>::ReadMode mode)
    {
        delay.getActiveInstance().setReadMode (mode);
        delay.getStandbyInstance().setReadMode (mode);
    }
    Delay& getDelay() { return delay; }

    // Directly written settings -------------------------------------------------------------------

    /** The gain before the convolution, before the polarity: the polarity is its own flag, applied by
        the audio thread to whatever gain it reads, so a gain written by one thread and a polarity switch
        made by another never undo each other. */
    void setInputGain (float gain) { inputGain.store (gain, std::memory_order_relaxed); }
    /** The gain the audio path applies: the set gain with the sign of the polarity. */
    float getInputGain() const
    {
        const float gain = inputGain.load (std::memory_order_relaxed);
        return isPhaseInverted() ? -gain : gain;
    }
    void setOutputGain (float gain) { outputGain.store (gain, std::memory_order_relaxed); }
    float getOutputGain() const { return outputGain.load (std::memory_order_relaxed); }
    void setResonance (float amount) { resonance.store (amount, std::memory_order_relaxed); }
    float getResonance() const { return resonance.load (std::memory_order_relaxed); }

    void setPhaseInverted (bool inverted) { phaseInverted.store (inverted, std::memory_order_relaxed); }
    bool isPhaseInverted() const { return phaseInverted.load (std::memory_order_relaxed); }

    /** Corner frequency of the high-pass; on false the filter passes the signal unchanged (it keeps running).
        Taken by the audio thread at its next block start. */
    void setHighPass (float frequency, bool enabled) { setFilter (highPassSetting, frequency, enabled); }
    void setLowPass (float frequency, bool enabled) { setFilter (lowPassSetting, frequency, enabled); }
    /** A filter as set (settings and coefficients, no memory); the audio thread takes the same settings at
        its next block start. Safe from any thread. */
    VicanekFilter<float> getHighPassFilter() const { return filterAsSet (VicanekFilter<float>::HighPass, highPassSetting); }
    VicanekFilter<float> getLowPassFilter() const { return filterAsSet (VicanekFilter<float>::LowPass, lowPassSetting); }

protected:
    void onSampleRateChange (float rate) override
    {
        highPassFilter.sampleRate = rate;
        lowPassFilter.sampleRate = rate;
        takeFilterSettings (true);
        resonanceFilter.setSampleRate (rate);
        delay.setSampleRate (rate);
        for (auto* glide : { &inputGlide, &outputGlide, &resonanceGlide })
            glide->setLength (glideMillis, static_cast<double> (rate));
        for (auto* glide : { &highPassGlide, &lowPassGlide })
            glide->setLength (filterGlideMillis, static_cast<double> (rate));
    }

    void onBlockSizeChange (int n) override
    {
        blockSize = n;
        const std::vector<float> kernel (lastKernel);
        install (kernel.data(), static_cast<int> (kernel.size()), 1.0e-6f);
        reserveKernelLength (static_cast<int> (kernel.size()));
        delay.setBlockSize (n);
    }

    void onMemoryReset() override
    {
        resonanceFilter.resetMemory();
        convolvers.getInUse().resetMemory();
        delay.resetMemory();
        highPassFilter.resetMemory();
        lowPassFilter.resetMemory();
        playedSinceReset = false;
    }

    void onProcessMono (float* input, float* output, int n) override
    {
        convolvers.acquireLatest();
        takeFilterSettings (false);
        if (n < 1)
            return;
        resonanceGlide.setTarget (getResonance());
        inputGlide.setTarget (getInputGain());
        outputGlide.setTarget (getOutputGain());
        if (! playedSinceReset)
        {
            // Nothing has been heard since the chain was built or reset: it starts as it is set.
            playedSinceReset = true;
            for (auto* glide : { &inputGlide, &outputGlide, &resonanceGlide })
                glide->finish();
            finishFilterGlide (highPassFilter, highPassGlide);
            finishFilterGlide (lowPassFilter, lowPassGlide);
        }
        for (int i = 0; i < n; ++i)
        {
            const double amount = static_cast<double> (resonanceGlide.next());
            const double r = resonanceFilter.process (static_cast<double> (input[i]));
            output[i] = static_cast<float> (r * amount + static_cast<double> (input[i]) * (1.0 - amount));
        }
        delay.process (output, output, n);
        applyGain (inputGlide, output, n);
        convolvers.getInUse().process (output, output, n);
        filterGliding (highPassFilter, highPassGlide, output, n);
        filterGliding (lowPassFilter, lowPassGlide, output, n);
        applyGain (outputGlide, output, n);
    }

private:
    /** Filters in place; while the corner glides (log2 of the frequency), every sample has its own
        coefficients. */
    static void filterGliding (VicanekFilter<float>& filter, SmoothGlide<float>& glide, float* samples, int n)
    {
        if (! glide.isGliding())
        {
            filter.process (samples, n);
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            filter.frequency = std::exp2 (glide.next());
            filter.updateCoefficients();
            samples[i] = filter.processSample (samples[i]);
        }
    }

    static void finishFilterGlide (VicanekFilter<float>& filter, SmoothGlide<float>& glide)
    {
        if (! glide.isGliding())
            return;
        glide.finish();
        filter.frequency = std::exp2 (glide.getCurrent());
        filter.updateCoefficients();
    }

    static void applyGain (SmoothGlide<float>& glide, float* samples, int n)
    {
        if (! glide.isGliding())
        {
            const float gain = glide.getCurrent();
            for (int i = 0; i < n; ++i)
                samples[i] *= gain;
            return;
        }
        for (int i = 0; i < n; ++i)
            samples[i] *= glide.next();
    }

    void install (const float* kernel, int length, float threshold)
    {
        int kept = length;
        if (length > 64)
            while (kept > 64 && std::fabs (kernel[kept - 1]) < threshold)
                --kept;
        auto& spare = convolvers.getSpare();
        spare.setKernelAndBlockSize (kernel, kept, blockSize, 0.0f);
        spare.resetMemory();
        if (kernel != lastKernel.data())
            lastKernel.assign (kernel, kernel + kept);
        else
            lastKernel.resize (static_cast<size_t> (kept));
        convolvers.publish();
    }

    /** A filter's wanted corner and switch, written by any thread. */
    struct FilterSetting
    {
        std::atomic<float> frequency;
        std::atomic<bool> enabled { true };
    };

    void setFilter (FilterSetting& setting, float frequency, bool enabled)
    {
        setting.frequency.store (frequency, std::memory_order_relaxed);
        setting.enabled.store (enabled, std::memory_order_relaxed);
        filterChanges.fetch_add (1, std::memory_order_release);
    }

    VicanekFilter<float> filterAsSet (int kind, const FilterSetting& setting) const
    {
        VicanekFilter<float> filter;
        filter.kind = kind;
        filter.sampleRate = getSampleRate();
        filter.frequency = setting.frequency.load (std::memory_order_relaxed);
        filter.mix = setting.enabled.load (std::memory_order_relaxed) ? 1.0f : 0.0f;
        filter.updateCoefficients();
        return filter;
    }

    /** Audio thread (and rate changes): brings both filters to the wanted settings when they changed. */
    void takeFilterSettings (bool always)
    {
        const int changes = filterChanges.load (std::memory_order_acquire);
        if (! always && changes == filterChangesTaken)
            return;
        filterChangesTaken = changes;
        for (const auto& pair : { std::make_pair (&highPassFilter, &highPassSetting), std::make_pair (&lowPassFilter, &lowPassSetting) })
        {
            VicanekFilter<float>& filter = *pair.first;
            SmoothGlide<float>& glide = pair.first == &highPassFilter ? highPassGlide : lowPassGlide;
            const float frequency = pair.second->frequency.load (std::memory_order_relaxed);
            if (always)
            {
                // Set-up or a rate change: the corner lands at once.
                filter.frequency = frequency;
                filter.updateCoefficients();
                glide.reset (std::log2 (frequency));
            }
            else if (frequency > 0.0f && std::log2 (frequency) != glide.getTarget())
                glide.setTarget (std::log2 (frequency)); // the corner glides there while the block runs
            filter.mix = pair.second->enabled.load (std::memory_order_relaxed) ? 1.0f : 0.0f;
        }
    }

    SpeakerResonanceFilter<double> resonanceFilter;
    ConcurrentObject<Convolver> convolvers;
    VicanekFilter<float> highPassFilter; // audio thread (and set-up)
    VicanekFilter<float> lowPassFilter;
    FilterSetting highPassSetting { 10.0f };
    FilterSetting lowPassSetting { 22000.0f };
    std::atomic<int> filterChanges { 0 };
    int filterChangesTaken = 0; // audio thread
    Delay delay;
    std::atomic<float> inputGain { 1.0f };
    std::atomic<float> outputGain { 1.0f };
    std::atomic<float> resonance { 0.0f };
    std::atomic<bool> phaseInverted { false };
    // Audio thread (and outside processing): the gains and the resonance amount as they move.
    SmoothGlide<float> inputGlide { 1.0f };
    SmoothGlide<float> outputGlide { 1.0f };
    SmoothGlide<float> resonanceGlide { 0.0f };
    SmoothGlide<float> highPassGlide; // log2 of the corner frequencies as they move
    SmoothGlide<float> lowPassGlide;
    bool playedSinceReset = false;
    int blockSize = 64;
    std::vector<float> lastKernel; // thread that changes settings only
};

} // namespace Corvane
