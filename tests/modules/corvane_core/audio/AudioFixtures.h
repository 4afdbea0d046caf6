/*
 * Assembles audio file images in memory, byte by byte, so a test can describe a file by setting a
 * few fields. The small appenders write text and integers in a chosen byte order, chunk() wraps a
 * body with its header, and build() in Wav and Aiff joins the chunks behind an outer header.
 * Defaults describe a plain 16-bit mono file; override and omit fields let a test ask for headers
 * that disagree with the bytes that follow. build() is const and starts from empty buffers, so one
 * description can be changed and built again.
 */
#pragma once

// Builders of small WAV and AIFF/AIFC file images for the reader's tests.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace AudioFixtures
{
using Bytes = std::vector<unsigned char>;

inline void put (Bytes& b, const std::string& s)
{
    b.insert (b.end(), s.begin(), s.end());
}

// Writes the low n bytes of v, lowest first, and drops the higher ones: le (b, 0x1234, 2) appends
// 34 12. An int argument is widened to 64 bits first, so a negative value keeps its two's
// complement low bytes.
inline void le (Bytes& b, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back (static_cast<unsigned char> (v >> (8 * i)));
}

inline void be (Bytes& b, std::uint64_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        b.push_back (static_cast<unsigned char> (v >> (8 * i)));
}

inline void append (Bytes& b, const Bytes& more)
{
    b.insert (b.end(), more.begin(), more.end());
}

/** A chunk: id, size (the body's unless given), body, pad byte when the body is odd. */
inline Bytes chunk (const std::string& id, const Bytes& body, bool bigEndian, std::int64_t sizeOverride = -1)
{
    // An override changes just the stated size. The body bytes and the pad still follow the real
    // body, so a header can claim more or less than is there. The pad byte is not counted in the
    // size field.
    Bytes b;
    put (b, id);
    const std::uint64_t size = sizeOverride >= 0 ? std::uint64_t (sizeOverride) : body.size();
    bigEndian ? be (b, size, 4) : le (b, size, 4);
    append (b, body);
    if (body.size() & 1)
        b.push_back (0);
    return b;
}

struct Wav
{
    int formatTag = 1;
    int channels = 1;
    std::uint32_t rate = 48000;
    int bits = 16;
    // The override goes into the block align field alone; the byte rate is still computed from
    // bits and channels.
    int blockAlign = -1; // -1: bytes per sample x channels
    bool extensible = false;
    int subFormat = 1;
    std::uint32_t channelMask = 0;
    bool dataFirst = false;
    bool listChunk = false; // an odd-sized chunk before "fmt "
    std::int64_t dataSizeOverride = -1;
    bool omitFmt = false;
    bool omitData = false;
    std::string riff = "RIFF";
    std::string wave = "WAVE";
    Bytes data;

    Bytes build() const
    {
        // Rounds up to whole bytes: 12 bits give 11 / 8 + 1 = 2, 16 bits give 2 and 24 bits give
        // 3.
        const int bytesPerSample = (bits - 1) / 8 + 1;
        Bytes fmt;
        le (fmt, extensible ? 0xFFFE : formatTag, 2);
        le (fmt, channels, 2);
        le (fmt, rate, 4);
        // rate is widened before multiplying so the product is formed in 64 bits; the field then
        // keeps its low four bytes.
        le (fmt, std::uint64_t (rate) * channels * bytesPerSample, 4);
        le (fmt, blockAlign >= 0 ? blockAlign : bytesPerSample * channels, 2);
        le (fmt, bits, 2);
        // The extension is 22 bytes after its own size field: 2 for the valid bits, 4 for the
        // channel mask and 16 for the GUID. The GUID's first two bytes carry subFormat, the format
        // tag that 0xFFFE displaced, and the fixed tail supplies the other 14.
        if (extensible)
        {
            le (fmt, 22, 2);
            le (fmt, bits, 2);
            le (fmt, channelMask, 4);
            le (fmt, subFormat, 2);
            const unsigned char guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            fmt.insert (fmt.end(), guidTail, guidTail + 14);
        }
        Bytes body;
        put (body, wave);
        if (listChunk)
            append (body, chunk ("LIST", Bytes{'I', 'N', 'F', 'O', 'x'}, false));
        // An omitted chunk becomes an empty byte string, so the two appends below need no special
        // case whichever order dataFirst selects.
        const Bytes fmtChunk = omitFmt ? Bytes{} : chunk ("fmt ", fmt, false);
        const Bytes dataChunk = omitData ? Bytes{} : chunk ("data", data, false, dataSizeOverride);
        append (body, dataFirst ? dataChunk : fmtChunk);
        append (body, dataFirst ? fmtChunk : dataChunk);
        Bytes file;
        put (file, riff);
        // Counts from the form type to the last pad byte, without the 8 bytes of id and size. It
        // reflects the bytes present even when dataSizeOverride makes the data chunk claim
        // otherwise.
        le (file, body.size(), 4);
        append (file, body);
        return file;
    }
};

/** The 80-bit extended form of a value (sign, 15-bit exponent, 64-bit mantissa with explicit integer bit). */
inline Bytes extended (double value)
{
    Bytes b;
    if (std::isinf (value) || std::isnan (value))
    {
        be (b, (value < 0 ? 0x8000u : 0u) | 0x7FFFu, 2);
        be (b, std::isnan (value) ? 0xC000000000000000ull : 0x8000000000000000ull, 8);
        return b;
    }
    // Zero has no leading one bit to normalise, so it is written as ten zero bytes. Negative zero
    // also compares equal to 0 and loses its sign here.
    if (value == 0)
    {
        b.assign (10, 0);
        return b;
    }
    int e = 0;
    const double m = std::frexp (std::fabs (value), &e); // |value| = m * 2^e, m in [0.5, 1)
    // Scaling m by 2^64 puts its leading one in bit 63, the explicit integer bit. The exponent
    // drops by one to match, since m starts at 0.5 and the format's significand at 1. For 44100, e
    // is 16, so the exponent field is 16398 (0x400E) and the mantissa starts with AC 44.
    const auto mantissa = static_cast<std::uint64_t> (std::ldexp (m, 64));
    be (b, (value < 0 ? 0x8000u : 0u) | std::uint32_t (e - 1 + 16383), 2);
    be (b, mantissa, 8);
    return b;
}

struct Aiff
{
    bool aifc = false;
    std::string compression = "NONE";
    int channels = 1;
    std::uint32_t frames = 0; // 0: derived from the data
    int sampleSize = 16;
    double rate = 44100.0;
    std::uint32_t offset = 0;
    bool omitComm = false;
    bool omitSsnd = false;
    bool markerChunk = false; // a chunk before COMM
    std::string form = "FORM";
    std::string type; // empty: AIFF or AIFC
    Bytes data;

    Bytes build() const
    {
        // The two float compression types take four bytes per sample whatever sampleSize says;
        // other types round the bit count up to whole bytes.
        const int bytesPerSample = compression == "FL32" || compression == "fl32" ? 4 : (sampleSize - 1) / 8 + 1;
        Bytes comm;
        be (comm, channels, 2);
        // The derived count divides the data by the frame size and drops a trailing partial frame:
        // 10 bytes of 16-bit stereo give 10 / 4 = 2 frames. channels must not be 0 when frames is
        // left at 0.
        be (comm, frames ? frames : data.size() / (bytesPerSample * channels), 4);
        be (comm, sampleSize, 2);
        append (comm, extended (rate));
        if (aifc)
        {
            put (comm, compression);
            comm.push_back (0); // empty Pascal name, padded
            comm.push_back (0);
        }
        Bytes ssnd;
        be (ssnd, offset, 4);
        be (ssnd, 0, 4);
        // The offset field is backed by that many filler bytes before the samples. They are
        // non-zero, so a reader that ignores the offset picks them up as audio.
        ssnd.insert (ssnd.end(), offset, 0xEE);
        append (ssnd, data);

        Bytes body;
        put (body, type.empty() ? (aifc ? "AIFC" : "AIFF") : type);
        if (markerChunk)
            append (body, chunk ("MARK", Bytes{0, 0, 7}, true));
        if (!omitComm)
            append (body, chunk ("COMM", comm, true));
        if (!omitSsnd)
            append (body, chunk ("SSND", ssnd, true));
        Bytes file;
        put (file, form);
        be (file, body.size(), 4);
        append (file, body);
        return file;
    }
};

// Copies the bit pattern of each float through an integer, so the output order does not depend on
// the host: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
inline Bytes floatsLE (std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, 4);
        le (b, bits, 4);
    }
    return b;
}

inline Bytes floatsBE (std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, 4);
        be (b, bits, 4);
    }
    return b;
}
} // namespace AudioFixtures
