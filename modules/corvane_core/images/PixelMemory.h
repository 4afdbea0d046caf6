#pragma once

#include <cstddef>

namespace Corvane
{
/** Fresh memory that a picture's decoder, or a drawing of a picture, is about to fill. */
class PixelMemory
{
public:
    /** Maps the whole pages of freshly allocated memory in one call, before it is written: written first,
        each 4 kB page would fault in on its own, a trip into the kernel per page that costs a decoder or a
        resampler a large share of its time (most of all on a virtual machine). Kernels without the call,
        and memory the heap hands out from pages already mapped, are left as they are. */
    static void mapForWriting (void* memory, size_t bytes);
};
} // namespace Corvane
