#pragma once

#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/memory/StandardAllocator.h>
#include <corvane_core/streams/OutputStream.h>

namespace Corvane
{
/** Writes into a byte block owned by the caller, growing it as needed (never shrinking or freeing it).
    The block must outlive the stream. A position set beyond the block's end leaves a zero-filled gap
    when the next write lands there. */
class MemoryOutputStream : public OutputStream
{
public:
    explicit MemoryOutputStream (HeapBlock<unsigned char, StandardAllocator>& block);

    using OutputStream::write;
    bool write (void const* source, long long n) override;
    void flush() override {}
    long long getPosition() const override { return position; }
    /** 0 or more becomes the position; a negative value is refused. */
    bool setPosition (long long newPosition) override;

private:
    long long position = 0;
    HeapBlock<unsigned char, StandardAllocator>& block;
};
} // namespace Corvane
