#pragma once

namespace Corvane
{

/** Interface of the real-signal FFT processors.

    A processor is sized once with initialize() and then transforms real signals of that length n
    in single or double precision. Two spectrum layouts exist:
    - packed: n + 2 values, bin k at positions 2k (real part) and 2k + 1 (imaginary part, sign negated
      relative to the e^(-i) convention);
    - split: two arrays of n/2 + 1 values, real and imaginary parts in the e^(-i) convention.
*/
class BaseFFTProcessor
{
public:
    virtual ~BaseFFTProcessor() = default;

    virtual void initialize (unsigned long size) = 0;

    virtual void fft (float* data) = 0;
    virtual void fft (float const* source, float* destination) = 0;
    virtual void fft (float const* source, float* real, float* imag) = 0;
    virtual void ifft (float* destination, float const* real, float const* imag) = 0;

    virtual void fft (double* data) = 0;
    virtual void fft (double const* source, double* destination) = 0;
    virtual void fft (double const* source, double* real, double* imag) = 0;
    virtual void ifft (double* destination, double const* real, double const* imag) = 0;
};

} // namespace Corvane
