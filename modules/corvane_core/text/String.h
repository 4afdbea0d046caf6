#pragma once

#include <iosfwd>
#include <string>
#include <type_traits>

namespace juce
{
class String;
}

namespace Corvane
{

class CharPointer;

/**
    The text type of the whole system: immutable UTF-8 in a buffer that any number of strings share through an
    atomic reference count, with the number of characters (code points) cached.

    A null string (no buffer) stands for the absence of a value; an empty string has a buffer holding no
    characters. Indices and lengths count code points, never bytes. Every operation that yields different text
    builds a new buffer; copying a string shares the buffer, so copies move freely between threads.

    Text built from a NUL-terminated source is normalised through UTF-32: valid UTF-8 comes out unchanged, stray
    continuation bytes become two-byte characters, over-long forms collapse, an over-long NUL or a byte 0xF8-0xFF
    ends the text. parseRawData and the number texts are taken as they are.

    Operations other than those said here to accept a null string require a non-null string.
*/
class String
{
public:
    /** The null string. */
    constexpr String() noexcept = default;

    /** A normalised copy of a NUL-terminated text (a null pointer gives the null string). */
    String (char const* text);

    /** As from the bytes up to the first NUL. */
    String (std::string const& text);

    /** As from the juce string's UTF-8 text (defined in JuceStringConversion.h, for JUCE-based code). */
    inline String (juce::String const& text);

    String (String const& other) noexcept;
    String (String&& other) noexcept;
    ~String();

    String& operator= (String const& other) noexcept;
    String& operator= (String&& other) noexcept;

    /** Replaces the text by a normalised copy of a NUL-terminated text; nothing happens for the string's own bytes. */
    String& operator= (char const* text);

    // Number and boolean texts --------------------------------------------------------------------------------------

    /** The int printed with a printf format (such as "%i"). */
    String (int value, char const* format);

    /** The double printed with a printf format (such as "%f"); 0.0 and -0.0 always give "0". */
    String (double value, char const* format);

    /** "true"/"false" when asText is true, else "1"/"0". */
    String (bool value, bool asText);

    static String valueOf (int value, char const* format);
    static String valueOf (unsigned int value, char const* format);
    static String valueOf (float value, char const* format);
    static String valueOf (double value, char const* format);

    /** The int read from the text with the standard stream extraction (see Characters::Conversion). */
    int toInteger() const;

    /** A double read from the text with the standard stream extraction. */
    double toDouble() const;

    // Construction from characters and raw bytes --------------------------------------------------------------------

    /** A one-character string; the code point 0 (or one above 0x10FFFF) gives the empty string. */
    static String parseChar (wchar_t codePoint);

    /** The bytes from begin (inclusive) to end (exclusive) taken as they are, up to a NUL among them. */
    static String parseRawData (char const* data, long long begin, long long end);
    static String parseRawData (unsigned char const* data, long long begin, long long end);

    /** Takes a fresh buffer (reference count 0) and counts its characters. */
    static String fromBuffer (CharPointer* freshBuffer);

    // Conversions ---------------------------------------------------------------------------------------------------

    std::string toStdString() const;

    /** juce::String::fromUTF8 of the bytes (defined in JuceStringConversion.h); a null string gives "". */
    inline juce::String toJuceString() const;

    // Queries -------------------------------------------------------------------------------------------------------

    /** The bytes, or null for a null string. */
    char const* getCharPointer() const noexcept;

    /** The buffer, or null for a null string. */
    CharPointer* getBuffer() const noexcept { return buffer; }

    long long getSizeInBytes (bool includeTerminator) const noexcept;

    long long length() const noexcept { return numChars; }
    bool isNull() const noexcept { return buffer == nullptr; }
    bool isEmpty() const noexcept { return numChars <= 0; }
    bool isNullOrEmpty() const noexcept { return isNull() || isEmpty(); }

    /** Code point at a character index; 0 at length(). */
    wchar_t charAt (long long index) const noexcept;

    /** h = h * 31 + byte over the signed bytes, wrapping in 32 bits. */
    int hashCode() const noexcept;

    /** Same bytes; false when either string is null. */
    bool equals (String const& other) const noexcept;
    bool equalsIgnoreCase (String const& other) const;

    /** strcmp of the text from character `from` with the whole other text: -1, 0 or 1. */
    int compareTo (String const& other, long long from = 0) const noexcept;
    int compareToIgnoreCase (String const& other) const;

    bool startsWith (String const& other, long long from = 0) const noexcept;
    bool endsWith (String const& other) const noexcept;
    bool startsWithChar (wchar_t c) const noexcept;
    bool endsWithChar (wchar_t c) const noexcept;

    /** Character index of the first occurrence at or after from, or -1; the empty text is never found. */
    long long indexOf (String const& other, long long from = 0) const noexcept;

    /** Character index of the last occurrence, or -1. */
    long long lastIndexOf (String const& other) const noexcept;

    bool contains (String const& other, long long from = 0) const noexcept;
    bool contains (wchar_t c, long long from = 0) const noexcept;

    // New strings ---------------------------------------------------------------------------------------------------

    String substring (long long begin, long long end) const;
    String substring (long long begin) const;
    String substringToFirstOccurrenceOf (String const& other, bool includeIt) const;

    /** Every leading and trailing occurrence of one code point removed. */
    String trim (wchar_t c) const;

    /** Leading, then trailing repetitions of a text removed ("ababxab" trimmed by "ab" gives "x"). */
    String trim (String const& pattern) const;

    /** Left-to-right, non-overlapping replacement; shares the buffer when nothing changes. */
    String replaceAll (String const& pattern, String const& replacement) const;

    String toLowerCase() const;

    /** The text followed by other's; shares the buffer when other has no characters (null or empty). */
    String concat (String const& other) const;
    String concat (char const* other) const;

    /** As concat, but a null argument appends "<null>". */
    String operator+ (String const& other) const;
    String operator+ (char const* other) const;

    /** The text followed by an int printed with "%i". */
    template <typename T>
    String operator+ (T const& value) const
    {
        static_assert (std::is_same<T, int>::value, "only an int can be appended as a number");
        return concat (String (value, "%i"));
    }

    /** Content equality as equals(): a null string equals nothing. */
    bool operator== (String const& other) const noexcept { return equals (other); }
    bool operator!= (String const& other) const noexcept { return !equals (other); }

    static const String null;
    static const String empty;

private:
    CharPointer* buffer = nullptr;
    long long numChars = 0;

    void release() noexcept;
    void takeNormalised (char const* text);
};

/** Writes the bytes, or "<null>" for a null string. */
std::ostream& operator<< (std::ostream& stream, String const& text);

} // namespace Corvane
