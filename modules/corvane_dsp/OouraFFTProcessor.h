#pragma once

#include <corvane_dsp/BaseFFTProcessor.h>

namespace Corvane
{

/** Real FFT of a signal of even length n (a power of two in every use of the system), and its inverse.

    Forward transforms compute X[k] = sum over j of x[j] e^(-2 pi i jk / n) for k = 0 .. n/2 and write it
    in one of two layouts:

    - packed (n + 2 values): position 2k holds Re X[k] and position 2k + 1 holds -Im X[k] (the sum of
      x[j] sin(2 pi jk / n)); positions 1 and n + 1 are 0, position n holds the Nyquist value. The packed
      inverse forms read positions 0, 2 .. n - 1 and n and ignore positions 1 and n + 1.
    - split: real[k] = Re X[k] and imag[k] = Im X[k] for k = 0 .. n/2, imag[0] = imag[n/2] = 0. The split
      inverse forms do not read imag[0] and imag[n/2].

    Every inverse undoes the forward transform of its layout (to rounding). The arithmetic runs in double
    precision for both sample types: the n samples, read as n/2 complex pairs, go through a complex
    transform of length n/2, and one pass splits its bins into the n/2 + 1 bins of the real signal while
    writing the caller's layout (the inverse merges them the same way before the transform). All memory
    and the FFTW plans are made in initialize(); transforms allocate nothing and take no lock, so they may
    run on the audio thread. One instance serves one thread at a time (all transforms share the work
    buffers).

    A length below 2 or odd leaves the processor unsized; transforms of an unsized processor do nothing.
*/
class OouraFFTProcessor : public BaseFFTProcessor
{
public:
    OouraFFTProcessor() = default;
    explicit OouraFFTProcessor (unsigned long size);
    ~OouraFFTProcessor() override;

    OouraFFTProcessor (const OouraFFTProcessor&) = delete;
    OouraFFTProcessor& operator= (const OouraFFTProcessor&) = delete;
    OouraFFTProcessor (OouraFFTProcessor&& other) noexcept;
    OouraFFTProcessor& operator= (OouraFFTProcessor&& other) noexcept;

    /** Sizes the processor for length n. The same length again does nothing; another length rebuilds
        the buffers and plans. Not for the audio thread. */
    void initialize (unsigned long size) override;

    unsigned long getSize() const { return size; }
    bool isInitialized() const { return size != 0; }

    /** Whether the passes between the callers' layouts and the transform's (and the convolver's
        multiply-accumulate) run in AVX2: where the processor has it, unless switched off. Both code paths
        give the same results bit for bit. */
    static bool usesAvx2();
    /** Switches the AVX2 code paths off or back on (they stay off on a processor without AVX2). For tests
        and benchmarks that compare the two paths; not while other threads transform. */
    static void setAvx2Allowed (bool allowed);

    /** 2/n in single precision, the scale of the published half-length inverse; 0 while unsized. */
    float getInverseScale() const { return inverseScale; }

    void fft (float* data) override;
    void fft (float const* source, float* destination) override;
    void fft (float const* source, float* real, float* imag) override;
    void ifft (float* destination, float const* real, float const* imag) override;

    void fft (double* data) override;
    void fft (double const* source, double* destination) override;
    void fft (double const* source, double* real, double* imag) override;
    void ifft (double* destination, double const* real, double const* imag) override;

    /** In-place packed inverse: reads positions 0 .. n, writes n samples; positions n and n + 1 keep their values. */
    void ifft (float* data);
    /** Out-of-place packed inverse, destination first. */
    void ifft (float* destination, float const* source);
    /** In-place packed inverse in double precision. */
    void ifft (double* data);

private:
    template <typename T>
    void runForward (T const* source);
    template <typename T>
    void runInverse (T* destination);
    double inverseFactor() const;

    void release();

    unsigned long size = 0;
    double* workBuffer = nullptr; // n/2 complex values: the samples read as pairs, or the inverse's result
    void* spectrum = nullptr;     // n/2 complex bins (fftw_complex) of the half-length transform
    double* twiddles = nullptr;   // n/4 + 1 halved cosines, then n/4 + 1 halved sines of 2 pi k / n
    void* forwardPlan = nullptr;  // fftw_plan, forward complex DFT of n/2, workBuffer -> spectrum
    void* inversePlan = nullptr;  // fftw_plan, backward complex DFT of n/2, spectrum -> workBuffer
    float inverseScale = 0.0f;
};

} // namespace Corvane
