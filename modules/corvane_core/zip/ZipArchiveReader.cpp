/*
 * Turns a block of ZIP bytes into a table of record offsets, then serves member queries from that
 * table. Opening measures the stream, finds the end record, copies the central directory and walks
 * it once, storing where each record starts. Later lookups go through header(), which turns an
 * index into a pointer inside that copy, so they touch the stream only to extract data. Nearly
 * every check on sizes and offsets happens during the walk, and the accessors rely on it instead
 * of repeating it.
 */
#include <corvane_core/zip/ZipArchiveReader.h>

#include <corvane_core/streams/CFileUtils.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Corvane
{
namespace
{
constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t centralHeaderSignature = 0x02014b50;
constexpr std::uint32_t endOfDirectorySignature = 0x06054b50;
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t centralHeaderSize = 46;
constexpr std::size_t endOfDirectorySize = 22;
constexpr std::uint32_t dosDirectoryAttribute = 0x10;

std::uint32_t le16 (unsigned char const* p)
{
    return static_cast<std::uint32_t> (p[0]) | static_cast<std::uint32_t> (p[1]) << 8;
}

// Built from two 16-bit halves, low half first, so the result does not depend on the host's byte
// order or on alignment: bytes 50 4b 03 04 give 0x04034b50.
std::uint32_t le32 (unsigned char const* p)
{
    return le16 (p) | le16 (p + 2) << 16;
}

// DOS date and time, read as local time.
std::int64_t dosToTime (std::uint32_t dosTime, std::uint32_t dosDate)
{
    // The date packs years since 1980, month and day into 7, 4 and 5 bits; the time stores seconds
    // in steps of two. Date 0x5A21 gives year 45 (2025), month 1, day 1. The -1 in tm_isdst lets
    // mktime work out whether daylight saving applied.
    std::tm tm {};
    tm.tm_isdst = -1;
    tm.tm_year = static_cast<int> ((dosDate >> 9) & 127) + 1980 - 1900;
    tm.tm_mon = static_cast<int> ((dosDate >> 5) & 15) - 1;
    tm.tm_mday = static_cast<int> (dosDate & 31);
    tm.tm_hour = static_cast<int> ((dosTime >> 11) & 31);
    tm.tm_min = static_cast<int> ((dosTime >> 5) & 63);
    tm.tm_sec = static_cast<int> ((dosTime << 1) & 62);
    return static_cast<std::int64_t> (std::mktime (&tm));
}

// Central directory record fields.
namespace cdh
{
constexpr int flags = 8, method = 10, time = 12, date = 14, crc = 16, compressedSize = 20, uncompressedSize = 24,
              nameLength = 28, extraLength = 30, commentLength = 32, diskStart = 34, externalAttributes = 38,
              localHeaderOffset = 42;
}
} // namespace

ZipArchiveReader::~ZipArchiveReader()
{
    close();
}

// Can be called repeatedly and on a reader that was never opened. Pointers obtained from header()
// dangle afterwards, because they point into centralDirectory.
void ZipArchiveReader::close()
{
    if (stream != nullptr)
        std::fclose (stream);
    stream = nullptr;
    archiveSize = 0;
    centralDirectory.clear();
    memberOffsets.clear();
}

bool ZipArchiveReader::openInMemory (void* data, unsigned long size)
{
    close();

    stream = CFileUtils::openFileInMemory (data, size);
    if (stream == nullptr)
        return false;

    if (fseeko (stream, 0, SEEK_END) != 0)
    {
        close();
        return false;
    }
    auto const end = ftello (stream);
    if (end < 0)
    {
        close();
        return false;
    }
    // Has to be set before the directory is read, since readAt() checks every range against it.
    archiveSize = static_cast<std::uint64_t> (end);

    if (! readCentralDirectory())
    {
        // The walk may have stored offsets before it met a bad record; closing drops them, so a
        // failed open leaves no members behind.
        close();
        return false;
    }
    return true;
}

bool ZipArchiveReader::readAt (std::uint64_t offset, void* destination, std::size_t n) const
{
    // The offset is compared first so that the subtraction cannot wrap. Adding offset and n
    // instead could overflow and let a bad range through.
    if (stream == nullptr || offset > archiveSize || n > archiveSize - offset)
        return false;
    if (n == 0)
        return true;
    if (fseeko (stream, static_cast<off_t> (offset), SEEK_SET) != 0)
        return false;
    return std::fread (destination, 1, n, stream) == n;
}

bool ZipArchiveReader::readCentralDirectory()
{
    if (archiveSize < endOfDirectorySize)
        return false;

    // The end record sits in the last 22 bytes plus a comment of at most 65535 bytes:
    // take the one nearest to the end.
    auto const tailSize = static_cast<std::size_t> (std::min<std::uint64_t> (archiveSize, endOfDirectorySize + 0xFFFF));
    std::vector<unsigned char> tail (tailSize);
    auto const tailStart = archiveSize - tailSize;
    if (! readAt (tailStart, tail.data(), tailSize))
        return false;

    long found = -1;
    // Scans backwards from the last place where a whole end record still fits. For a 100000-byte
    // archive the tail holds 65557 bytes and starts at offset 34443.
    for (long i = static_cast<long> (tailSize - endOfDirectorySize); i >= 0; --i)
    {
        if (le32 (tail.data() + i) == endOfDirectorySignature)
        {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;

    unsigned char const* eocd = tail.data() + found;
    auto const thisDisk = le16 (eocd + 4);
    auto const directoryDisk = le16 (eocd + 6);
    // Accepts a single-volume archive whether it numbers its disk 0 or 1, provided that both
    // fields agree.
    if ((thisDisk | directoryDisk) != 0 && (thisDisk != 1 || directoryDisk != 1))
        return false;

    auto const totalMembers = le16 (eocd + 10);
    if (totalMembers != le16 (eocd + 8))
        return false;

    auto const directorySize = le32 (eocd + 12);
    // Each record takes at least 46 bytes, so three members need a directory of 138 bytes or more.
    if (directorySize < totalMembers * centralHeaderSize)
        return false;

    // Widened to 64 bits so that offset plus size cannot wrap around. The test below also bounds
    // the later resize by the archive's own size.
    auto const directoryOffset = static_cast<std::uint64_t> (le32 (eocd + 16));
    if (directoryOffset + directorySize > archiveSize)
        return false;

    // An empty archive is valid: it stays open with no members.
    if (totalMembers == 0)
        return true;

    centralDirectory.resize (directorySize);
    if (! readAt (directoryOffset, centralDirectory.data(), directorySize))
        return false;

    std::size_t position = 0;
    std::size_t remaining = directorySize;
    memberOffsets.reserve (totalMembers);
    for (std::uint32_t i = 0; i < totalMembers; ++i)
    {
        if (remaining < centralHeaderSize)
            return false;
        unsigned char const* p = centralDirectory.data() + position;
        if (le32 (p) != centralHeaderSignature)
            return false;

        auto const compressed = le32 (p + cdh::compressedSize);
        auto const uncompressed = le32 (p + cdh::uncompressedSize);
        // ZIP64 markers, stored members whose sizes differ, data promised from nothing.
        if ((le16 (p + cdh::method) == 0 && uncompressed != compressed) || (uncompressed != 0 && compressed == 0)
            || uncompressed == 0xFFFFFFFFu || compressed == 0xFFFFFFFFu)
            return false;

        auto const diskStart = le16 (p + cdh::diskStart);
        if (diskStart != thisDisk && diskStart != 1)
            return false;

        // Counts only the fixed part of the local header, as its name and extra lengths are not
        // known yet; extract() checks the exact end once it has read them.
        if (static_cast<std::uint64_t> (le32 (p + cdh::localHeaderOffset)) + localHeaderSize + compressed > archiveSize)
            return false;

        // A record is its fixed part plus three variable fields: a 5-byte name with no extra data
        // or comment makes 51 bytes, so the next record starts 51 bytes on. Because the total must
        // fit in what remains, getStat() and isDirectory() can read these fields without further
        // bounds checks.
        auto const total = centralHeaderSize + le16 (p + cdh::nameLength) + le16 (p + cdh::extraLength)
                           + le16 (p + cdh::commentLength);
        if (total > remaining)
            return false;

        memberOffsets.push_back (static_cast<std::uint32_t> (position));
        position += total;
        remaining -= total;
    }
    return true;
}

unsigned char const* ZipArchiveReader::header (std::uint32_t index) const
{
    if (index >= memberOffsets.size())
        return nullptr;
    return centralDirectory.data() + memberOffsets[index];
}

bool ZipArchiveReader::getStat (std::uint32_t index, MemberStat& stat) const
{
    unsigned char const* p = header (index);
    if (p == nullptr)
        return false;

    auto const nameLength = le16 (p + cdh::nameLength);
    auto const extraLength = le16 (p + cdh::extraLength);
    auto const commentLength = le16 (p + cdh::commentLength);
    auto const* name = reinterpret_cast<char const*> (p + centralHeaderSize);

    stat.index = index;
    stat.filename.assign (name, std::min<std::size_t> (nameLength, maxFilenameBytes));
    // The comment follows the full name and extra field, so its start uses the uncut lengths even
    // when the filename above was shortened.
    stat.comment.assign (name + nameLength + extraLength, std::min<std::size_t> (commentLength, maxCommentBytes));
    stat.uncompressedSize = le32 (p + cdh::uncompressedSize);
    stat.compressedSize = le32 (p + cdh::compressedSize);
    stat.crc = le32 (p + cdh::crc);
    stat.method = static_cast<int> (le16 (p + cdh::method));
    stat.bitFlags = static_cast<int> (le16 (p + cdh::flags));
    stat.externalAttributes = le32 (p + cdh::externalAttributes);
    stat.localHeaderOffset = le32 (p + cdh::localHeaderOffset);
    stat.modificationTime = dosToTime (le16 (p + cdh::time), le16 (p + cdh::date));
    return true;
}

bool ZipArchiveReader::isDirectory (std::uint32_t index) const
{
    unsigned char const* p = header (index);
    if (p == nullptr)
        return false;
    // Looks at the name in the directory record, not at MemberStat::filename, whose cut could lose
    // the final slash of a long name.
    auto const nameLength = le16 (p + cdh::nameLength);
    if (nameLength > 0 && p[centralHeaderSize + nameLength - 1] == '/')
        return true;
    return (le32 (p + cdh::externalAttributes) & dosDirectoryAttribute) != 0;
}

bool ZipArchiveReader::isPlausible (std::uint32_t index) const
{
    MemberStat stat;
    if (! getStat (index, stat))
        return false;
    if (stat.method == 0)
        return stat.uncompressedSize == stat.compressedSize && stat.compressedSize <= archiveSize;
    // Deflate cannot expand a byte into more than about a thousand: a larger declared size is a lie.
    return stat.uncompressedSize <= stat.compressedSize * maxDeflateRatio + 64;
}

bool ZipArchiveReader::extract (std::uint32_t index, unsigned char* buffer, std::uint64_t bufferSize) const
{
    MemberStat stat;
    if (! getStat (index, stat))
        return false;

    // Comes before the encryption, method and buffer checks, so these members succeed whatever
    // those fields say. A stored size of 0 implies an uncompressed size of 0, which the directory
    // walk enforced.
    if (stat.compressedSize == 0 || isDirectory (index))
        return true;

    if ((stat.bitFlags & (1 | 32)) != 0)
        return false; // encrypted or patch data
    if (stat.method != 0 && stat.method != Z_DEFLATED)
        return false;
    if (bufferSize != stat.uncompressedSize || (bufferSize > 0 && buffer == nullptr))
        return false;

    unsigned char local[localHeaderSize];
    if (! readAt (stat.localHeaderOffset, local, localHeaderSize) || le32 (local) != localHeaderSignature)
        return false;

    // The local header has its own name and extra lengths, which may differ from those in the
    // central directory, so the data position must be computed from these.
    auto const dataOffset = stat.localHeaderOffset + localHeaderSize + le16 (local + 26) + le16 (local + 28);
    if (dataOffset + stat.compressedSize > archiveSize)
        return false;

    if (stat.method == 0)
    {
        if (! readAt (dataOffset, buffer, static_cast<std::size_t> (stat.uncompressedSize)))
            return false;
        return crc32 (0L, buffer, static_cast<uInt> (stat.uncompressedSize)) == stat.crc;
    }

    if (! isPlausible (index))
        return false;

    z_stream z {};
    // Negative window bits select raw deflate, as ZIP members carry no zlib header or trailer. The
    // zeroed z_stream selects zlib's default allocators and starts with no input, so the first
    // pass of the loop reads a chunk.
    if (inflateInit2 (&z, -MAX_WBITS) != Z_OK)
        return false;

    unsigned char unused = 0; // zlib wants a real output pointer even for no output
    z.next_out = bufferSize > 0 ? buffer : &unused;
    z.avail_out = static_cast<uInt> (bufferSize);

    // Never empty, since a compressed size of 0 has already returned. A member of 150000
    // compressed bytes is read as 65536, 65536 and 18928.
    std::vector<unsigned char> chunk (static_cast<std::size_t> (std::min<std::uint64_t> (stat.compressedSize, 65536)));
    std::uint64_t consumed = 0;
    int status = Z_OK;
    while (status == Z_OK)
    {
        if (z.avail_in == 0)
        {
            if (consumed == stat.compressedSize)
                break; // input ran out before the end of the deflate stream
            auto const n = static_cast<std::size_t> (std::min<std::uint64_t> (chunk.size(), stat.compressedSize - consumed));
            if (! readAt (dataOffset + consumed, chunk.data(), n))
                break;
            consumed += n;
            z.next_in = chunk.data();
            z.avail_in = static_cast<uInt> (n);
        }
        // Z_BUF_ERROR (no progress: the output is full but the stream goes on) and the data
        // errors end the loop as failures.
        status = inflate (&z, Z_NO_FLUSH);
    }
    // Every way out of the loop passes here, so inflateEnd() always releases zlib's state. The
    // early breaks leave status at Z_OK, which the test below treats as failure.
    auto const produced = static_cast<std::uint64_t> (z.total_out);
    inflateEnd (&z);

    if (status != Z_STREAM_END || produced != stat.uncompressedSize)
        return false;
    return crc32 (0L, buffer != nullptr ? buffer : &unused, static_cast<uInt> (bufferSize)) == stat.crc;
}
} // namespace Corvane
