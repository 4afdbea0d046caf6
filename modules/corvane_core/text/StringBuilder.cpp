/*
 * Collects text in a zero-filled block that grows before a copy would fill it, so a zero byte
 * always follows the text and toString() can read up to it.
 */
#include <corvane_core/text/StringBuilder.h>

#include <cstdlib>
#include <cstring>

namespace Corvane
{

StringBuilder::StringBuilder()
    : block (128)
{
}

StringBuilder::~StringBuilder() = default;

StringBuilder& StringBuilder::append (String const& text, int byteOffset)
{
    return append (text.getCharPointer(), byteOffset);
}

StringBuilder& StringBuilder::append (char const* text, int byteOffset)
{
    char const* from = text + byteOffset;
    return appendBytes (from, static_cast<long long> (std::strlen (from)));
}

StringBuilder& StringBuilder::appendBytes (char const* bytes, long long n)
{
    if (n <= 0)
        return *this;
    const long long capacity = block.getSize();
    // Equality grows too, because the terminator needs a byte. At capacity 128, 127 bytes fit; 128
    // bytes give 254 + 1 = 255, and 300 bytes double on to 508 + 1 = 509.
    if (numBytesWritten + n >= capacity)
    {
        long long grown = 2 * (capacity - 1);
        while (grown < numBytesWritten + n)
            grown *= 2;
        block.setSize (grown + 1, true);
    }
    std::memcpy (block.getData() + numBytesWritten, bytes, static_cast<size_t> (n));
    numBytesWritten += n;
    return *this;
}

String StringBuilder::toString() const
{
    return String (static_cast<char const*> (block.getData()));
}

} // namespace Corvane
