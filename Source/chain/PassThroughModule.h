#pragma once

#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>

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
    void onMemoryReset() override { ++memoryResets; }

private:
    int memoryResets = 0;
};
