#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>

#include <algorithm>

/** Base of the chain's stand-in blocks: a programmable processor with a real parameter table whose
    audio routines leave the signal as it is (every routine runs in place). It keeps the chain, the
    binders and the presets whole while the real block is built elsewhere.

    Each row: name, range minimum and maximum (linear) and the normalised start value. */
template <typename T>
class PassThroughModule : public Corvane::ProgrammableSpecializedAudioProcessor<T>
{
public:
    struct Row
    {
        const char* name;
        float minimum;
        float maximum;
        float value;
    };

    PassThroughModule (const Corvane::String& name, const Row* rows, int numRows, int numChannels, float sampleRate)
        : Corvane::ProgrammableSpecializedAudioProcessor<T> (name, numRows, numChannels, numChannels, sampleRate)
    {
        for (int i = 0; i < numRows; ++i)
            this->registerParameter (
                i, Corvane::String (rows[i].name), rows[i].value,
                Corvane::Range<float> { rows[i].minimum, rows[i].maximum, Corvane::ScaleType::linear, 0.0f, 0.0f, true,
                                        true });
    }

    /** How many times the block's memory was cleared; lets tests see resets. */
    int getMemoryResetCount() const { return memoryResets; }

protected:
    using Base = Corvane::ProgrammableSpecializedAudioProcessor<T>;
    using Base::onProcessMono;
    using Base::onProcessMonoToDualMono;
    using Base::onProcessMonoToStereo;
    using Base::onProcessStereo;
    using Base::onProcessStereoToDualMono;

    void onMemoryReset() override { ++memoryResets; }

    // The signal passes unchanged (the callers may hand separate input and output buffers).
    void onProcessMono (T* in, T* out, int n) override { copy (in, out, n); }
    void onProcessMonoToStereo (T* in, T* outL, T* outR, int n) override
    {
        copy (in, outL, n);
        copy (in, outR, n);
    }
    void onProcessMonoToDualMono (T* in, T* out1, T* out2, int n) override { onProcessMonoToStereo (in, out1, out2, n); }
    void onProcessStereo (T* inL, T* inR, T* outL, T* outR, int n) override
    {
        copy (inL, outL, n);
        copy (inR, outR, n);
    }
    void onProcessStereoToDualMono (T* in1, T* in2, T* out1, T* out2, int n) override
    {
        onProcessStereo (in1, in2, out1, out2, n);
    }

private:
    static void copy (const T* in, T* out, int n)
    {
        if (in != out && n > 0)
            std::copy (in, in + n, out);
    }

    int memoryResets = 0;
};
