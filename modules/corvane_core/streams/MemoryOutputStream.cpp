/*
 * Copies bytes into the caller's block at the current position, enlarging the block only when a
 * write ends past it.
 */
#include <corvane_core/streams/MemoryOutputStream.h>

#include <cstring>

namespace Corvane
{
MemoryOutputStream::MemoryOutputStream (HeapBlock<unsigned char, StandardAllocator>& target)
    : block (target)
{
}

bool MemoryOutputStream::write (void const* source, long long n)
{
    if (n < 0)
        return false;

    auto const end = position + n;
    if (block.getSize() < end)
    {
        auto const oldSize = block.getSize();
        block.setSize (end, false);
        if (block.getData() == nullptr)
            return false;
        // With a 4-byte block and position 10, bytes 4 to 9 are zeroed before the new data is
        // copied in.
        if (position > oldSize)
            std::memset (block.getData() + oldSize, 0, static_cast<std::size_t> (position - oldSize));
    }
    if (n > 0)
        std::memcpy (block.getData() + position, source, static_cast<std::size_t> (n));
    position = end;
    return true;
}

bool MemoryOutputStream::setPosition (long long newPosition)
{
    if (newPosition < 0)
        return false;
    position = newPosition;
    return true;
}
} // namespace Corvane
