#include <corvane_core/text/StringBuilder.h>

#include <cstdlib>
#include <cstring>

namespace Corvane
{

StringBuilder::StringBuilder() : data (static_cast<char*> (std::calloc (128, 1))), capacity (128) {}

StringBuilder::~StringBuilder()
{
    std::free (data);
}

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
    if (numBytesWritten + n >= capacity)
    {
        long long grown = 2 * (capacity - 1);
        while (grown < numBytesWritten + n)
            grown *= 2;
        ++grown;
        data = static_cast<char*> (std::realloc (data, static_cast<size_t> (grown)));
        std::memset (data + capacity, 0, static_cast<size_t> (grown - capacity));
        capacity = grown;
    }
    std::memcpy (data + numBytesWritten, bytes, static_cast<size_t> (n));
    numBytesWritten += n;
    return *this;
}

String StringBuilder::toString() const
{
    return String (static_cast<char const*> (data));
}

} // namespace Corvane
