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
        for (auto& channel : memory)
        {
            std::fill (channel.previousInputs.begin(), channel.previousInputs.end(), T (0));
            std::fill (channel.previousOutputs.begin(), channel.previousOutputs.end(), T (0));
        }
    }
    virtual void resetCoeffs() { std::fill (coefficients.begin(), coefficients.end(), T (0)); }
    virtual void setBlockSize (int) {}

    int getSectionCount() const { return sectionCount; }
    T getCoefficient (int branch, int section) const { return coefficients[static_cast<size_t> (2 * section + branch)]; }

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

    int sectionCount;
    std::vector<T> coefficients; // interleaved pairs (branch 0, branch 1)
    ChannelMemory memory[2];
};

} // namespace Corvane
