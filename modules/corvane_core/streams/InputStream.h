#pragma once

#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/memory/StandardAllocator.h>
#include <corvane_core/text/String.h>

namespace Corvane
{
/** A source of bytes with a position. Concrete streams provide read, the position and the total
    length; the text and whole-stream readers are built once here on top of them. Nothing throws:
    reads report what they delivered. */
class InputStream
{
public:
    virtual ~InputStream() = default;

    /** Reads up to n bytes; returns how many were read (0 at the end or on failure). */
    virtual long long read (void* destination, long long n) = 0;
    virtual long long getPosition() const = 0;
    virtual bool setPosition (long long position) = 0;
    virtual bool isExhausted() const = 0;
    virtual long long getTotalLength() const = 0;

    /** Reads n bytes and returns them as text, which ends at the first zero byte. A negative n reads nothing. */
    virtual String readAsString (long long n);

    /** Reads up to the next line feed, carriage return, carriage-return-line-feed pair, zero byte or
        the end; the terminator is consumed and not returned. The empty text at the end. */
    virtual String readNextLineAsString();

    /** The rest of the stream as text. */
    virtual String readEntireStreamAsString();

    /** Appends the rest of the stream to the block, reading chunkSize bytes at a time. */
    virtual bool readEntireStreamIntoBuffer (HeapBlock<unsigned char, StandardAllocator>& block, int chunkSize);

    /** Whether the rest of the stream is valid UTF-8 (a zero byte only as the very last byte);
        the position is left where it was. */
    virtual bool isEntireStreamAValidString();
};
} // namespace Corvane
