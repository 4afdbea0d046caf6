#pragma once

#include <cstddef>

namespace Corvane
{
/** Fresh memory that pictures are about to be written into. */
class PixelMemory
{
public:
    /** Maps the whole pages of freshly allocated memory in one call, before it is written: written first,
        each 4 kB page would fault in on its own, a trip into the kernel per page that costs a picture's
        decoder a large share of its time (most of all on a virtual machine). Kernels without the call,
        and memory the heap hands out from pages already mapped, are left as they are. */
    static void mapForWriting (void* memory, size_t bytes);
};
} // namespace Corvane
