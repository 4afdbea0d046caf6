#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>
#include <corvane_core/math/Crossfade.h>
#include <corvane_core/math/ScaleType.h>
#include <corvane_dsp/PendingValue.h>
#include <corvane_dsp/StandbyBuffers.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Corvane
{

/** Two identical programmable processors with crossfaded parameter changes.

    The active processor makes the sound; the standby one waits. A change of a parameter registered as
    crossfaded is queued (lock-free, latest value per parameter, from any thread); at the next block
    start it is applied to the standby processor and the output fades from the active to the standby one
    over a fixed time, after which they swap roles and the new standby is reset. With a warm-up time set,
    the standby processor first runs unheard on the same input for that long, so that a processor with a
    long memory (a convolution) is faded in with its full history instead of starting from silence. Every
    other call (rate, block size, modes, routing, tempo, memory reset, defaults, ranges, metadata and
    changes of other parameters) reaches both processors at once. The crossfader presents the wrapped processors' parameters as its own.

    Processing allocates nothing: the standby output buffers grow on block-size changes only, and a
    block longer than them is crossfaded in pieces.
*/
template <typename T>
class SpecializedAudioProcessorCrossfader : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    using Processor = ProgrammableSpecializedAudioProcessor<T>;
    using ProcessingMode = AudioProcessor::ProcessingMode;
    using RoutingMode = AudioProcessor::RoutingMode;

    SpecializedAudioProcessorCrossfader (std::unique_ptr<Processor> first, std::unique_ptr<Processor> second,
                                         float crossfadeMillis, ScaleType curve)
        : Processor (first->getName(), first->getNumParameters(), first->getNumInputChannels(),
                     first->getNumOutputChannels(), first->getSampleRate())
        , crossfadeCurve (curve)
    {
        processors[0] = std::move (first);
        processors[1] = std::move (second);
        parameterChanges.reserve (16);
        standbyOutputBuffers.grow (512);
        Processor& firstProcessor = *processors[0];
        setCrossfadeLength (lengthInSamples (static_cast<double> (crossfadeMillis), firstProcessor.getSampleRate()));
        this->setMasterProcessingMode (firstProcessor.getMasterProcessingMode(), true);
        this->setProcessingMode (firstProcessor.getProcessingMode());
        this->setRoutingMode (firstProcessor.getRoutingMode());
        for (int i = 0; i < firstProcessor.getNumParameters(); ++i)
            this->registerParameter (i, firstProcessor.getParameterName (i), firstProcessor.getParameterDefaultValue (i),
                                     firstProcessor.getParameterRange (i));
        const auto& metadata = firstProcessor.getMetadata();
        for (auto it = metadata.begin(); it != metadata.end(); ++it)
            this->registerMetadata (it->value.name, it->value.value);
        this->reloadProgram();
    }

    ~SpecializedAudioProcessorCrossfader() override
    {
        processors[1 - activeIndex.load()].reset();
        processors[activeIndex.load()].reset();
    }

    /** Marks a parameter as crossfaded (once per index; on the message thread before processing starts). */
    void addCrossfadedParameter (int index)
    {
        for (const int existing : crossfadedIndices)
            if (existing == index)
                return;
        parameterChanges.push_back (std::make_unique<PendingValue<float>> (-1.0f));
        crossfadedIndices.push_back (index);
    }

    Processor& getActiveProcessor() { return *processors[activeIndex.load (std::memory_order_acquire)]; }
    Processor& getStandbyProcessor() { return *processors[1 - activeIndex.load (std::memory_order_acquire)]; }
    /** True while a crossfade runs; safe to ask from any thread (the audio thread starts and ends it). */
    bool isCrossfading() const { return crossfading.load (std::memory_order_acquire); }

    /** Audio thread, at block start: fades the standby processor in, its settings having been prepared by
        the owner beforehand (for example a kernel rendered elsewhere and handed over). Nothing happens
        while a crossfade runs already. */
    void beginCrossfade()
    {
        if (! crossfading.load (std::memory_order_relaxed))
            crossfading.store (true, std::memory_order_release);
    }
    int getCrossfadeLength() const { return crossfadeLength; }
    int getCrossfadePosition() const { return crossfadePosition; }

    /** How long the standby processor runs unheard before each crossfade (message thread, before processing
        starts; kept in milliseconds across rate changes). */
    void setWarmUpMillis (double millis)
    {
        warmUpMillis = std::max (0.0, millis);
        warmUpLength = lengthInSamples (warmUpMillis, processors[0]->getSampleRate());
    }
    int getWarmUpLength() const { return warmUpLength; }
    /** Audio thread: true while a crossfade has begun but the standby processor still runs unheard. */
    bool isWarmingUp() const { return crossfading.load (std::memory_order_relaxed) && warmUpPosition < warmUpLength; }

    /** Audio thread, at block start: drops a crossfade whose standby processor still warms up (nothing of
        it was heard), so that newer settings can replace the standby's before any fade is heard. The
        standby is cleared and waits, as after a swap. False (and nothing happens) when no crossfade
        warms up. */
    bool abandonWarmUp()
    {
        if (! isWarmingUp())
            return false;
        getStandbyProcessor().resetMemory();
        warmUpPosition = 0;
        crossfadePosition = 0;
        crossfading.store (false, std::memory_order_release);
        return true;
    }

    bool isRoutingModeSupported (RoutingMode::Value mode) const override
    {
        return processors[activeIndex.load (std::memory_order_acquire)]->isRoutingModeSupported (mode);
    }

protected:
    void onSampleRateChange (float newRate) override
    {
        const float previousRate = processors[0]->getSampleRate();
        const double duration = previousRate > 0.0f ? std::max (0.0, crossfadeLength * 1000.0 / previousRate) : 0.0;
        setCrossfadeLength (lengthInSamples (duration, newRate));
        warmUpLength = lengthInSamples (warmUpMillis, newRate);
        crossfadePosition = 0;
        warmUpPosition = 0;
        for (auto& p : processors)
            p->setSampleRate (newRate);
    }

    void onBlockSizeChange (int newSize) override
    {
        for (auto& p : processors)
            p->setBlockSize (newSize);
        standbyOutputBuffers.grow (newSize);
    }

    void onMemoryReset() override
    {
        for (auto& p : processors)
            p->resetMemory();
        crossfadePosition = 0;
        warmUpPosition = 0;
    }

    void onBpmChange (float bpm) override
    {
        for (auto& p : processors)
            p->setBpm (bpm);
    }
    void onMasterProcessingModeChange (ProcessingMode::Value mode) override
    {
        for (auto& p : processors)
            p->setMasterProcessingMode (mode, true);
    }
    void onProcessingModeChange (ProcessingMode::Value mode) override
    {
        for (auto& p : processors)
            p->setProcessingMode (mode);
    }
    void onRoutingModeChange (RoutingMode::Value mode) override
    {
        for (auto& p : processors)
            p->setRoutingMode (mode);
    }

    void onProcessMono (T* in, T* out, int n) override
    {
        run (n, [&] (Processor& p, int offset, int count, T* o1, T*) {
            p.processMono (in + offset, o1 != nullptr ? o1 : out + offset, count);
        }, out, nullptr);
    }
    void onProcessMonoToStereo (T* in, T* outL, T* outR, int n) override
    {
        run (n, [&] (Processor& p, int offset, int count, T* o1, T* o2) {
            p.processMonoToStereo (in + offset, o1 != nullptr ? o1 : outL + offset, o2 != nullptr ? o2 : outR + offset,
                                   count);
        }, outL, outR);
    }
    void onProcessMonoToDualMono (T* in, T* out1, T* out2, int n) override
    {
        run (n, [&] (Processor& p, int offset, int count, T* o1, T* o2) {
            p.processMonoToDualMono (in + offset, o1 != nullptr ? o1 : out1 + offset, o2 != nullptr ? o2 : out2 + offset,
                                     count);
        }, out1, out2);
    }
    void onProcessStereo (T* inL, T* inR, T* outL, T* outR, int n) override
    {
        run (n, [&] (Processor& p, int offset, int count, T* o1, T* o2) {
            p.processStereo (inL + offset, inR + offset, o1 != nullptr ? o1 : outL + offset,
                             o2 != nullptr ? o2 : outR + offset, count);
        }, outL, outR);
    }
    void onProcessStereoToDualMono (T* in1, T* in2, T* out1, T* out2, int n) override
    {
        run (n, [&] (Processor& p, int offset, int count, T* o1, T* o2) {
            p.processStereoToDualMono (in1 + offset, in2 + offset, o1 != nullptr ? o1 : out1 + offset,
                                       o2 != nullptr ? o2 : out2 + offset, count);
        }, out1, out2);
    }

    void onParameterValueChange (int index, float value) override
    {
        for (size_t i = 0; i < crossfadedIndices.size(); ++i)
            if (crossfadedIndices[i] == index)
            {
                parameterChanges[i]->post (value);
                return;
            }
        for (auto& p : processors)
            p->setParameterValue (index, value);
    }
    void onParameterDefaultValueChange (int index, float value) override
    {
        for (auto& p : processors)
            p->setParameterDefaultValue (index, value);
    }
    void onParameterRangeChange (int index, const Range<float>& range) override
    {
        for (auto& p : processors)
            p->setParameterRange (index, range);
    }
    void onCurrentParametersSetAsDefaultValue() override
    {
        for (auto& p : processors)
            p->setCurrentParametersAsDefaultValue();
    }
    void onMetadataValueChange (const String& key, const Variant& value) override
    {
        for (auto& p : processors)
            p->setMetadataValue (key, value);
    }
    bool onParameterValueChangeRequested (int index, float value) override
    {
        return getActiveProcessor().isParameterValueChangeAllowed (index, value);
    }
    Result onMetadataValueChangeRequested (const String& key, const Variant& value) override
    {
        return getActiveProcessor().isMetadataValueChangeAllowed (key, value);
    }

private:
    static int lengthInSamples (double millis, float sampleRate)
    {
        const double samples = std::ceil (millis * static_cast<double> (sampleRate) / 1000.0);
        if (! (samples > 0.0) || samples > static_cast<double> (std::numeric_limits<int>::max()))
            return 0;
        return static_cast<int> (samples);
    }

    void setCrossfadeLength (int length)
    {
        crossfadeLength = length;
        crossfadeStep = length > 0 ? 1.0f / static_cast<float> (length) : 1.0f;
    }

    void takeQueuedChanges()
    {
        if (crossfading.load (std::memory_order_relaxed))
            return;
        for (size_t i = 0; i < parameterChanges.size(); ++i)
        {
            float value;
            if (! parameterChanges[i]->take (value))
                continue;
            const int index = crossfadedIndices[i];
            if (! (value == getActiveProcessor().getParameterValue (index)))
            {
                getStandbyProcessor().setParameterValue (index, value);
                crossfading.store (true, std::memory_order_release);
            }
        }
    }

    /** One block: the active processor alone, or both with the standby faded in. The callback runs a
        processor on [offset, offset + count) into the caller's outputs (null buffers) or the given ones. */
    template <typename Run>
    void run (int n, Run&& runProcessor, T* out1, T* out2)
    {
        takeQueuedChanges();
        Processor& activeProcessor = *processors[activeIndex.load (std::memory_order_relaxed)];
        Processor& standbyProcessor = *processors[1 - activeIndex.load (std::memory_order_relaxed)];
        if (! crossfading.load (std::memory_order_relaxed))
        {
            runProcessor (activeProcessor, 0, n, nullptr, nullptr);
            return;
        }
        const int piece = standbyOutputBuffers.size();
        for (int done = 0; done < n;)
        {
            const int count = std::min (n - done, piece);
            T* s1 = standbyOutputBuffers[0];
            T* s2 = standbyOutputBuffers[1];
            if (warmUpPosition < warmUpLength)
            {
                // Unheard: the standby takes the input history the crossfade will need.
                const int warm = std::min (count, warmUpLength - warmUpPosition);
                runProcessor (standbyProcessor, done, warm, s1, out2 != nullptr ? s2 : nullptr);
                runProcessor (activeProcessor, done, warm, nullptr, nullptr);
                warmUpPosition += warm;
                done += warm;
                continue;
            }
            runProcessor (standbyProcessor, done, count, s1, out2 != nullptr ? s2 : nullptr);
            runProcessor (activeProcessor, done, count, nullptr, nullptr);
            const T start = crossfadeLength > 0 ? static_cast<T> (crossfadePosition) * crossfadeStep : T (1);
            Arrays::crossfade (out1 + done, s1, count, static_cast<T> (crossfadeStep), crossfadeCurve, start);
            if (out2 != nullptr)
                Arrays::crossfade (out2 + done, s2, count, static_cast<T> (crossfadeStep), crossfadeCurve, start);
            crossfadePosition += count;
            done += count;
        }
        if (warmUpPosition < warmUpLength || crossfadePosition < crossfadeLength)
            return;
        for (const int index : crossfadedIndices)
        {
            const float standbyValue = standbyProcessor.getParameterValue (index);
            if (! (standbyValue == activeProcessor.getParameterValue (index)))
                activeProcessor.setParameterValue (index, standbyValue);
        }
        // The swap only flips the index: the two processors never move, so a thread that forwards a change
        // to both meanwhile still reaches both.
        activeIndex.store (1 - activeIndex.load (std::memory_order_relaxed), std::memory_order_release);
        activeProcessor.resetMemory(); // the faded-out processor, now the standby, waits cleared
        crossfading.store (false, std::memory_order_release);
        crossfadePosition = 0;
        warmUpPosition = 0;
    }

    std::unique_ptr<Processor> processors[2]; // fixed places; activeIndex says which one is active
    std::atomic<int> activeIndex { 0 };
    std::vector<std::unique_ptr<PendingValue<float>>> parameterChanges; // per crossfaded index, the latest value
    std::vector<int> crossfadedIndices; // registration order, fixed once processing starts
    std::atomic<bool> crossfading { false }; // written by the audio thread only
    ScaleType crossfadeCurve;
    int crossfadeLength = 0;
    int crossfadePosition = 0;
    float crossfadeStep = 1.0f;
    double warmUpMillis = 0.0;
    int warmUpLength = 0;
    int warmUpPosition = 0;
    StandbyBuffers<T> standbyOutputBuffers;
};

} // namespace Corvane
