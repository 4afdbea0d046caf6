#pragma once

#include <corvane_dsp/PolyphaseIIR2XResampler.h>

namespace Corvane
{

/** 2x decimator: pairs (even, odd) of high-rate samples enter branch 0 and branch 1; output m is
    0.5 (branch 0 of pair m + branch 1 of pair m - 1), the half-band filter followed by taking every
    second sample, with unity pass-band gain. */
template <typename T, InstructionSet instructionSet = InstructionSetSSE2>
class PolyphaseIIR2XDownsampler : public PolyphaseIIR2XResampler<T, instructionSet>
{
public:
    using PolyphaseIIR2XResampler<T, instructionSet>::PolyphaseIIR2XResampler;

    /** Decimates count high-rate samples of one channel into count / 2 samples (input is not changed;
        input and output may be the same array). */
    void downsample (const T* input, T* output, int count, int channel)
    {
        if (this->template runFastBlock<true> (&input, &output, 1, count / 2, channel))
            return;
        auto& state = this->memory[channel & 1];
        const int n = count / 2;
        const int last = 2 * (this->sectionCount - 1) + 1; // branch 1 of the last section
        for (int m = 0; m < n; ++m)
        {
            const T previousBranch1 = state.previousOutputs[static_cast<size_t> (last)];
            T y0, y1;
            this->runSections (input[2 * m], input[2 * m + 1], y0, y1, state);
            output[m] = T (0.5) * y0 + T (0.5) * previousBranch1;
        }
    }

    /** Decimates both channels; a null right input skips the right channel. */
    void downsample (const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int count)
    {
        if (inputRight != nullptr && outputRight != nullptr)
        {
            const T* inputs[2] = {inputLeft, inputRight};
            T* outputs[2] = {outputLeft, outputRight};
            if (this->template runFastBlock<true> (inputs, outputs, 2, count / 2, 0))
                return;
        }
        downsample (inputLeft, outputLeft, count, 0);
        if (inputRight != nullptr && outputRight != nullptr)
            downsample (inputRight, outputRight, count, 1);
    }
};

} // namespace Corvane
