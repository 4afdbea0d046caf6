#pragma once

#include <corvane_dsp/BufferedAccumulator.h>
#include <corvane_dsp/PitchDetector.h>

#include <atomic>

namespace Corvane
{

/** Runs the pitch detector over the sliding window every hop. The current value is the last pitch found,
    in cycles per sample (0 at start and after a reset); it is one atomic word, written by the analysing
    thread and read by the views. */
template <typename T>
class PitchAccumulator : public BufferedAccumulator<T, T>
{
public:
    PitchAccumulator (int algorithmToUse, int windowSize, float sampleRate, int hopSize)
        : BufferedAccumulator<T, T> (windowSize, hopSize)
        , detector (windowSize, sampleRate)
        , algorithm (algorithmToUse)
    {
    }

    void getCurrentValue (T& out) const override { out = currentValue.load (std::memory_order_relaxed); }
    T getCurrentValue() const { return currentValue.load (std::memory_order_relaxed); }

    /** Sets the value directly (restoring a reading). */
    void setCurrentValue (T value) { currentValue.store (value, std::memory_order_relaxed); }

    const PitchDetector<T>& getDetector() const { return detector; }
    T getLastConfidence() const { return lastConfidence; }

protected:
    void update (const T* window, int size) override
    {
        typename PitchDetector<T>::PitchInfo info;
        detector.detect (window, algorithm, info);
        lastConfidence = info.confidence;
        currentValue.store (info.pitch, std::memory_order_relaxed);
    }

    void onReset() override { currentValue.store (T (0), std::memory_order_relaxed); }

private:
    PitchDetector<T> detector;
    int algorithm;
    std::atomic<T> currentValue { T (0) };
    T lastConfidence = T (0);
};

} // namespace Corvane
