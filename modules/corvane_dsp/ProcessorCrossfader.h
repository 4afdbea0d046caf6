#pragma once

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

/** Two instances of a DSP object with crossfaded parameter changes.

    The active instance produces the output. A change of a parameter registered as crossfaded is
    queued (lock-free, the latest value per parameter, from any number of threads: the window and a
    MIDI controller on the audio thread may change the same parameter); at the next block the standby
    instance receives it, both run, and the output fades from the active to the standby instance; at the
    end of the fade they swap roles and their parameters are made equal again. Other parameters go to
    both instances at once. The instances keep their places (only the index of the active one flips),
    so a thread that sets both meanwhile reaches both.

    What P must offer: process (in, out, n) for mono, process (in, outL, outR, n) for mono to stereo and
    process (inL, inR, outL, outR, n) for stereo (only the layouts the owner uses), setParameter (index,
    value), getParameter (index) for the current value, resetMemory(), copyMemory (other) and
    setSampleRate (rate).

    Processing allocates nothing: a block longer than the standby buffers is processed in pieces of
    their capacity.
*/
template <typename P, typename T>
class ProcessorCrossfader
{
public:
    /** Takes both instances; the crossfade lasts crossfadeMillis at the first instance's rate. The standby
        buffers start with room for 512 samples. */
    ProcessorCrossfader (std::unique_ptr<P> first, std::unique_ptr<P> second, float crossfadeMillis, ScaleType curve,
                         float sampleRate)
        : instances { std::move (first), std::move (second) }
        , crossfadeCurve (curve)
        , rate (sampleRate)
    {
        parameterChanges.reserve (16);
        setCrossfadeLength (lengthInSamples (static_cast<double> (crossfadeMillis), sampleRate));
        setBlockSize (512);
    }

    virtual ~ProcessorCrossfader() = default;

    ProcessorCrossfader (const ProcessorCrossfader&) = delete;
    ProcessorCrossfader& operator= (const ProcessorCrossfader&) = delete;

    /** Registers a crossfaded parameter (once per index, before processing starts). */
    void registerCrossfadedParameter (int index)
    {
        if (findSlot (index) == nullptr)
        {
            parameterChanges.push_back (std::make_unique<PendingValue<T>> (T (-1)));
            parameterIndices.push_back (index);
        }
    }

    /** From any thread: a crossfaded parameter is queued for the next block, any other goes to both
        instances at once. */
    void setParameter (int index, T value)
    {
        if (crossfadeEnabled)
            if (auto* slot = findSlot (index))
            {
                slot->post (value);
                return;
            }
        instances[0]->setParameter (index, value);
        instances[1]->setParameter (index, value);
    }

    void process (const T* input, T* output, int n)
    {
        takeQueuedChanges();
        if (!crossfading)
        {
            getActiveInstance().process (input, output, n);
            return;
        }
        for (int done = 0; done < n;)
        {
            const int chunk = std::min (n - done, standbyBuffers.size());
            if (fadesStandbyInput())
                getStandbyInstance().process (fadedInput (input + done, 0, chunk), standbyBuffers[0], chunk);
            else
                getStandbyInstance().process (input + done, standbyBuffers[0], chunk);
            getActiveInstance().process (input + done, output + done, chunk);
            mix (output + done, standbyBuffers[0], chunk);
            crossfadePosition += chunk;
            done += chunk;
        }
        finishCrossfadeIfDone();
    }

    void process (const T* input, T* outputLeft, T* outputRight, int n)
    {
        takeQueuedChanges();
        if (!crossfading)
        {
            getActiveInstance().process (input, outputLeft, outputRight, n);
            return;
        }
        for (int done = 0; done < n;)
        {
            const int chunk = std::min (n - done, standbyBuffers.size());
            if (fadesStandbyInput())
                getStandbyInstance().process (fadedInput (input + done, 0, chunk), standbyBuffers[0], standbyBuffers[1], chunk);
            else
                getStandbyInstance().process (input + done, standbyBuffers[0], standbyBuffers[1], chunk);
            getActiveInstance().process (input + done, outputLeft + done, outputRight + done, chunk);
            mix (outputLeft + done, standbyBuffers[0], chunk);
            mix (outputRight + done, standbyBuffers[1], chunk);
            crossfadePosition += chunk;
            done += chunk;
        }
        finishCrossfadeIfDone();
    }

