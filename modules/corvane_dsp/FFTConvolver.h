#pragma once

#include <corvane_dsp/ComplexVector.h>
#include <corvane_dsp/InstructionSet.h>
#include <corvane_dsp/OouraFFTProcessor.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Corvane
{

namespace ConvolverDetail
{
/** 32-byte vectors (GCC/Clang vector extensions) for the multiply-accumulate: one AVX register or two SSE2
    registers, whatever the compiling instruction set offers. */
template <typename T>
struct VectorOf;
template <>
struct VectorOf<float>
{
    typedef float Type __attribute__ ((vector_size (32)));
};
template <>
struct VectorOf<double>
{
    typedef double Type __attribute__ ((vector_size (32)));
};
} // namespace ConvolverDetail

/** Zero-latency, uniformly partitioned FFT convolution.

    The kernel is cut into partitions of one block B (a power of two); each partition's spectrum is
    computed once, on the thread that sets the kernel. Every call transforms the block in progress
    (zero-padded to 2B), so process() returns its convolved samples at once whatever the number of
    samples: the output equals the linear convolution of the input stream with the kept kernel for
    any sequence of call sizes. Processing allocates nothing.

    A convolver is used by one thread at a time; kernels reach the audio thread through a
    ConcurrentObject of convolvers.
*/
template <typename T, InstructionSet instructionSet = InstructionSetSSE2>
class FFTConvolver
{
public:
    /** The unit impulse (1 then 63 zeros): the kernel every convolver starts with and the stand-in
        for a missing kernel. */
    static constexpr T dirac[64] = {T (1)};
    /** 64 zeros: the silent kernel. */
    static constexpr T zero[64] = {};

    /** Built with the unit impulse at block size 64, so it is usable at once. */
    FFTConvolver() { setKernelAndBlockSize (dirac, 64, 64, 0.0f); }
    FFTConvolver (const T* kernelData, int length, int blockSizeToUse, float threshold)
    {
        setKernelAndBlockSize (kernelData, length, blockSizeToUse, threshold);
    }
    virtual ~FFTConvolver() = default;

    FFTConvolver (const FFTConvolver&) = delete;
    FFTConvolver& operator= (const FFTConvolver&) = delete;

    /** Replaces kernel and block size and clears the memory. The block size is rounded up to a power of
        two. A kernel longer than 64 samples loses trailing samples whose magnitude is below |threshold|,
        keeping at least 64. An empty kernel is replaced by the unit impulse. Not for the audio thread. */
    void setKernelAndBlockSize (const T* kernelData, int length, int blockSizeToUse, float threshold)
    {
        if (kernelData == nullptr || length <= 0)
        {
            kernelData = dirac;
            length = 64;
        }

        blockSize = 1;
        while (blockSize < blockSizeToUse && blockSize < (1 << 24))
            blockSize <<= 1;

        overlap.assign (static_cast<size_t> (blockSize), T (0));
        inputBuffer.assign (static_cast<size_t> (blockSize), T (0));

        int kept = length;
        if (length > 64)
        {
            const T limit = static_cast<T> (std::fabs (threshold));
            while (kept > 64 && std::fabs (kernelData[kept - 1]) < limit)
                --kept;
        }
        kernel.assign (kernelData, kernelData + kept);
        kernelLength = kept;

        updateSegments();
    }

    /** Replaces the kept kernel as it is (no trimming) without re-partitioning; call updateSegments()
        afterwards. For owners that install a kernel they computed themselves. */
    void replaceKernel (const T* kernelData, int length)
    {
        if (kernelData == nullptr || length <= 0)
        {
            kernelData = dirac;
            length = 64;
        }
        kernel.assign (kernelData, kernelData + length);
        kernelLength = length;
    }

    /** Rebuilds the partition spectra from the kept kernel and block size and restarts the partition
        history; overlap and the block in progress stay. Not for the audio thread. */
    void updateSegments()
    {
        segmentSize = 2 * blockSize;
        segmentCount = (kernelLength + blockSize - 1) / blockSize;
        complexSize = blockSize + 1;

        // Spectra of an earlier kernel of the same shape are reused in place, so that installing a new
        // kernel of a size seen before touches no heap (a convolver refilled on the audio thread).
        reshape (inputSegments);
        fft.initialize (static_cast<unsigned long> (segmentSize));
        fftBuffer.assign (static_cast<size_t> (segmentSize), T (0));

        reshape (kernelSegments);
        for (int i = 0; i < segmentCount; ++i)
        {
            const int start = i * blockSize;
            const int count = std::min (blockSize, kernelLength - start);
            std::fill (fftBuffer.begin(), fftBuffer.end(), T (0));
            std::copy (kernel.begin() + start, kernel.begin() + start + count, fftBuffer.begin());
            auto& segment = kernelSegments[static_cast<size_t> (i)];
            fft.fft (fftBuffer.data(), segment.real(), segment.imag());
        }

        preMultiplied.resize (complexSize);
        conv.resize (complexSize);
        current = 0;
        inputBufferFill = 0;
    }

    /** Clears the memory: overlap, block in progress and partition history become zero; the kernel and
        its spectra stay. The output then depends only on input given from now on. */
    void resetMemory()
    {
        std::fill (overlap.begin(), overlap.end(), T (0));
        std::fill (inputBuffer.begin(), inputBuffer.end(), T (0));
        inputBufferFill = 0;
        for (auto& segment : inputSegments)
            segment.clear();
    }

    /** Convolves count samples; input and output may be the same array. Allocates nothing. */
    void process (const T* input, T* output, int count)
    {
        int processed = 0;
        while (processed < count)
        {
            const int chunk = std::min (count - processed, blockSize - inputBufferFill);

            std::copy (input + processed, input + processed + chunk, inputBuffer.data() + inputBufferFill);

            std::copy (inputBuffer.begin(), inputBuffer.end(), fftBuffer.begin());
            std::fill (fftBuffer.begin() + blockSize, fftBuffer.end(), T (0));
            auto& currentSegment = inputSegments[static_cast<size_t> (current)];
            fft.fft (fftBuffer.data(), currentSegment.real(), currentSegment.imag());

            if (inputBufferFill == 0)
                accumulateOlderPartitions();

            multiplyAdd (preMultiplied, kernelSegments[0], currentSegment, conv);

            fft.ifft (fftBuffer.data(), conv.real(), conv.imag());

            addInto (output + processed, fftBuffer.data() + inputBufferFill, overlap.data() + inputBufferFill, chunk);

            inputBufferFill += chunk;
            if (inputBufferFill == blockSize)
            {
                std::fill (inputBuffer.begin(), inputBuffer.end(), T (0));
                inputBufferFill = 0;
                std::copy (fftBuffer.begin() + blockSize, fftBuffer.end(), overlap.begin());
                current = (current > 0 ? current : segmentCount) - 1;
            }
            processed += chunk;
        }
    }

    const T* getKernel() const { return kernel.data(); }
    int getKernelLength() const { return kernelLength; }
    int getBlockSize() const { return blockSize; }
    int getSegmentCount() const { return segmentCount; }

private:
    /** At least segmentCount spectra of complexSize bins, all zero; the vector never shrinks (only the first
        segmentCount are used). */
    void reshape (std::vector<ComplexVector<T>>& segments) const
    {
        if (static_cast<int> (segments.size()) < segmentCount)
            segments.resize (static_cast<size_t> (segmentCount));
        for (auto& segment : segments)
        {
            segment.resize (complexSize);
            segment.clear();
        }
    }

    /** preMultiplied = the sum over i = 1 .. segmentCount - 1 of kernelSegments[i] times the input spectrum
        of i blocks back, accumulated bin by bin in the order of i. A group of bins stays in registers while
        all partitions are added to it, so the sum is read and written once instead of once a partition;
        each bin sees the same operations in the same order as one multiply-add pass per partition. The
        loop is compiled for the baseline instruction set and, on x86, for AVX2 (OouraFFTProcessor::usesAvx2);
        neither contracts products into fused multiply-adds, so both give the same sums bit for bit. */
    void accumulateOlderPartitions()
    {
        const Partitions partitions {kernelSegments.data(), inputSegments.data(), segmentCount, current};
#if defined(__x86_64__) || defined(__i386__)
        if constexpr (instructionSet != InstructionSetScalar)
        {
            if (OouraFFTProcessor::usesAvx2())
            {
                accumulateAvx2 (partitions, preMultiplied.real(), preMultiplied.imag(), complexSize);
                return;
            }
        }
#endif
        accumulateBaseline (partitions, preMultiplied.real(), preMultiplied.imag(), complexSize);
    }

    struct Partitions
    {
        const ComplexVector<T>* kernels;
        const ComplexVector<T>* inputs;
        int count;
        int current;

        /** The input spectrum of i blocks back (0 < i < count). */
        const ComplexVector<T>& older (int i) const
        {
            const int slot = current + i;
            return inputs[slot < count ? slot : slot - count];
        }
    };

    static void accumulateBaseline (const Partitions& p, T* sumRe, T* sumIm, int n) { accumulate (p, sumRe, sumIm, n); }
#if defined(__x86_64__) || defined(__i386__)
    __attribute__ ((target ("avx2"))) static void accumulateAvx2 (const Partitions& p, T* sumRe, T* sumIm, int n)
    {
        accumulate (p, sumRe, sumIm, n);
    }
#endif

    __attribute__ ((always_inline)) static inline void accumulate (const Partitions& p, T* sumRe, T* sumIm, int n)
    {
        int k = 0;
        if constexpr (instructionSet != InstructionSetScalar)
        {
            using V = typename ConvolverDetail::VectorOf<T>::Type;
            constexpr int lanes = static_cast<int> (sizeof (V) / sizeof (T));
            for (; k + lanes <= n; k += lanes)
            {
                V re {}, im {};
                for (int i = 1; i < p.count; ++i)
                {
                    const auto& a = p.kernels[i];
                    const auto& b = p.older (i);
                    V aRe, aIm, bRe, bIm;
                    loadVector (aRe, a.real() + k);
                    loadVector (aIm, a.imag() + k);
                    loadVector (bRe, b.real() + k);
                    loadVector (bIm, b.imag() + k);
                    const V nextRe = re + aRe * bRe - aIm * bIm;
                    const V nextIm = im + aRe * bIm + aIm * bRe;
                    re = nextRe;
                    im = nextIm;
                }
                std::memcpy (sumRe + k, &re, sizeof (V));
                std::memcpy (sumIm + k, &im, sizeof (V));
            }
        }
        for (; k < n; ++k)
        {
            T re = T (0), im = T (0);
            for (int i = 1; i < p.count; ++i)
            {
                const auto& a = p.kernels[i];
                const auto& b = p.older (i);
                const T nextRe = re + a.real()[k] * b.real()[k] - a.imag()[k] * b.imag()[k];
                const T nextIm = im + a.real()[k] * b.imag()[k] + a.imag()[k] * b.real()[k];
                re = nextRe;
                im = nextIm;
            }
            sumRe[k] = re;
            sumIm[k] = im;
        }
    }

    template <typename V>
    __attribute__ ((always_inline)) static inline void loadVector (V& v, const T* p)
    {
        std::memcpy (&v, p, sizeof (V));
    }

    /** destination = accumulator + a * b, bin by bin (destination may be the accumulator). */
    static void multiplyAdd (const ComplexVector<T>& accumulator, const ComplexVector<T>& a, const ComplexVector<T>& b,
                             ComplexVector<T>& destination)
    {
        const int n = destination.size();
        const T* accRe = accumulator.real(); // may be the destination: same-index access only
        const T* accIm = accumulator.imag();
        const T* aRe = a.real();
        const T* aIm = a.imag();
        const T* bRe = b.real();
        const T* bIm = b.imag();
        T* dRe = destination.real();
        T* dIm = destination.imag();
        int k = 0;
        if constexpr (instructionSet != InstructionSetScalar)
        {
            // Whole vectors are loaded before any is stored, so a destination that is the accumulator is fine.
            using V = typename ConvolverDetail::VectorOf<T>::Type;
            constexpr int lanes = static_cast<int> (sizeof (V) / sizeof (T));
            for (; k + lanes <= n; k += lanes)
            {
                V sRe, sIm, xRe, xIm, yRe, yIm;
                loadVector (sRe, accRe + k);
                loadVector (sIm, accIm + k);
                loadVector (xRe, aRe + k);
                loadVector (xIm, aIm + k);
                loadVector (yRe, bRe + k);
                loadVector (yIm, bIm + k);
                const V re = sRe + xRe * yRe - xIm * yIm;
                const V im = sIm + xRe * yIm + xIm * yRe;
                std::memcpy (dRe + k, &re, sizeof (V));
                std::memcpy (dIm + k, &im, sizeof (V));
            }
        }
        for (; k < n; ++k)
        {
            const T re = accRe[k] + aRe[k] * bRe[k] - aIm[k] * bIm[k];
            const T im = accIm[k] + aRe[k] * bIm[k] + aIm[k] * bRe[k];
            dRe[k] = re;
            dIm[k] = im;
        }
    }

    /** out = first + second, element by element; out may be neither of them. */
    static void addInto (T* out, const T* first, const T* second, int n)
    {
        int k = 0;
        if constexpr (instructionSet != InstructionSetScalar)
        {
            using V = typename ConvolverDetail::VectorOf<T>::Type;
            constexpr int lanes = static_cast<int> (sizeof (V) / sizeof (T));
            for (; k + lanes <= n; k += lanes)
            {
                V x, y;
                loadVector (x, first + k);
                loadVector (y, second + k);
                const V sum = x + y;
                std::memcpy (out + k, &sum, sizeof (V));
            }
        }
        for (; k < n; ++k)
            out[k] = first[k] + second[k];
    }

    std::vector<T> kernel;
    int kernelLength = 0;
    int blockSize = 0;
    int segmentSize = 0;
    int segmentCount = 0;
    int complexSize = 0;
    int current = 0;
    int inputBufferFill = 0;
    std::vector<ComplexVector<T>> inputSegments;
    std::vector<ComplexVector<T>> kernelSegments;
    std::vector<T> fftBuffer;
    OouraFFTProcessor fft;
    ComplexVector<T> preMultiplied;
    ComplexVector<T> conv;
    std::vector<T> overlap;
    std::vector<T> inputBuffer;
};

} // namespace Corvane
