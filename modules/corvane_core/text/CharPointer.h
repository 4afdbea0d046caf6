#pragma once

#include <corvane_core/text/ReferenceCountedObject.h>

namespace Corvane
{

/**
    The shared, immutable UTF-8 buffer behind a String: a NUL-terminated heap block (malloc/calloc, released with
    free by clear()) and an atomic reference count. The bytes never change once a string holds the buffer; only
    replace() edits a block, and only one that no string holds yet.

    A CharPointer on the stack may also wrap borrowed bytes for searching or reading (count 0, never released, so
    never freed): the JSON reader walks its text that way.

    Character indices are code points counted by the character walk of Encoding.
*/
class CharPointer : public ReferenceCountedObject<CharPointer>
{
public:
    /** A buffer without bytes. */
    CharPointer() noexcept = default;

    /** Wraps a NUL-terminated block; a buffer that gets shared frees it with free() when the last string lets go. */
    explicit CharPointer (char* bytes) noexcept
        : data (bytes)
    {
    }

    /** Wraps borrowed bytes for reading only (a stack temporary that is never shared). */
    explicit CharPointer (char const* borrowedBytes) noexcept
        : data (const_cast<char*> (borrowedBytes))
    {
    }

    ~CharPointer() override = default;

    /** Frees the bytes when the last reference goes. */
    void onReferenceCountSetToZero() override { clear(); }

    /** Address of the first byte of the character at an index (0 or below: the first byte). */
    virtual char const* operator[] (long long index) const noexcept;
    virtual char const* operator[] (int index) const noexcept;

    /** True when both use the very same byte block (identity, not content). */
    virtual bool operator== (CharPointer const& other) const noexcept;

    /** Character index of the last occurrence of other in the whole text, or -1. */
    virtual long long lastIndexOf (CharPointer const& other) const noexcept;

    /** Character count minus one (-1 for an empty text). */
    virtual long long indexOfLastChar() const noexcept;

    /** Code point at a character index (see Encoding::charAt); 0 at the terminator. */
    virtual wchar_t charAt (long long index) const noexcept;

    /** Byte length of the text, plus one when the terminator is asked for. */
    virtual long long size (bool includeTerminator) const noexcept;

    /** Frees the bytes and forgets them. */
    virtual void clear() noexcept;

    /** True when both texts have the same bytes. */
    virtual bool equals (CharPointer const& other) const noexcept;

    /** Greatest start of an occurrence of other lying entirely within characters 0 to lastIndex, or -1. */
    long long lastIndexOf (CharPointer const& other, long long lastIndex) const noexcept;

    /** Character index of the first occurrence of other at or after character from, or -1. */
    long long indexOf (CharPointer const& other, long long from) const noexcept;

    /**
        Replaces the first occurrence of pattern at or after character from by replacement, in place, growing or
        shrinking the block with realloc. Only for blocks that no string holds yet.
    */
    void replace (CharPointer const& pattern, CharPointer const& replacement, long long from);

    /** A new buffer (count 0) with the lower-case form of the text. */
    CharPointer* cloneToLowerCase() const;

    /** The bytes (null after clear()). */
    char const* getData() const noexcept { return data; }

    /** Moves a reading position over borrowed bytes (the JSON reader advances its position in place). */
    void setData (char const* newPosition) noexcept { data = const_cast<char*> (newPosition); }

    // Searching with known character counts, shared by String and the buffer operations.
    static long long indexOf (char const* text, long long numChars, char const* other, long long otherNumChars,
                              long long from) noexcept;
    static long long lastIndexOf (char const* text, long long numChars, char const* other, long long otherNumChars,
                                  long long lastIndex) noexcept;

private:
    char* data = nullptr;
};

} // namespace Corvane
