#pragma once

#include <framework/ScopedFlushToZero.h>

namespace Corvane::Testing
{

/** Flush-to-zero and denormals-are-zero for the calling thread while it exists, as the audio thread runs:
    tests and benchmarks that call DSP code directly use it. */
using ScopedFlushDenormals = CorvaneLib::ScopedFlushToZero;

} // namespace Corvane::Testing