    void process (const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int n)
    {
        takeQueuedChanges();
        if (!crossfading)
        {
            getActiveInstance().process (inputLeft, inputRight, outputLeft, outputRight, n);
            return;
        }
        for (int done = 0; done < n;)
        {
            const int chunk = std::min (n - done, standbyBuffers.size());
            if (fadesStandbyInput())
                getStandbyInstance().process (fadedInput (inputLeft + done, 0, chunk),
                                              inputRight != nullptr ? fadedInput (inputRight + done, 1, chunk) : nullptr,
                                              standbyBuffers[0], standbyBuffers[1], chunk);
            else
                getStandbyInstance().process (inputLeft + done, inputRight != nullptr ? inputRight + done : nullptr,
                                              standbyBuffers[0], standbyBuffers[1], chunk);
            getActiveInstance().process (inputLeft + done, inputRight != nullptr ? inputRight + done : nullptr,
                                     outputLeft + done, outputRight + done, chunk);
            mix (outputLeft + done, standbyBuffers[0], chunk);
            mix (outputRight + done, standbyBuffers[1], chunk);
            crossfadePosition += chunk;
            done += chunk;
        }
        finishCrossfadeIfDone();
    }

    /** Keeps the crossfade's duration at the new rate and passes the rate to both instances. Not while
        processing. */
    void setSampleRate (float newRate)
    {
        const double duration =
            std::max (0.0, static_cast<double> (crossfadeLength) * 1000.0 / static_cast<double> (rate));
        setCrossfadeLength (lengthInSamples (duration, newRate));
        crossfadePosition = 0;
        instances[0]->setSampleRate (newRate);
        instances[1]->setSampleRate (newRate);
        rate = newRate;
    }

    /** Grows the standby buffers to the smallest power of two holding n samples; never shrinks. Not while
        processing. */
    void setBlockSize (int n)
    {
        standbyBuffers.grow (n);
    }

    /** Clears both instances and restarts the crossfade position. */
    void resetMemory()
    {
        instances[0]->resetMemory();
        instances[1]->resetMemory();
        crossfadePosition = 0;
    }

    /** The standby instance's input rises from silence over this many samples at the start of each
        crossfade (0, the default: at once). For an instance that starts from silence, so the note it
        takes up mid-way does not enter it as a step, which it would carry on (a reverberator: a burst of
        treble in its tail, heard as the crossfade brings it in). With a fade, the standby instance
        processes in place (its input and output buffers the same). Not while processing. */
    void setStandbyInputFadeLength (int samples) { standbyInputFadeLength = std::max (0, samples); }
    int getStandbyInputFadeLength() const { return standbyInputFadeLength; }

    void setCrossfadeEnabled (bool enabled) { crossfadeEnabled = enabled; }
    void setCopyMemoryOnStart (bool copy) { copyMemoryOnStart = copy; }
    bool isCrossfading() const { return crossfading; }
    int getCrossfadeLength() const { return crossfadeLength; }
    int getStandbyBuffersSize() const { return standbyBuffers.size(); }
    P& getActiveInstance() { return *instances[activeIndex.load (std::memory_order_acquire)]; }
    P& getStandbyInstance() { return *instances[1 - activeIndex.load (std::memory_order_acquire)]; }

private:
    static int lengthInSamples (double millis, float sampleRate)
    {
        const double samples = std::ceil (millis * static_cast<double> (sampleRate) / 1000.0);
        if (!(samples > 0.0) || samples > static_cast<double> (std::numeric_limits<int>::max()))
            return 0;
        return static_cast<int> (samples);
    }

