#pragma once

#include <corvane_core/text/String.h>
#include <corvane_core/values/Result.h>

namespace Corvane
{
/** A sink of bytes with a position and a status.

    The status starts as success "OK"; a concrete stream replaces it with a failure carrying the
    system's message when a system call fails, and keeps the first such failure visible until
    the stream is gone. Writes also report their own success.

    Text written with write(String const&) stores every lone line feed as carriage return plus
    line feed (pairs and lone carriage returns are kept): the preset, bank and binding files are
    stored that way.
*/
class OutputStream
{
public:
    OutputStream();
    virtual ~OutputStream() = default;

    virtual bool write (void const* source, long long n) = 0;
    virtual void flush() = 0;
    virtual long long getPosition() const = 0;
    virtual bool setPosition (long long position) = 0;
    /** Calls flush(). */
    virtual void close();

    /** As16Bit false: the UTF-8 bytes with lone line feeds stored as CR LF (the second flag is ignored).
        As16Bit true: one little-endian 16-bit unit per character (UTF-16, pairs above U+FFFF),
        a CR unit before every lone line feed, and the mark FF FE first when writeByteOrderMark. */
    virtual bool write (String const& text, bool as16Bit, bool writeByteOrderMark);
    virtual bool write (String const& text);

    // The value's bytes in memory order (little-endian).
    virtual bool write (bool value);
    virtual bool write (short value);
    virtual bool write (unsigned short value);
    virtual bool write (int value);
    virtual bool write (unsigned int value);
    virtual bool write (long long value);
    virtual bool write (unsigned long long value);
    virtual bool write (float value);
    virtual bool write (double value);
    virtual bool write (char value);
    virtual bool write (unsigned char value);
    virtual bool write (wchar_t value);
    /** The text's bytes up to its terminating zero, in one write. */
    virtual bool write (char const* text);

    // The value as text, through write(String const&).
    virtual OutputStream& operator<< (bool value);
    virtual OutputStream& operator<< (short value);
    virtual OutputStream& operator<< (unsigned short value);
    virtual OutputStream& operator<< (int value);
    virtual OutputStream& operator<< (unsigned int value);
    virtual OutputStream& operator<< (long long value);
    virtual OutputStream& operator<< (unsigned long long value);
    virtual OutputStream& operator<< (float value);
    virtual OutputStream& operator<< (double value);
    virtual OutputStream& operator<< (char value);
    virtual OutputStream& operator<< (unsigned char value);
    virtual OutputStream& operator<< (wchar_t value);
    virtual OutputStream& operator<< (char const* text);
    virtual OutputStream& operator<< (String const& text);

    Result const& getStatus() const { return status; }

protected:
    /** Records a failure; the first failure is kept. */
    void setStatus (Result const& failure);

    Result status;
};
} // namespace Corvane
