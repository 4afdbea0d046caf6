#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace Corvane::Testing
{

/** Flush-to-zero and denormals-are-zero for the calling thread while it exists, as the audio thread
    runs (tests and benchmarks that call DSP code directly use it). */
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr();
        _mm_setcsr (saved | 0x8040);
#endif
    }
    ~ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr (saved);
#endif
    }
    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    unsigned int saved = 0;
};

} // namespace Corvane::Testing
