/*
 * Builds audio and archive images byte by byte in memory and puts them on disk for a test to open.
 * The put functions append to a byte vector, lowest byte first as both formats require, and the
 * WAV and ZIP builders return such a vector. A temporary folder object then writes it under a
 * given name and hands back the path. That object has to outlive every use of the path, because
 * its destructor deletes the folder.
 */
#pragma once

// Small writers for test fixtures: PCM WAV images and stored (uncompressed) ZIP archives.

#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace TestFiles
{
using Bytes = std::vector<unsigned char>;

// Drops the bits above the low 16, so 0x12345 appends 45 23.
inline void put16 (Bytes& b, std::uint32_t v)
{
    b.push_back (static_cast<unsigned char> (v & 0xff));
    b.push_back (static_cast<unsigned char> ((v >> 8) & 0xff));
}

inline void put32 (Bytes& b, std::uint32_t v)
{
    put16 (b, v & 0xffff);
    put16 (b, v >> 16);
}

inline void putText (Bytes& b, const std::string& s) { b.insert (b.end(), s.begin(), s.end()); }

/** A 16-bit PCM WAV image (interleaved channels; every channel gets the same samples). */
inline Bytes wav16 (const std::vector<float>& samples, std::uint32_t rate, int channels = 1)
{
    Bytes b;
    const std::uint32_t dataBytes = static_cast<std::uint32_t> (samples.size() * 2 * static_cast<size_t> (channels));
    putText (b, "RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and length: the 44-byte header minus 8 gives
    // 36, plus the samples.
    put32 (b, 36 + dataBytes);
    putText (b, "WAVEfmt ");
    put32 (b, 16);
    put16 (b, 1);
    put16 (b, static_cast<std::uint32_t> (channels));
    put32 (b, rate);
    put32 (b, rate * 2u * static_cast<std::uint32_t> (channels));
    put16 (b, 2u * static_cast<std::uint32_t> (channels));
    put16 (b, 16);
    putText (b, "data");
    put32 (b, dataBytes);
    for (float s : samples)
    {
        // The upper limit sits one step below 1 because 1.0 × 32768 does not fit 16 bits and would
        // wrap to −32768. With it, 1.0 becomes 32767 and −1.0 becomes −32768. A NaN comes out as
        // 32767, since fmin returns its other argument.
        const long v = std::lround (std::fmax (-1.0f, std::fmin (s, 32767.0f / 32768.0f)) * 32768.0f);
        for (int c = 0; c < channels; ++c)
            put16 (b, static_cast<std::uint32_t> (static_cast<std::uint16_t> (static_cast<std::int16_t> (v))));
    }
    return b;
}

/** A ZIP archive of stored members; a member whose crc is given wrong fails extraction. */
struct ZipMember
{
    std::string name;
    Bytes data;
    // Changes only the recorded checksum, in both headers; the data and sizes stay right.
    bool corruptCrc = false;
};

inline Bytes zip (const std::vector<ZipMember>& members)
{
    Bytes out, central;
    for (const auto& m : members)
    {
        std::uint32_t crc = static_cast<std::uint32_t> (::crc32 (0L, m.data.data(), static_cast<uInt> (m.data.size())));
        if (m.corruptCrc)
            crc ^= 0xdeadbeefu;
        // Taken before the local header is appended, since the central record must point at that
        // header's first byte.
        const std::uint32_t offset = static_cast<std::uint32_t> (out.size());
        put32 (out, 0x04034b50);
        put16 (out, 20);
        put16 (out, 0);
        put16 (out, 0);
        put16 (out, 0);
        // A DOS date with month 1 and day 1; zero would hold no valid month or day.
        put16 (out, 0x21);
        put32 (out, crc);
        // Compressed and uncompressed size are equal because members are stored as they are.
        put32 (out, static_cast<std::uint32_t> (m.data.size()));
        put32 (out, static_cast<std::uint32_t> (m.data.size()));
        put16 (out, static_cast<std::uint32_t> (m.name.size()));
        put16 (out, 0);
        putText (out, m.name);
        out.insert (out.end(), m.data.begin(), m.data.end());

        put32 (central, 0x02014b50);
        put16 (central, 20);
        put16 (central, 20);
        put16 (central, 0);
        put16 (central, 0);
        put16 (central, 0);
        put16 (central, 0x21);
        put32 (central, crc);
        put32 (central, static_cast<std::uint32_t> (m.data.size()));
        put32 (central, static_cast<std::uint32_t> (m.data.size()));
        put16 (central, static_cast<std::uint32_t> (m.name.size()));
        put16 (central, 0);
        put16 (central, 0);
        put16 (central, 0);
        put16 (central, 0);
        put32 (central, 0);
        put32 (central, offset);
        putText (central, m.name);
    }
    // Read before the central records are appended, so it is the position where they begin.
    const std::uint32_t centralOffset = static_cast<std::uint32_t> (out.size());
    out.insert (out.end(), central.begin(), central.end());
    put32 (out, 0x06054b50);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, static_cast<std::uint32_t> (members.size()));
    put16 (out, static_cast<std::uint32_t> (members.size()));
    put32 (out, static_cast<std::uint32_t> (central.size()));
    put32 (out, centralOffset);
    put16 (out, 0);
    return out;
}

/** A scratch folder removed with its contents when the object goes. */
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        // The process id separates test programs running at once; the counter separates folders
        // within one program.
        static int counter = 0;
        path = std::filesystem::temp_directory_path()
               / ("corvane_cabinet_test_" + std::to_string (::getpid()) + "_" + std::to_string (++counter));
        std::filesystem::create_directories (path);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        // The error_code overload reports failure through its argument, so a failed removal does
        // not throw out of the destructor.
        std::filesystem::remove_all (path, ignored);
    }
    std::string write (const std::string& name, const Bytes& bytes) const
    {
        const auto file = path / name;
        // Binary mode keeps newline bytes unchanged. The stream closes as the function returns,
        // before the caller can use the path.
        std::ofstream stream (file, std::ios::binary);
        stream.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        return file.string();
    }
    std::string folder() const { return path.string(); }

private:
    std::filesystem::path path;
};
} // namespace TestFiles
