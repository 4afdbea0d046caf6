#pragma once

#include <corvane_dsp/BasePolyphaseIIR2XResampler.h>
#include <corvane_dsp/InstructionSet.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Corvane
{

/** A 2x half-band polyphase IIR filter with state for two channels: two branches of n first-order
    allpass sections in z^-2, each section y[m] = (x[m] - y[m-1]) a + x[m-1]. The coefficients of a
    section are kept as a pair (branch 0, branch 1) and so is its memory, so both branches run side by
    side in one two-lane vector. */
template <typename T, InstructionSet instructionSet = InstructionSetSSE2>
class PolyphaseIIR2XResampler : public BasePolyphaseIIR2XResampler<T>
{
public:
    PolyphaseIIR2XResampler (const T* branch0, const T* branch1, int n)
        : sectionCount (n)
        , coefficients (static_cast<size_t> (2 * n), T (0))
    {
        for (int i = 0; i < n; ++i)
        {
            coefficients[static_cast<size_t> (2 * i)] = branch0[i];
            coefficients[static_cast<size_t> (2 * i + 1)] = branch1[i];
        }
        for (auto& channel : memory)
        {
            channel.previousInputs.assign (static_cast<size_t> (2 * n), T (0));
            channel.previousOutputs.assign (static_cast<size_t> (2 * n), T (0));
        }
        resetMemory();
        this->computeLatency (n, branch0, branch1);
    }

    virtual ~PolyphaseIIR2XResampler() = default;

    virtual void resetMemory()
    {
        for (int channel = 0; channel < 2; ++channel)
            resetChannelMemory (channel);
    }
    /** Clears one channel's memory (0 or 1), the other's left as it is. Allocates nothing. */
    void resetChannelMemory (int channel)
    {
        auto& state = memory[channel & 1];
        std::fill (state.previousInputs.begin(), state.previousInputs.end(), T (0));
        std::fill (state.previousOutputs.begin(), state.previousOutputs.end(), T (0));
    }
    virtual void resetCoeffs() { std::fill (coefficients.begin(), coefficients.end(), T (0)); }
    virtual void setBlockSize (int) {}

    int getSectionCount() const { return sectionCount; }
    T getCoefficient (int branch, int section) const
    {
        return coefficients[static_cast<size_t> (2 * section + branch)];
    }

protected:
    struct ChannelMemory
    {
        std::vector<T> previousInputs;  // pairs (branch 0, branch 1) per section
        std::vector<T> previousOutputs; // pairs (branch 0, branch 1) per section
    };

    /** Runs the pair (in0 into branch 0, in1 into branch 1) through every section of one channel. */
    void runSections (T in0, T in1, T& out0, T& out1, ChannelMemory& channel)
    {
        T* x1 = channel.previousInputs.data();
        T* y1 = channel.previousOutputs.data();
        const T* a = coefficients.data();
#if defined(__SSE2__)
        if constexpr (instructionSet == InstructionSetSSE2 && std::is_same_v<T, double>)
        {
            __m128d v = _mm_set_pd (in1, in0);
            for (int i = 0; i < sectionCount; ++i)
            {
                const __m128d prevIn = _mm_loadu_pd (x1 + 2 * i);
                const __m128d prevOut = _mm_loadu_pd (y1 + 2 * i);
                const __m128d coeff = _mm_loadu_pd (a + 2 * i);
                const __m128d y = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (v, prevOut), coeff), prevIn);
                _mm_storeu_pd (x1 + 2 * i, v);
                _mm_storeu_pd (y1 + 2 * i, y);
                v = y;
            }
            out0 = _mm_cvtsd_f64 (v);
            out1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
            return;
        }
#endif
        T v0 = in0, v1 = in1;
        for (int i = 0; i < sectionCount; ++i)
        {
            const T y0 = (v0 - y1[2 * i]) * a[2 * i] + x1[2 * i];
            const T yb = (v1 - y1[2 * i + 1]) * a[2 * i + 1] + x1[2 * i + 1];
            x1[2 * i] = v0;
            x1[2 * i + 1] = v1;
            y1[2 * i] = y0;
            y1[2 * i + 1] = yb;
            v0 = y0;
            v1 = yb;
        }
        out0 = v0;
        out1 = v1;
    }

