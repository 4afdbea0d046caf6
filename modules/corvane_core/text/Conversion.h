#pragma once

#include <charconv>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace Corvane
{
namespace Characters
{
/**
    Number tests and readers. Reading follows the standard formatted stream extraction (leading white space skipped,
    the stream's own number syntax, the rest of the text left unread) in the classic locale.

    Plain decimal texts take a shortcut through std::from_chars, which gives the very value the extraction stores
    (both round correctly); every other text goes through a string stream, so results never differ from the stream's.
*/
namespace Conversion
{
namespace Detail
{
/** Length of a plain decimal number at the start of the text: -?digits(.digits)?([eE][+-]?digits)?, else 0. */
static inline size_t plainDecimalLength (char const* text, size_t length, bool& hasFraction) noexcept
{
    size_t i = 0;
    hasFraction = false;
    if (i < length && text[i] == '-')
        ++i;
    const size_t digitsStart = i;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digitsStart)
        return 0;
    if (i < length && text[i] == '.')
    {
        const size_t fractionStart = ++i;
        while (i < length && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == fractionStart)
            return 0;
        hasFraction = true;
    }
    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < length && (text[i] == '+' || text[i] == '-'))
            ++i;
        const size_t exponentStart = i;
        while (i < length && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == exponentStart)
            return 0;
        hasFraction = true;
    }
    return i;
}

template <typename Number>
static inline Number streamRead (char const* text, size_t length, bool* consumedAll)
{
    std::istringstream stream (std::string (text, length));
    stream.imbue (std::locale::classic());
    Number value{};
    stream >> value;
    if (consumedAll != nullptr)
        *consumedAll = stream.rdstate() == std::ios_base::eofbit;
    return value;
}

static inline bool isNumber (char const* text, size_t length)
{
    bool hasFraction = false;
    if (length > 0 && plainDecimalLength (text, length, hasFraction) == length)
    {
        double value = 0;
        auto r = std::from_chars (text, text + length, value);
        if (r.ec == std::errc() && r.ptr == text + length)
            return true;
    }
    bool consumedAll = false;
    streamRead<double> (text, length, &consumedAll);
    return consumedAll;
}

static inline int toInt (char const* text, size_t length)
{
    // Up to nine digits never leave the int range; the stream reads an int only as far as its digits go.
    size_t i = (length > 0 && text[0] == '-') ? 1 : 0;
    const size_t digitsStart = i;
    while (i < length && i - digitsStart < 10 && text[i] >= '0' && text[i] <= '9')
        ++i;
    const size_t digits = i - digitsStart;
    if (digits > 0 && digits <= 9 && (i == length || text[i] < '0' || text[i] > '9'))
    {
        int value = 0;
        std::from_chars (text, text + i, value);
        return value;
    }
    return streamRead<int> (text, length, nullptr);
}

template <typename Floating>
static inline Floating toFloating (char const* text, size_t length)
{
    bool hasFraction = false;
    if (length > 0 && plainDecimalLength (text, length, hasFraction) == length)
    {
        Floating value = 0;
        auto r = std::from_chars (text, text + length, value);
        if (r.ec == std::errc() && r.ptr == text + length)
            return value;
    }
    return streamRead<Floating> (text, length, nullptr);
}
} // namespace Detail

/** True when a double extraction from the whole text succeeds and uses every character. */
static inline bool isNumber (char const* text)
{
    return Detail::isNumber (text, std::strlen (text));
}

/** The same over exactly the first numBytes bytes. */
static inline bool isNumber (char const* text, int numBytes)
{
    return Detail::isNumber (text, static_cast<size_t> (numBytes));
}

/**
    True when the first numBytes bytes are a whole number in the extraction's syntax whose value lies beyond the range
    of a double (such as 1e999): the extraction of a double then fails, storing the nearest finite value, which is
    what toNumber<double> gives.
*/
static inline bool isBeyondDoubleRange (char const* text, int numBytes)
{
    std::istringstream stream (std::string (text, static_cast<size_t> (numBytes)));
    stream.imbue (std::locale::classic());
    double value = 0;
    stream >> value;
    return stream.rdstate() == (std::ios_base::failbit | std::ios_base::eofbit)
           && (value == std::numeric_limits<double>::max() || value == -std::numeric_limits<double>::max());
}

/** The value a stream extraction of Number from the text stores (0 when nothing could be read). */
template <typename Number>
static inline Number toNumber (char const* text);

template <>
inline int toNumber<int> (char const* text)
{
    return Detail::toInt (text, std::strlen (text));
}

template <>
inline float toNumber<float> (char const* text)
{
    return Detail::toFloating<float> (text, std::strlen (text));
}

template <>
inline double toNumber<double> (char const* text)
{
    return Detail::toFloating<double> (text, std::strlen (text));
}

/** The value read from exactly the first numBytes bytes (the system reads two-digit fields this way). */
template <typename Number>
static inline Number toNumber (char const* text, int numBytes);

template <>
inline int toNumber<int> (char const* text, int numBytes)
{
    return Detail::toInt (text, static_cast<size_t> (numBytes));
}

} // namespace Conversion
} // namespace Characters
} // namespace Corvane
