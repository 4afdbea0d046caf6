#pragma once

#include <corvane_dsp/PolyphaseIIR2XResampler.h>

namespace Corvane
{

/** 2x interpolator: each input sample feeds both branches; branch 0 gives the even and branch 1 the odd
    output sample. Unity pass-band gain. */
template <typename T, InstructionSet instructionSet = InstructionSetSSE2>
class PolyphaseIIR2XUpsampler : public PolyphaseIIR2XResampler<T, instructionSet>
{
public:
    using PolyphaseIIR2XResampler<T, instructionSet>::PolyphaseIIR2XResampler;

    /** Upsamples n samples of one channel (0 left or mono, 1 right) into 2n samples. */
    void upsample (const T* input, T* output, int n, int channel)
    {
        if (this->template runFastBlock<false> (&input, &output, 1, n, channel))
            return;
        auto& state = this->memory[channel & 1];
        for (int m = 0; m < n; ++m)
        {
            const T x = input[m];
            this->runSections (x, x, output[2 * m], output[2 * m + 1], state);
        }
    }

    /** Upsamples both channels; a null right input skips the right channel. */
    void upsample (const T* inputLeft, const T* inputRight, T* outputLeft, T* outputRight, int n)
    {
        if (inputRight != nullptr && outputRight != nullptr)
        {
            const T* inputs[2] = {inputLeft, inputRight};
            T* outputs[2] = {outputLeft, outputRight};
            if (this->template runFastBlock<false> (inputs, outputs, 2, n, 0))
                return;
        }
        upsample (inputLeft, outputLeft, n, 0);
        if (inputRight != nullptr && outputRight != nullptr)
            upsample (inputRight, outputRight, n, 1);
    }
};

} // namespace Corvane
