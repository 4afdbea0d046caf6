#pragma once

#include <corvane_core/files/File.h>
#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/memory/StandardAllocator.h>
#include <corvane_core/memory/Uncopyable.h>
#include <corvane_core/streams/OutputStream.h>

namespace Corvane
{
/** Writes a file through a POSIX descriptor and a write buffer of the caller's chosen size.

    An existing file is opened for appending (position at its end): callers that rewrite a file in
    place call truncateEntireFileContent() first. Files that must never be left half-written (banks,
    bindings, settings) go through FileReplacer instead, which replaces them in one step.

    Every flush, close and destruction ends with fsync. A failed write, flush, fsync or close is
    recorded in the status (the system's message) and never swallowed; check getStatus() after close().
*/
class FileOutputStream : public OutputStream, private Uncopyable
{
public:
    /** Opens (creating with creationMode, less the umask, when missing) with a buffer of bufferSize bytes
        (none when 0 or less). Use 0600 for a file that will hold secrets. */
    FileOutputStream (File const& file, long long bufferSize, int creationMode = 0644);
    ~FileOutputStream() override;

    using OutputStream::write;
    bool write (void const* source, long long n) override;
    /** As a String, so line feeds become carriage-return-line-feed pairs. */
    bool write (char const* text) override;
    void flush() override;
    void close() override;
    long long getPosition() const override { return position; }
    bool setPosition (long long newPosition) override;

    /** Empties the file and moves to its start. */
    Result truncateEntireFileContent();

    bool isOpen() const { return descriptor >= 0; }
    File const& getFile() const { return file; }

private:
    bool writeOut (void const* source, long long n);
    bool writeBuffered();

    File file;
    int descriptor = -1;
    HeapBlock<unsigned char, StandardAllocator> buffer;
    long long bufferSize;
    long long position = 0;
    long long buffered = 0;
};
} // namespace Corvane
