#pragma once

#include <atomic>

/** Stand-in for the input peak holder: the largest absolute input sample since the editor last cleared
    it; written by the audio thread, read and cleared by the editor. */
class PeakHold
{
public:
    float getValue() const { return value.load (std::memory_order_relaxed); }
    void setValue (float v) { value.store (v, std::memory_order_relaxed); }

private:
    std::atomic<float> value { 0.0f };
};
