#pragma once

#include <corvane_core/files/File.h>
#include <corvane_core/memory/Uncopyable.h>
#include <corvane_core/streams/InputStream.h>
#include <corvane_core/values/Result.h>

namespace Corvane
{
/** Reads a file through a POSIX descriptor, without a read buffer of its own.

    The file is opened by the constructor and stays open until close() or destruction. When it
    cannot be opened the status says why (the system's message) and every read delivers 0 bytes.
*/
class FileInputStream : public InputStream, private Uncopyable
{
public:
    explicit FileInputStream (File const& file);
    ~FileInputStream() override;

    long long read (void* destination, long long n) override;
    long long getPosition() const override { return position; }
    /** Clamps to 0 .. getTotalLength(); always true. */
    bool setPosition (long long newPosition) override;
    bool isExhausted() const override;
    /** The size stat reports for the path; 0 when it cannot be examined. */
    long long getTotalLength() const override;

    void close();

    bool isOpen() const { return descriptor >= 0; }
    Result const& getStatus() const { return status; }
    File const& getFile() const { return file; }

private:
    File file;
    int descriptor = -1;
    long long position = 0;
    bool needsSeek = true;
    Result status;
};
} // namespace Corvane
