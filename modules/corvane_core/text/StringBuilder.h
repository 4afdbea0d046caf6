#pragma once

#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/memory/StandardAllocator.h>
#include <corvane_core/memory/Uncopyable.h>
#include <corvane_core/text/String.h>

namespace Corvane
{

/**
    A growing byte buffer for building text piece by piece. The block starts at 128 zeroed bytes and, when an
    append would fill it, grows to the first of 2(c - 1), 4(c - 1), ... that holds the text, plus one; it is always
    zero-filled beyond the written bytes, so it holds a NUL-terminated text.
*/
class StringBuilder : private Uncopyable
{
public:
    StringBuilder();
    virtual ~StringBuilder();

    /** Appends the bytes of the text from a byte offset up to its end. */
    StringBuilder& append (String const& text, int byteOffset = 0);
    StringBuilder& append (char const* text, int byteOffset = 0);

    /** Appends exactly numBytes bytes (which must hold no NUL). */
    StringBuilder& appendBytes (char const* bytes, long long numBytes);

    /** The written text, normalised; an empty builder gives the empty string. */
    String toString() const;

    long long getNumBytesWritten() const noexcept { return numBytesWritten; }
    long long getCapacity() const noexcept { return block.getSize(); }
    char const* getData() const noexcept { return block.getData(); }

private:
    HeapBlock<char, StandardAllocator> block;
    long long numBytesWritten = 0;
};

} // namespace Corvane