    void setCrossfadeLength (int length)
    {
        crossfadeLength = length;
        crossfadeStep = length > 0 ? T (1) / static_cast<T> (length) : T (1);
    }

    PendingValue<T>* findSlot (int index)
    {
        // The indices are kept apart from the slots: the writer never reads a value the audio thread owns.
        for (size_t i = 0; i < parameterIndices.size(); ++i)
            if (parameterIndices[i] == index)
                return parameterChanges[i].get();
        return nullptr;
    }

    static bool differ (T a, T b) { return !(a == b); } // NaN on either side counts as a difference

    bool fadesStandbyInput() const { return crossfadePosition < standbyInputFadeLength; }

    /** Standby buffer `side` filled with count samples of input under the rising input fade, from the
        crossfade's position on: p - sin(2 pi p) / (2 pi), flat at both ends. */
    T* fadedInput (const T* input, int side, int count)
    {
        constexpr double twoPi = 6.283185307179586476925;
        T* faded = standbyBuffers[side];
        const double step = 1.0 / static_cast<double> (standbyInputFadeLength);
        for (int i = 0; i < count; ++i)
        {
            const double p = std::min (1.0, static_cast<double> (crossfadePosition + i) * step);
            faded[i] = input[i] * static_cast<T> (p - std::sin (twoPi * p) / twoPi);
        }
        return faded;
    }

    void takeQueuedChanges()
    {
        if (!crossfadeEnabled || crossfading)
            return;
        bool started = false;
        P& activeInstance = getActiveInstance();
        P& standbyInstance = getStandbyInstance();
        for (size_t i = 0; i < parameterChanges.size(); ++i)
        {
            T value;
            if (! parameterChanges[i]->take (value))
                continue;
            const int index = parameterIndices[i];
            if (differ (value, static_cast<T> (activeInstance.getParameter (index))))
            {
                standbyInstance.setParameter (index, value);
                started = true;
            }
        }
        if (started)
        {
            crossfading = true;
            if (copyMemoryOnStart)
                standbyInstance.copyMemory (activeInstance);
        }
    }

    void mix (T* output, const T* standby, int count)
    {
        // A zero-length crossfade runs at full weight from its first sample.
        const T start = crossfadeLength > 0 ? static_cast<T> (crossfadePosition) * crossfadeStep : T (1);
        Arrays::crossfade (output, standby, count, crossfadeStep, crossfadeCurve, start);
    }

    void finishCrossfadeIfDone()
    {
        if (crossfadePosition < crossfadeLength)
            return;
        P& activeInstance = getActiveInstance();
        P& standbyInstance = getStandbyInstance();
        for (const int index : parameterIndices)
        {
            const auto standbyValue = standbyInstance.getParameter (index);
            if (differ (static_cast<T> (standbyValue), static_cast<T> (activeInstance.getParameter (index))))
                activeInstance.setParameter (index, static_cast<T> (standbyValue));
        }
        activeIndex.store (1 - activeIndex.load (std::memory_order_relaxed), std::memory_order_release);
        activeInstance.resetMemory(); // the faded-out instance, now the standby, waits cleared
        crossfading = false;
        crossfadePosition = 0;
    }

    std::unique_ptr<P> instances[2]; // fixed places; activeIndex says which one is active
    std::atomic<int> activeIndex { 0 };
    std::vector<std::unique_ptr<PendingValue<T>>> parameterChanges; // per registered index, the latest value
    std::vector<int> parameterIndices; // registration order, fixed once processing starts
    bool crossfadeEnabled = true;
    bool crossfading = false;
    bool copyMemoryOnStart = false;
    ScaleType crossfadeCurve;
    int crossfadeLength = 0;
    int crossfadePosition = 0;
    int standbyInputFadeLength = 0;
    T crossfadeStep = T (1);
    StandbyBuffers<T> standbyBuffers;
    float rate;
};

} // namespace Corvane
