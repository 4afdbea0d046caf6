#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Corvane
{
/** The reader state behind Corvane::ZipFile: parses a ZIP archive that lies in memory and
    inflates its members with zlib.

    The archive is read in place through a C stream over the block (CFileUtils::openFileInMemory);
    only the central directory is copied when the archive is opened. The checks are strict:
    split and ZIP64 archives, members whose sizes or local headers reach past the end of the
    block, stored members whose two sizes differ and malformed directory records make the
    whole archive unreadable. Extraction verifies the CRC-32 and accepts only the stored and
    deflated methods; encrypted and patch members are refused.
*/
class ZipArchiveReader
{
public:
    /** What the central directory says about one member. */
    struct MemberStat
    {
        std::uint32_t index = 0;
        std::string filename;       ///< cut to its first 259 bytes
        std::string comment;        ///< cut to its first 255 bytes
        std::uint64_t uncompressedSize = 0;
        std::uint64_t compressedSize = 0;
        std::uint32_t crc = 0;
        int method = 0;
        int bitFlags = 0;
        std::uint32_t externalAttributes = 0;
        std::uint64_t localHeaderOffset = 0;
        std::int64_t modificationTime = 0;
    };

    static constexpr std::size_t maxFilenameBytes = 259;
    static constexpr std::size_t maxCommentBytes = 255;

    ZipArchiveReader() = default;
    ~ZipArchiveReader();

    ZipArchiveReader (ZipArchiveReader const&) = delete;
    ZipArchiveReader& operator= (ZipArchiveReader const&) = delete;

    /** Opens the block and reads its central directory; false (and closed) when anything fails. */
    bool openInMemory (void* data, unsigned long size);

    /** Closes the C stream and drops the central directory. */
    void close();

    bool isOpen() const { return stream != nullptr; }
    std::uint32_t getNumMembers() const { return static_cast<std::uint32_t> (memberOffsets.size()); }

    /** Fills the statistics of a member; false for an index that is not in the directory. */
    bool getStat (std::uint32_t index, MemberStat& stat) const;

    /** Inflates a member into exactly bufferSize bytes (which must equal its uncompressed size).

        Succeeds at once, writing nothing, for a member whose stored size is 0 or that is a
        directory. Fails for an index out of range, an encrypted or patch member, a method other
        than stored or deflated, a local header that does not match, data that is corrupt or
        inflates to another size, a CRC-32 mismatch, and a declared size that the member's
        compressed bytes could not possibly produce.
    */
    bool extract (std::uint32_t index, unsigned char* buffer, std::uint64_t bufferSize) const;

    /** Whether a member is a directory: its name ends with '/' or its DOS directory bit is set. */
    bool isDirectory (std::uint32_t index) const;

    /** False when the member's declared size is more than its compressed bytes could produce
        (or than the archive holds): such a member is refused before any memory is set aside for it. */
    bool isPlausible (std::uint32_t index) const;

    /** The largest output that deflate can produce per input byte, with some slack. */
    static constexpr std::uint64_t maxDeflateRatio = 1032;

private:
    bool readAt (std::uint64_t offset, void* destination, std::size_t n) const;
    bool readCentralDirectory();
    unsigned char const* header (std::uint32_t index) const;

    std::FILE* stream = nullptr;
    std::uint64_t archiveSize = 0;
    std::vector<unsigned char> centralDirectory;
    std::vector<std::uint32_t> memberOffsets;
};
} // namespace Corvane
