#pragma once

#include <corvane_dsp/BufferedAccumulator.h>
#include <corvane_dsp/PitchDetector.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Corvane
{

/** Runs the pitch detector over the sliding window every hop. The current value is the last pitch found,
    in cycles per sample (0 at start and after a reset); with it the detector's confidence (0 .. 1) and the
    window's peak level (largest absolute sample) are kept. Each is one atomic word, written by the
    analysing thread and read by the views; all three are 0 at start and after a reset. */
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
    /** The detector's confidence in the last pitch: 0 when the window held no usable signal. */
    T getLastConfidence() const { return lastConfidence.load (std::memory_order_relaxed); }
    /** The largest absolute sample of the last analysed window. */
    T getLastLevel() const { return lastLevel.load (std::memory_order_relaxed); }

protected:
    void update (const T* window, int size) override
    {
        typename PitchDetector<T>::PitchInfo info;
        detector.detect (window, algorithm, info);
        T peak = T (0);
        for (int i = 0; i < size; ++i)
            peak = std::max (peak, std::abs (window[i]));
        lastLevel.store (peak, std::memory_order_relaxed);
        lastConfidence.store (info.confidence, std::memory_order_relaxed);
        currentValue.store (info.pitch, std::memory_order_relaxed);
    }

    void onReset() override
    {
        currentValue.store (T (0), std::memory_order_relaxed);
        lastConfidence.store (T (0), std::memory_order_relaxed);
        lastLevel.store (T (0), std::memory_order_relaxed);
    }

private:
    PitchDetector<T> detector;
    int algorithm;
    std::atomic<T> currentValue { T (0) };
    std::atomic<T> lastConfidence { T (0) };
    std::atomic<T> lastLevel { T (0) };
};

} // namespace Corvane