#if defined(__SSE2__)
    /** Block kernel with the state of N sections held in registers for the whole block, for one or two
        channels side by side (independent chains, so the processor overlaps them). A section's previous
        input is the previous section's previous output, so only the first input and the N outputs are
        state. Same arithmetic, in the same order, as runSections().
        Upsampling (down = false): input m is broadcast to both branches, the pair is stored at 2m.
        Downsampling (down = true): the pair (2m, 2m + 1) enters the branches, output m =
        0.5 branch 0 + 0.5 (branch 1 of the previous pair). */
    template <int N, int channels, bool down>
    void runBlock (const double* const* inputs, double* const* outputs, int pairs, int firstChannel)
    {
        __m128d x0[channels], y[channels][N];
        for (int c = 0; c < channels; ++c)
        {
            x0[c] = _mm_loadu_pd (memory[firstChannel + c].previousInputs.data());
            for (int i = 0; i < N; ++i)
                y[c][i] = _mm_loadu_pd (memory[firstChannel + c].previousOutputs.data() + 2 * i);
        }
        const double* a = coefficients.data();
        const __m128d half = _mm_set1_pd (0.5);
        for (int m = 0; m < pairs; ++m)
        {
            for (int c = 0; c < channels; ++c)
            {
                const __m128d in = down ? _mm_loadu_pd (inputs[c] + 2 * m) : _mm_set1_pd (inputs[c][m]);
                const __m128d previousLast = y[c][N - 1];
                __m128d previousIn = x0[c];
                x0[c] = in;
                __m128d v = in;
                for (int i = 0; i < N; ++i)
                {
                    const __m128d out =
                        _mm_add_pd (_mm_mul_pd (_mm_sub_pd (v, y[c][i]), _mm_loadu_pd (a + 2 * i)), previousIn);
                    previousIn = y[c][i];
                    y[c][i] = out;
                    v = out;
                }
                if (down)
                {
                    const __m128d sum = _mm_add_sd (_mm_mul_sd (half, v),
                                                    _mm_mul_sd (half, _mm_unpackhi_pd (previousLast, previousLast)));
                    _mm_store_sd (outputs[c] + m, sum);
                }
                else
                {
                    _mm_storeu_pd (outputs[c] + 2 * m, v);
                }
            }
        }
        for (int c = 0; c < channels; ++c)
        {
            _mm_storeu_pd (memory[firstChannel + c].previousInputs.data(), x0[c]);
            for (int i = 0; i < N; ++i)
            {
                _mm_storeu_pd (memory[firstChannel + c].previousOutputs.data() + 2 * i, y[c][i]);
                if (i + 1 < N)
                    _mm_storeu_pd (memory[firstChannel + c].previousInputs.data() + 2 * (i + 1), y[c][i]);
            }
        }
    }

    template <int channels, bool down>
    bool runBlockDispatch (const double* const* inputs, double* const* outputs, int pairs, int firstChannel)
    {
        switch (sectionCount)
        {
            case 1:
                runBlock<1, channels, down> (inputs, outputs, pairs, firstChannel);
                return true;
            case 2:
                runBlock<2, channels, down> (inputs, outputs, pairs, firstChannel);
                return true;
            case 3:
                runBlock<3, channels, down> (inputs, outputs, pairs, firstChannel);
                return true;
            case 4:
                runBlock<4, channels, down> (inputs, outputs, pairs, firstChannel);
                return true;
            case 5:
                runBlock<5, channels, down> (inputs, outputs, pairs, firstChannel);
                return true;
            case 6:
                runBlock<6, channels, down> (inputs, outputs, pairs, firstChannel);
                return true;
            case 7:
                runBlock<7, channels, down> (inputs, outputs, pairs, firstChannel);
                return true;
            case 8:
                runBlock<8, channels, down> (inputs, outputs, pairs, firstChannel);
                return true;
            default:
                return false;
        }
    }
#endif

    /** Runs a block through the register kernel when one fits; false when the caller must run the
        general per-sample path. One channel uses firstChannel's memory, two use both. */
    template <bool down>
    bool runFastBlock (const T* const* inputs, T* const* outputs, int channels, int pairs, int firstChannel)
    {
#if defined(__SSE2__)
        if constexpr (instructionSet == InstructionSetSSE2 && std::is_same_v<T, double>)
            return channels == 2 ? runBlockDispatch<2, down> (inputs, outputs, pairs, 0)
                                 : runBlockDispatch<1, down> (inputs, outputs, pairs, firstChannel & 1);
#endif
        (void)inputs;
        (void)outputs;
        (void)channels;
        (void)pairs;
        (void)firstChannel;
        return false;
    }

    int sectionCount;
    std::vector<T> coefficients; // interleaved pairs (branch 0, branch 1)
    ChannelMemory memory[2];
};

} // namespace Corvane
