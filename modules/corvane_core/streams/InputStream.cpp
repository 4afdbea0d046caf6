/*
 * The text and whole-stream readers here are built from the virtual read, position and length
 * calls, so they work for every concrete stream. They start at the current position and advance
 * it, except the validity check, which puts it back.
 */
#include <corvane_core/streams/InputStream.h>

#include <corvane_core/text/Encoding.h>

#include <algorithm>
#include <limits>

namespace Corvane
{
String InputStream::readAsString (long long n)
{
    n = std::max (n, 0LL);
    // The extra zero-filled byte ends the text even when read delivers all n bytes, or fewer.
    HeapBlock<char, StandardAllocator> block (n + 1);
    if (block.getData() == nullptr)
        return String::empty;
    read (block.getData(), n);
    return String (block.getData());
}

String InputStream::readEntireStreamAsString()
{
    auto n = getTotalLength();
    // A negative length is passed on unchanged, and readAsString then reads nothing.
    if (n >= 0)
        n -= getPosition();
    return readAsString (n);
}

String InputStream::readNextLineAsString()
{
    HeapBlock<unsigned char, StandardAllocator> block (64);
    long long count = 0;

    for (;;)
    {
        unsigned char c = 0;
        if (read (&c, 1) != 1 || c == 0 || c == '\n')
            break;
        if (c == '\r')
        {
            // Telling a lone carriage return from a pair takes one byte of look-ahead. In "a\rb"
            // the b is read, then the position goes back so that b opens the next line.
            auto const afterReturn = getPosition();
            unsigned char next = 0;
            if (read (&next, 1) == 1 && next != '\n')
                setPosition (afterReturn);
            break;
        }
        // Capacity doubles from 64 up to 1 MiB, then grows by 1 MiB at a time.
        if (count == block.getSize())
            block.setSize (std::min (block.getSize() * 2, block.getSize() + 1048576));
        block.getData()[count++] = c;
    }
    return String::parseRawData (block.getData(), 0, count);
}

bool InputStream::readEntireStreamIntoBuffer (HeapBlock<unsigned char, StandardAllocator>& block, int chunkSize)
{
    if (isExhausted())
        return true;
    if (chunkSize <= 0)
        chunkSize = 65536;

    while (! isExhausted())
    {
        auto const remaining = getTotalLength() - getPosition();
        // With 150000 bytes left and chunks of 65536, the rounds read 65536, 65536 and 18928
        // bytes.
        auto const n = std::min<long long> (chunkSize, remaining);
        if (n <= 0)
            break;
        auto const start = block.getSize();
        block.setSize (start + n);
        auto const got = read (block.getData() + start, n);
        if (got < n)
        {
            // The stream delivered less than it promised (it shrank, or a read failed): keep what came.
            block.setSize (start + std::max (got, 0LL));
            break;
        }
    }
    return true;
}

bool InputStream::isEntireStreamAValidString()
{
    auto const position = getPosition();
    auto const n = std::max (getTotalLength() - position, 0LL);
    HeapBlock<char, StandardAllocator> block (n);
    auto const got = n > 0 ? read (block.getData(), n) : 0;
    setPosition (position);
    // The check takes its length as an int, so a longer rest is answered with false.
    if (got > std::numeric_limits<int>::max())
        return false;
    return Encoding::isValid (block.getData(), static_cast<int> (got), true);
}
} // namespace Corvane
