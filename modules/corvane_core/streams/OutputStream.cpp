/*
 * Turns text, numbers and raw values into byte runs for the virtual write(source, n) of a concrete
 * stream. The typed write overloads pass on a value's memory bytes, while the << operators first
 * make a String and send it through write(String const&), which also converts line feeds. Those
 * operators return the stream and drop the write's result, so a caller chaining them can learn of
 * a failure only through the status.
 */
#include <corvane_core/streams/OutputStream.h>

#include <corvane_core/files/SystemResult.h>
#include <corvane_core/text/CharPointerFactory.h>
#include <corvane_core/text/Encoding.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace Corvane
{
namespace
{
// Numbers are printed by the shared factory: in the C locale, and 0.0 as "0".
template <typename Value>
String formatted (char const* format, Value value)
{
    return String::fromBuffer (CharPointerFactory::createFromNumber (value, format));
}

// "%f" prints six decimals: 0.5 becomes "0.500000" and 0.0000001 becomes "0.000000", while an
// exact zero comes back from the factory as "0".
String formattedDouble (double value)
{
    return formatted ("%f", value);
}
} // namespace

OutputStream::OutputStream()
    : status (SystemResult::success())
{
}

void OutputStream::close()
{
    flush();
}

void OutputStream::setStatus (Result const& failure)
{
    if (status.isOK())
        status = failure;
}

bool OutputStream::write (String const& text, bool as16Bit, bool writeByteOrderMark)
{
    // A null string sends nothing and counts as success; the test must precede strlen.
    if (text.isNull())
        return true;
    char const* const bytes = text.getCharPointer();
    auto const size = static_cast<long long> (std::strlen (bytes));

    if (! as16Bit)
    {
        // Bytes between lone line feeds go out as whole runs. For "a\nb\r\n" the writes are "a",
        // CR LF, then "b\r\n" after the loop, because its line feed already follows a carriage
        // return.
        long long runStart = 0;
        for (long long i = 0; i < size; ++i)
        {
            // Testing single bytes is enough in UTF-8, where the bytes of a multi-byte character
            // are all 0x80 or above.
            if (bytes[i] != '\n' || (i > 0 && bytes[i - 1] == '\r'))
                continue;
            // The run is empty when line feeds follow each other or the text begins with one, so
            // no zero-length write is made.
            if (i > runStart && ! write (static_cast<void const*> (bytes + runStart), i - runStart))
                return false;
            if (! write (static_cast<void const*> ("\r\n"), 2))
                return false;
            runStart = i + 1;
        }
        if (size > runStart && ! write (static_cast<void const*> (bytes + runStart), size - runStart))
            return false;
        return true;
    }

    if (writeByteOrderMark)
    {
        unsigned char const mark[] = { 0xFF, 0xFE };
        write (static_cast<void const*> (mark), 2);
    }

    // Starting at 0 makes a line feed at the very beginning count as lone.
    wchar_t previous = 0;
    for (char const* p = bytes; *p != 0;)
    {
        wchar_t c = 0;
        char const* const next = Encoding::decode (p, c);
        // Steps at least one byte even if decoding did not advance, so the loop cannot hang.
        p = next > p ? next : p + 1;
        // A decoded 0 ends the text although the byte at p was not the terminator.
        if (c == 0)
            break;
        if (c == L'\n' && previous != L'\r')
            write (static_cast<short> (13));
        previous = c;

        auto const code = static_cast<unsigned int> (c);
        if (code > 0xFFFF && code <= 0x10FFFF)
        {
            // Splits the code point into a surrogate pair, high unit first. U+1F600 gives v =
            // 0xF600, so the units are 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            auto const v = code - 0x10000;
            if (! write (static_cast<short> (0xD800 + (v >> 10))) || ! write (static_cast<short> (0xDC00 + (v & 0x3FF))))
                return false;
        }
        else if (! write (static_cast<short> (code & 0xFFFF)))
        {
            return false;
        }
    }
    return true;
}

bool OutputStream::write (String const& text)
{
    return write (text, false, false);
}

bool OutputStream::write (bool value)
{
    unsigned char const byte = value ? 1 : 0;
    return write (static_cast<void const*> (&byte), 1);
}

// The width follows the parameter type, so changing a type here changes the stored layout. bool is
// kept out because it is written as an explicit 0 or 1 byte.
#define CORVANE_WRITE_RAW(Type)                                                                                        \
    bool OutputStream::write (Type value)                                                                              \
    {                                                                                                                  \
        return write (static_cast<void const*> (&value), static_cast<long long> (sizeof (value)));                     \
    }

CORVANE_WRITE_RAW (short)
CORVANE_WRITE_RAW (unsigned short)
CORVANE_WRITE_RAW (int)
CORVANE_WRITE_RAW (unsigned int)
CORVANE_WRITE_RAW (long long)
CORVANE_WRITE_RAW (unsigned long long)
CORVANE_WRITE_RAW (float)
CORVANE_WRITE_RAW (double)
CORVANE_WRITE_RAW (char)
CORVANE_WRITE_RAW (unsigned char)
CORVANE_WRITE_RAW (wchar_t)
#undef CORVANE_WRITE_RAW

bool OutputStream::write (char const* text)
{
    if (text == nullptr)
        return true;
    // Line feeds pass unchanged here, unlike in the String overloads.
    return write (static_cast<void const*> (text), static_cast<long long> (std::strlen (text)));
}

OutputStream& OutputStream::operator<< (bool value)
{
    write (String (value ? "true" : "false"));
    return *this;
}

OutputStream& OutputStream::operator<< (short value)
{
    write (formatted ("%i", static_cast<int> (value)));
    return *this;
}

OutputStream& OutputStream::operator<< (unsigned short value)
{
    // Without the cast an unsigned short would promote to int and be printed through the int
    // overload with "%u".
    write (formatted ("%u", static_cast<unsigned int> (value)));
    return *this;
}

OutputStream& OutputStream::operator<< (int value)
{
    write (formatted ("%i", value));
    return *this;
}

OutputStream& OutputStream::operator<< (unsigned int value)
{
    write (formatted ("%u", value));
    return *this;
}

OutputStream& OutputStream::operator<< (long long value)
{
    write (formatted ("%lld", value));
    return *this;
}

OutputStream& OutputStream::operator<< (unsigned long long value)
{
    write (formatted ("%llu", value));
    return *this;
}

OutputStream& OutputStream::operator<< (float value)
{
    write (formattedDouble (static_cast<double> (value)));
    return *this;
}

OutputStream& OutputStream::operator<< (double value)
{
    write (formattedDouble (value));
    return *this;
}

OutputStream& OutputStream::operator<< (char value)
{
    // Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes 233 and not -23
    // where char is signed.
    write (String::parseChar (static_cast<wchar_t> (static_cast<unsigned char> (value))));
    return *this;
}

OutputStream& OutputStream::operator<< (unsigned char value)
{
    write (String::parseChar (static_cast<wchar_t> (value)));
    return *this;
}

OutputStream& OutputStream::operator<< (wchar_t value)
{
    // Prints the code as a number, so L'A' gives "65".
    write (formatted ("%i", static_cast<int> (value)));
    return *this;
}

OutputStream& OutputStream::operator<< (char const* text)
{
    // The String wrapper selects the overload that converts line feeds; passing the pointer itself
    // would send the raw bytes.
    if (text != nullptr)
        write (String (text));
    return *this;
}

OutputStream& OutputStream::operator<< (String const& text)
{
    write (text);
    return *this;
}
} // namespace Corvane
