#pragma once

#include <corvane_core/text/String.h>

namespace Corvane
{

/**
    A growing byte buffer for building text piece by piece. The block starts at 128 zeroed bytes and, when an
    append would fill it, grows to the first of 2(c - 1), 4(c - 1), ... that holds the text, plus one; it is always
    zero-filled beyond the written bytes, so it holds a NUL-terminated text.
*/
class StringBuilder
{
public:
    StringBuilder();
    virtual ~StringBuilder();

    StringBuilder (StringBuilder const&) = delete;
    StringBuilder& operator= (StringBuilder const&) = delete;

    /** Appends the bytes of the text from a byte offset up to its end. */
    StringBuilder& append (String const& text, int byteOffset = 0);
    StringBuilder& append (char const* text, int byteOffset = 0);

    /** Appends exactly numBytes bytes (which must hold no NUL). */
    StringBuilder& appendBytes (char const* bytes, long long numBytes);

    /** The written text, normalised; an empty builder gives the empty string. */
    String toString() const;

    long long getNumBytesWritten() const noexcept { return numBytesWritten; }
    long long getCapacity() const noexcept { return capacity; }
    char const* getData() const noexcept { return data; }

private:
    char* data = nullptr;
    long long capacity = 0;
    long long numBytesWritten = 0;
};

} // namespace Corvane
