#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>

#include <atomic>

/** A test processor: output = input x gain + offset, with a counter of processed samples; parameter 0
    holds the gain (normalised, range 0..10), parameter 1 a value that only is stored. */
class ConstantProcessor : public Corvane::ProgrammableSpecializedAudioProcessor<float>
{
public:
    explicit ConstantProcessor (float offsetValue, float rate = 44100.0f)
        : ProgrammableSpecializedAudioProcessor<float> ("Constant", 2, 1, 2, rate)
        , offset (offsetValue)
    {
        registerParameter (0, "Gain", 0.1f, Corvane::Range<float> { 0.0f, 10.0f, Corvane::ScaleType::linear, 0, 0, true, true });
        registerParameter (1, "Other", 0.0f, Corvane::Range<float> { 0.0f, 1.0f, Corvane::ScaleType::linear, 0, 0, true, true });
        reloadProgram();
    }
    float offset;
    float gain = 1.0f;
    std::atomic<float> other { 0.0f };
    std::atomic<long> processed { 0 };
    int resets = 0;

protected:
    void onProcessMono (float* in, float* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * gain + offset;
        processed += n;
    }
    void onParameterValueChange (int index, float value) override
    {
        if (index == 0)
            gain = value * 10.0f;
        else
            other.store (value);
    }
    void onMemoryReset() override { ++resets; }
};
