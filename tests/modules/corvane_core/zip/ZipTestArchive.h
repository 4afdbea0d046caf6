/*
 * add() only records members; build() then lays out the whole archive: a local header and data per
 * member, the central directory, and the end record. The directory is collected in a second buffer
 * during the same pass, because it needs the offset of each local header but has to follow all the
 * data. dataOffset() repeats the size arithmetic of build(), so the two have to change together.
 * Both are const and leave the members as they are, so they can be called repeatedly.
 */
#pragma once

// Builds small ZIP archives in memory for the ZIP reader tests (stored, deflated, empty,
// directory and damaged members), with zlib doing the compression.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane
{
namespace Testing
{
struct ZipTestMember
{
    std::string name;
    std::string data;
    int method = 8; // 0 stored, 8 deflated, anything else written as given (data stored raw)
    std::string comment;
    std::uint16_t flags = 0;
    bool corruptCrc = false;
    std::uint32_t declaredSizeOverride = 0; // non-zero: the uncompressed size written in the headers
};

class ZipTestArchive
{
public:
    // The order of calls fixes both the member index and the directory order. Nothing is checked
    // here, so tests can describe members that a reader must reject.
    void add (std::string name, std::string data, int method, std::string comment = {}, std::uint16_t flags = 0,
              bool corruptCrc = false, std::uint32_t declaredSizeOverride = 0)
    {
        ZipTestMember m;
        m.name = std::move (name);
        m.data = std::move (data);
        m.method = method;
        m.comment = std::move (comment);
        m.flags = flags;
        m.corruptCrc = corruptCrc;
        m.declaredSizeOverride = declaredSizeOverride;
        members.push_back (std::move (m));
    }

    std::vector<unsigned char> build() const
    {
        std::vector<unsigned char> out;
        std::vector<unsigned char> directory;
        for (auto const& m : members)
        {
            std::string payload = m.data;
            if (m.method == 8)
                payload = deflateRaw (m.data);
            // The checksum covers the uncompressed data, as ZIP requires, whatever the method.
            std::uint32_t crc = static_cast<std::uint32_t> (
                crc32 (0L, reinterpret_cast<Bytef const*> (m.data.data()), static_cast<uInt> (m.data.size())));
            // XOR with a non-zero constant always changes the value. Both headers receive the same
            // wrong checksum, so it shows only when compared with the data.
            if (m.corruptCrc)
                crc ^= 0x5a5a5a5au;
            // 0 means no override, so a false size of 0 cannot be requested.
            auto const size = m.declaredSizeOverride != 0 ? m.declaredSizeOverride
                                                          : static_cast<std::uint32_t> (m.data.size());
            // Taken before the header is appended, since the directory entry must point at the
            // header's first byte.
            auto const offset = static_cast<std::uint32_t> (out.size());

            put32 (out, 0x04034b50);
            put16 (out, 20);
            put16 (out, m.flags);
            put16 (out, static_cast<std::uint16_t> (m.method));
            put16 (out, 0x6000); // 12:00:00
            // Packs the year since 1980 from bit 9, the month from bit 5 and the day from bit 0:
            // 40, 6 and 15 give 0x50CF. The time above is 12 shifted left by 11, or 0x6000.
            put16 (out, static_cast<std::uint16_t> (((2020 - 1980) << 9) | (6 << 5) | 15));
            put32 (out, crc);
            put32 (out, static_cast<std::uint32_t> (payload.size()));
            put32 (out, size);
            put16 (out, static_cast<std::uint16_t> (m.name.size()));
            // No extra field follows the name, which lets dataOffset() count 30 bytes plus the
            // name per header.
            put16 (out, 0);
            out.insert (out.end(), m.name.begin(), m.name.end());
            out.insert (out.end(), payload.begin(), payload.end());

            // Flags, method, stamp, checksum and sizes repeat the local header, so the two agree
            // even for members with false values.
            put32 (directory, 0x02014b50);
            put16 (directory, 20);
            put16 (directory, 20);
            put16 (directory, m.flags);
            put16 (directory, static_cast<std::uint16_t> (m.method));
            put16 (directory, 0x6000);
            put16 (directory, static_cast<std::uint16_t> (((2020 - 1980) << 9) | (6 << 5) | 15));
            put32 (directory, crc);
            put32 (directory, static_cast<std::uint32_t> (payload.size()));
            put32 (directory, size);
            put16 (directory, static_cast<std::uint16_t> (m.name.size()));
            put16 (directory, 0);
            put16 (directory, static_cast<std::uint16_t> (m.comment.size()));
            put16 (directory, 0);
            put16 (directory, 0);
            put32 (directory, 0);
            put32 (directory, offset);
            directory.insert (directory.end(), m.name.begin(), m.name.end());
            directory.insert (directory.end(), m.comment.begin(), m.comment.end());
        }
        // Has to be read before the directory is appended, while the size of out is still the
        // directory's start.
        auto const directoryOffset = static_cast<std::uint32_t> (out.size());
        out.insert (out.end(), directory.begin(), directory.end());
        put32 (out, 0x06054b50);
        put16 (out, 0);
        put16 (out, 0);
        put16 (out, static_cast<std::uint16_t> (members.size()));
        put16 (out, static_cast<std::uint16_t> (members.size()));
        put32 (out, static_cast<std::uint32_t> (directory.size()));
        put32 (out, directoryOffset);
        // A zero comment length ends the 22-byte end record; tests that add an archive comment
        // patch these two bytes.
        put16 (out, 0);
        return out;
    }

    /** Offset of a member's data inside the built archive (to damage it on purpose). */
    std::size_t dataOffset (std::size_t member) const
    {
        // Sums headers and names up to and including the member, but payloads only of those before
        // it. For stored members "a" and "b" of three bytes each, the second starts at 31 + 3 + 31
        // = 65. The index must be below the number of members added.
        std::size_t offset = 0;
        for (std::size_t i = 0; i <= member; ++i)
        {
            auto const& m = members[i];
            offset += 30 + m.name.size();
            if (i < member)
                offset += (m.method == 8 ? deflateRaw (m.data) : m.data).size();
        }
        return offset;
    }

    static std::string deflateRaw (std::string const& data)
    {
        z_stream z {};
        // Negative window bits select raw deflate without zlib's header and trailer, the form ZIP
        // stores.
        deflateInit2 (&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound() needs the initialised stream. Room for the worst case lets the single
        // Z_FINISH call below complete, so no loop is needed.
        std::string out (deflateBound (&z, static_cast<uLong> (data.size())) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (data.data()));
        z.avail_in = static_cast<uInt> (data.size());
        z.next_out = reinterpret_cast<Bytef*> (&out[0]);
        z.avail_out = static_cast<uInt> (out.size());
        deflate (&z, Z_FINISH);
        out.resize (z.total_out);
        deflateEnd (&z);
        return out;
    }

private:
    // Writes the low byte first, as ZIP demands, and drops bits above the sixteenth.
    static void put16 (std::vector<unsigned char>& v, std::uint32_t x)
    {
        v.push_back (static_cast<unsigned char> (x));
        v.push_back (static_cast<unsigned char> (x >> 8));
    }
    static void put32 (std::vector<unsigned char>& v, std::uint32_t x)
    {
        // The low half goes first, so 0x04034b50 becomes the bytes 50 4B 03 04.
        put16 (v, x & 0xFFFF);
        put16 (v, x >> 16);
    }

    std::vector<ZipTestMember> members;
};
} // namespace Testing
} // namespace Corvane
