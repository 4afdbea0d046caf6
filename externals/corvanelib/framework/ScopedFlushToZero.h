#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace CorvaneLib
{

/** Flush-to-zero and denormals-are-zero on the calling thread for the object's lifetime (restored
    afterwards): the circuit models' processing and warm-up loops run under it, so decaying filter and
    companion states never fall into slow denormal arithmetic. */
class ScopedFlushToZero
{
public:
    ScopedFlushToZero()
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr();
        _mm_setcsr (saved | 0x8040u);
#endif
    }

    ~ScopedFlushToZero()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr (saved);
#endif
    }

    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
    unsigned int saved = 0;
};

} // namespace CorvaneLib
