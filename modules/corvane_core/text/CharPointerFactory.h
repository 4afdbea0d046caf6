#pragma once

namespace Corvane
{

class CharPointer;

/**
    Prints numbers and booleans into fresh string buffers (reference count 0) that the calling String takes.
    Printing always runs in the "C" locale, whatever locale the process has set, so stored texts never depend on it.
*/
class CharPointerFactory
{
public:
    /** The value printed with a printf format; a value equal to 0.0 (of either sign) gives "0". */
    static CharPointer* createFromNumber (double value, char const* format);

    /** The value printed with a printf format made for its type ("%i", "%d", "%u", "%lld", ...). */
    static CharPointer* createFromNumber (int value, char const* format);
    static CharPointer* createFromNumber (unsigned int value, char const* format);
    static CharPointer* createFromNumber (long long value, char const* format);
    static CharPointer* createFromNumber (unsigned long long value, char const* format);

    /** "true"/"false" when asText is true, else "1"/"0". */
    static CharPointer* createFromBoolean (bool value, bool asText);
};

} // namespace Corvane
