#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace CorvaneLib
{

/** Flushes denormal results and operands to zero for its lifetime (x86: MXCSR FTZ and DAZ), then puts
    the previous mode back. The circuit models set it around processing and warm-up, where decaying
    filter and capacitor states would otherwise slow down by orders of magnitude. */
class ScopedNoDenormals
{
public:
    ScopedNoDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        previous = _mm_getcsr();
        _mm_setcsr (previous | 0x8040u);
#endif
    }

    ~ScopedNoDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr (previous);
#endif
    }

    ScopedNoDenormals (const ScopedNoDenormals&) = delete;
    ScopedNoDenormals& operator= (const ScopedNoDenormals&) = delete;

private:
    unsigned int previous = 0;
};

} // namespace CorvaneLib
