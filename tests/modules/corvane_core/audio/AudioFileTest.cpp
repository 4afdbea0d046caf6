/*
 * Feeds small WAV and AIFF images, built in memory by the fixtures, to AudioFile and checks the
 * decoded floats, the header values and the result codes. Most tests go through load, which hands
 * the bytes to LoadFromMemory, and channel, which copies one channel out for comparison. A result
 * of 0 means success; -1, -2, -6 and -7 tell kinds of failure apart, and a failed load must leave
 * earlier samples in place. The last test covers the hold that makes a loading thread wait for a
 * reader.
 */
#include "AudioFixtures.h"

#include <corvane_core/audio/AudioFile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using Corvane::AudioFile;
using namespace AudioFixtures;

namespace
{
// The bytes are passed by value and are gone when this returns, so samples read afterwards must be
// the file's own copy. A maxFrames of 0 means no limit.
int load (AudioFile& file, Bytes bytes, unsigned startFrame = 0, unsigned maxFrames = 0, bool headerOnly = false)
{
    return file.LoadFromMemory (bytes.data(), static_cast<unsigned> (bytes.size()), startFrame, maxFrames, headerOnly);
}

std::vector<float> channel (const AudioFile& file, unsigned c)
{
    // Passing false gives the pointer without holding the channel, and would also end a hold taken
    // earlier. That suits tests in which no other thread is loading.
    const float* p = file.GetSafePt (c, false);
    if (p == nullptr)
        return {};
    return std::vector<float> (p, p + file.GetSize());
}

Bytes wav16 (std::initializer_list<int> values, int channels = 1)
{
    Wav w;
    w.channels = channels;
    // The cast stores negative values as two's complement: -0x4000 becomes 0xC000. With two
    // channels the values are taken in turn, left then right.
    for (int v : values)
        le (w.data, std::uint16_t (v), 2);
    return w.build();
}

// One mono file with the exact floats it must decode to. bits is the width the header reports,
// which can be smaller than the bytes a sample occupies, as with 12 bits in two bytes.
struct DecodeCase
{
    const char* name;
    Bytes file;
    std::vector<float> expected;
    unsigned bits;
};

Wav wavOf (int tag, int bits, Bytes data)
{
    Wav w;
    w.formatTag = tag;
    w.bits = bits;
    w.data = std::move (data);
    return w;
}

Aiff aiffOf (int sampleSize, Bytes data, const char* compression = nullptr)
{
    Aiff a;
    a.sampleSize = sampleSize;
    a.data = std::move (data);
    // A null compression leaves a plain AIFF; a given one, even "NONE", turns the file into an
    // AIFC.
    if (compression != nullptr)
    {
        a.aifc = true;
        a.compression = compression;
    }
    return a;
}

std::vector<DecodeCase> decodeCases()
{
    // Non-finite float samples must come out as 0, so they cannot spread through later processing.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Wav ext = wavOf (1, 16, {0x00, 0x80, 0xFF, 0x7F});
    ext.extensible = true;
    ext.channelMask = 4;
    Wav extFloat = wavOf (3, 32, floatsLE ({0.75f}));
    // The extensible form names the real encoding in its sub-format, so both are set to 3 for
    // float.
    extFloat.extensible = true;
    extFloat.subFormat = 3;
    Wav odd = wavOf (1, 16, {0x01, 0x00});
    odd.listChunk = true;
    Aiff aifcMarked = aiffOf (16, {0x80, 0x00, 0x40, 0x00}, "NONE");
    aifcMarked.markerChunk = true;
    aifcMarked.offset = 3;
    // Integers are scaled by the full range of their container. WAV 8-bit is unsigned around 0x80,
    // so 0x00 gives -1 and 0xFF gives 127/128, while AIFF 8-bit is signed and 0x00 gives 0. Narrow
    // widths sit in the high bits: the 12-bit bytes 10 00 read as 0x0010, giving 16/32768. Finite
    // floats pass unclipped, such as 1.5 and -2.
    return {
        {"wav16", wavOf (1, 16, {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F}).build(), {-1.0f, 0.0f, 32767.0f / 32768}, 16},
        {"wav8", wavOf (1, 8, {0x80, 0x00, 0xFF}).build(), {0.0f, -1.0f, 127.0f / 128}, 8},
        {"wav4", wavOf (1, 4, {0x80, 0x90}).build(), {0.0f, 16.0f / 128}, 4},
        {"wav12", wavOf (1, 12, {0x00, 0x80, 0x10, 0x00}).build(), {-1.0f, 16.0f / 32768}, 12},
        {"wav24",
         wavOf (1, 24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00}).build(),
         {-1.0f, 8388607.0f / 8388608, 1.0f / 8388608},
         24},
        {"wav32", wavOf (1, 32, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}).build(), {-1.0f, 0.5f}, 32},
        {"wavFloat", wavOf (3, 32, floatsLE ({0.5f, -0.25f, 1.5f})).build(), {0.5f, -0.25f, 1.5f}, 32},
        {"wavFloatNonFinite", wavOf (3, 32, floatsLE ({nan, inf, -inf, 0.125f})).build(), {0, 0, 0, 0.125f}, 32},
        {"wavFloatTagTwoBytes", wavOf (3, 16, {0x00, 0x40}).build(), {0.5f}, 16}, // read as 16-bit integers
        {"wavExtensiblePcm", ext.build(), {-1.0f, 32767.0f / 32768}, 16},
        {"wavExtensibleFloat", extFloat.build(), {0.75f}, 32},
        {"wavOddChunkBeforeFmt", odd.build(), {1.0f / 32768}, 16},
        {"aiff8", aiffOf (8, {0x80, 0x7F, 0x00}).build(), {-1.0f, 127.0f / 128, 0.0f}, 8},
        {"aiff16", aiffOf (16, {0x80, 0x00, 0x7F, 0xFF}).build(), {-1.0f, 32767.0f / 32768}, 16},
        {"aiff24", aiffOf (24, {0x80, 0x00, 0x00, 0x00, 0x00, 0x01}).build(), {-1.0f, 1.0f / 8388608}, 24},
        {"aiff20", aiffOf (20, {0x40, 0x00, 0x00}).build(), {0.5f}, 20},
        {"aiff32", aiffOf (32, {0x80, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}).build(), {-1.0f, -0.5f}, 32},
        {"aifcNone", aifcMarked.build(), {-1.0f, 0.5f}, 16},
        {"aifcFL32", aiffOf (32, floatsBE ({0.25f, -2.0f}), "FL32").build(), {0.25f, -2.0f}, 32},
        {"aifcfl32", aiffOf (32, floatsBE ({nan, -0.5f}), "fl32").build(), {0.0f, -0.5f}, 32},
    };
}
} // namespace

TEST (AudioFile, DecodesEverySampleForm)
{
    for (const auto& c : decodeCases())
    {
        SCOPED_TRACE (c.name);
        AudioFile file;
        ASSERT_EQ (load (file, c.file), 0);
        EXPECT_EQ (file.GetChannels(), 1u);
        EXPECT_EQ (file.GetBitsPerSample(), c.bits);
        // Exact equality works because each expected value is an integer over a power of two that
        // a float holds without rounding.
        EXPECT_EQ (channel (file, 0), c.expected);
    }
}

TEST (AudioFile, PlanarLayoutAndChannelPointers)
{
    AudioFile file;
    // Interleaved frames (L0, R0), (L1, R1).
    ASSERT_EQ (load (file, wav16 ({0x1000, 0x2000, 0x3000, 0x4000}, 2)), 0);
    // Four values over two channels make two frames; the size counts frames, not samples.
    ASSERT_EQ (file.GetSize(), 2u);
    const float* left = file.GetSafePt (0, false);
    ASSERT_NE (left, nullptr);
    EXPECT_EQ (left[0], 0x1000 / 32768.0f);
    EXPECT_EQ (left[1], 0x3000 / 32768.0f);
    EXPECT_EQ (left[2], 0x2000 / 32768.0f); // R0 follows L1
    // Channels lie one after another in a single block, so the right one starts GetSize() floats,
    // here 2, after the left.
    EXPECT_EQ (file.GetSafePt (1, false), left + 2);
    EXPECT_EQ (file.GetSafePt (2, false), nullptr);
    EXPECT_EQ (file.GetRate(), 48000u);
    // A plain header carries no speaker mask, which reads as 0.
    EXPECT_EQ (file.GetChannelMask(), 0u);

    Wav ext;
    ext.extensible = true;
    ext.channels = 2;
    ext.channelMask = 3;
    le (ext.data, 0, 8);
    ASSERT_EQ (load (file, ext.build()), 0);
    EXPECT_EQ (file.GetChannelMask(), 3u);
}

TEST (AudioFile, AiffSampleRatesRoundToNearest)
{
    // AIFF stores its rate as an extended float and so can carry fractions: 8000.4 goes down to
    // 8000, and the half in 22050.5 goes up to 22051.
    const std::pair<double, unsigned> rates[] = {{44100, 44100},   {48000, 48000},     {8000.4, 8000},
                                                 {22050.5, 22051}, {1536000, 1536000}, {1000, 1000}};
    for (const auto& [rate, expected] : rates)
    {
        Aiff a = aiffOf (16, {0, 0});
        a.rate = rate;
        AudioFile file;
        ASSERT_EQ (load (file, a.build()), 0) << rate;
        EXPECT_EQ (file.GetRate(), expected);
    }
}

// The codes follow how far reading gets: -6 for a container that is not recognised, -7 for a known
// container with an encoding, layout or rate that is not supported, -2 for missing chunks, zero
// channels or bits, or too little data.
TEST (AudioFile, RefusesWhatItCannotRead)
{
    struct ErrorCase
    {
        const char* name;
        Bytes file;
        int code;
    };
    // Starts from a valid file with four zero bytes, two 16-bit mono frames, and lets each case
    // spoil just what it is about.
    auto wav = [] (auto edit)
    {
        Wav w;
        le (w.data, 0, 4);
        edit (w);
        return w.build();
    };
    auto aiff = [] (auto edit)
    {
        Aiff a;
        le (a.data, 0, 4);
        edit (a);
        return a.build();
    };
    Bytes chunkPastEnd;
    put (chunkPastEnd, "RIFF");
    le (chunkPastEnd, 100, 4);
    put (chunkPastEnd, "WAVE");
    // A size close to the 32-bit limit: adding it to the position in 32 bits would wrap round and
    // could make the walk go backwards instead of ending.
    append (chunkPastEnd, chunk ("junk", {}, false, 0xFFFFFFFF));
    Bytes truncatedFmt = wav ([] (Wav&) {});
    // Cuts inside the fmt chunk: 12 bytes of RIFF header and 8 of chunk header leave only 10 of
    // the format fields.
    truncatedFmt.resize (30);

    const ErrorCase cases[] = {
        {"rifx", wav ([] (Wav& w) { w.riff = "RIFX"; }), -6},
        {"notWave", wav ([] (Wav& w) { w.wave = "AVI "; }), -6},
        {"notAiff", aiff ([] (Aiff& a) { a.type = "8SVX"; }), -6},
        {"threeBytes", Bytes{'R', 'I', 'F'}, -6},
        {"riffOnly", Bytes{'R', 'I', 'F', 'F'}, -6},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, -6},
        {"adpcm", wav ([] (Wav& w) { w.formatTag = 2; }), -7},
        {"extensibleAdpcm",
         wav (
             [] (Wav& w)
             {
                 w.extensible = true;
                 w.subFormat = 2;
             }),
         -7},
        {"blockAlign24in4",
         wav (
             [] (Wav& w)
             {
                 w.bits = 24;
                 // A 24-bit mono frame takes 3 bytes, so a block of 4 contradicts the width and is
                 // refused rather than read with padding.
                 w.blockAlign = 4;
             }),
         -7},
        {"float64",
         wav (
             [] (Wav& w)
             {
                 w.formatTag = 3;
                 w.bits = 64;
             }),
         -7},
        {"bits40", wav ([] (Wav& w) { w.bits = 40; }), -7},
        {"rateZero", wav ([] (Wav& w) { w.rate = 0; }), -7},
        {"rateTiny", wav ([] (Wav& w) { w.rate = 999; }), -7},
        {"rateHuge", wav ([] (Wav& w) { w.rate = 0xFFFFFFFF; }), -7},
        {"aifcSowt",
         aiff (
             [] (Aiff& a)
             {
                 a.aifc = true;
                 a.compression = "sowt";
             }),
         -7},
        {"aifcFl64",
         aiff (
             [] (Aiff& a)
             {
                 a.aifc = true;
                 a.compression = "fl64";
                 a.sampleSize = 64;
             }),
         -7},
        {"aifcIma4",
         aiff (
             [] (Aiff& a)
             {
                 a.aifc = true;
                 a.compression = "ima4";
             }),
         -7},
        {"aiffBits33",
         aiff (
             [] (Aiff& a)
             {
                 // 33 bits would need five bytes and only four are present, yet the answer is -7:
                 // the width is judged before the amount of data.
                 a.sampleSize = 33;
                 a.frames = 1;
             }),
         -7},
        {"aiffRateInf", aiff ([] (Aiff& a) { a.rate = std::numeric_limits<double>::infinity(); }), -7},
        {"aiffRateNaN", aiff ([] (Aiff& a) { a.rate = std::numeric_limits<double>::quiet_NaN(); }), -7},
        {"aiffRateNegative", aiff ([] (Aiff& a) { a.rate = -44100; }), -7},
        {"aiffRateZero", aiff ([] (Aiff& a) { a.rate = 0; }), -7},
        {"aiffRateBeyond32Bits", aiff ([] (Aiff& a) { a.rate = 1e12; }), -7},
        {"noFmt", wav ([] (Wav& w) { w.omitFmt = true; }), -2},
        {"noData", wav ([] (Wav& w) { w.omitData = true; }), -2},
        {"bitsZero",
         wav (
             [] (Wav& w)
             {
                 // Zero bits counts as a broken header, -2, unlike a width such as 40 that is
                 // merely unsupported.
                 w.bits = 0;
                 w.blockAlign = 0;
             }),
         -2},
        {"channelsZero", wav ([] (Wav& w) { w.channels = 0; }), -2},
        {"dataBeyondFileLessThanAFrame",
         wav (
             [] (Wav& w)
             {
                 w.bits = 24; // two bytes present, three to a frame
                 w.data = {0x01, 0x02};
                 // The announced 4000 bytes are cut to the two present, which do not fill a single
                 // frame, so nothing is left to load.
                 w.dataSizeOverride = 4000;
             }),
         -2},
        {"channelsBeyondData",
         wav (
             [] (Wav& w)
             {
                 // One frame would take 65535 bytes and four are present.
                 w.channels = 65535;
                 w.bits = 8;
             }),
         -2},
        {"blockAlignOverflow",
         wav (
             [] (Wav& w)
             {
                 w.channels = 65535;
                 // The true frame size is 131070 bytes, which does not fit the 16-bit field and
                 // leaves 65534. The check must compare against the full product, or the wrapped
                 // value would pass as correct.
                 w.blockAlign = 2 * 65535 % 65536;
             }),
         -7},
        {"lessThanOneFrame", wav ([] (Wav& w) { w.channels = 4; }), -2},
        {"chunkPastEnd", chunkPastEnd, -2},
        {"truncatedFmt", truncatedFmt, -2},
        {"noComm", aiff ([] (Aiff& a) { a.omitComm = true; }), -2},
        {"noSsnd", aiff ([] (Aiff& a) { a.omitSsnd = true; }), -2},
        {"aiffChannelsZero",
         aiff (
             [] (Aiff& a)
             {
                 a.channels = 0;
                 a.frames = 1;
             }),
         -2},
        {"aiffBitsZero",
         aiff (
             [] (Aiff& a)
             {
                 a.sampleSize = 0;
                 a.frames = 1;
             }),
         -2},
        {"aiffFramesBeyondData", aiff ([] (Aiff& a) { a.frames = 0xFFFFFFFF; }), -2},
        {"aiffChannelsBeyondData",
         aiff (
             [] (Aiff& a)
             {
                 // A single frame of this many 16-bit channels needs 131070 bytes, far more than
                 // the four present.
                 a.channels = 65535;
                 a.frames = 1;
             }),
         -2},
        {"aiffFramesBeyondSsnd", aiff ([] (Aiff& a) { a.frames = 3; }), -2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioFile file;
        EXPECT_EQ (load (file, c.file), c.code);
        // Reading just the header must refuse the same files with the same code, so it can be used
        // to test a file before loading it.
        EXPECT_EQ (load (file, c.file, 0, 0, true), c.code) << "header only";
        EXPECT_EQ (file.GetSafePt (0, false), nullptr);
    }
}

TEST (AudioFile, FailedLoadKeepsThePreviousSamples)
{
    AudioFile file;
    ASSERT_EQ (load (file, wav16 ({0x4000, 0x2000})), 0);
    Wav truncated;
    // Differs from the 48000 of the first file, so the rate check below shows that header values
    // are also kept back until a load succeeds.
    truncated.rate = 44100;
    truncated.bits = 24; // less than one frame present
    le (truncated.data, 0, 2);
    truncated.dataSizeOverride = 400;
    // Two bytes cannot fill a 3-byte frame, so this fails after the header was read; the ADPCM
    // file further down fails on the format itself.
    EXPECT_EQ (load (file, truncated.build()), -2);
    EXPECT_EQ (file.GetRate(), 48000u);
    EXPECT_EQ (channel (file, 0), (std::vector<float>{0.5f, 0.25f}));
    Wav adpcm;
    adpcm.formatTag = 2;
    EXPECT_EQ (load (file, adpcm.build()), -7);
    EXPECT_EQ (channel (file, 0), (std::vector<float>{0.5f, 0.25f}));
}

TEST (AudioFile, StreamedDataSizesTakeTheBytesPresent)
{
    // Sizes a recorder that streams to disk leaves behind: never filled in, or larger than what was written.
    for (std::int64_t announced : {std::int64_t (0), std::int64_t (0xFFFFFFFF), std::int64_t (4000)})
    {
        Wav w;
        // Six bytes are really present, so each announced size, 0, the 32-bit maximum or 4000,
        // must still give three frames.
        for (int v : {0x4000, -0x4000, 0x2000})
            le (w.data, std::uint16_t (v), 2);
        w.dataSizeOverride = announced;
        AudioFile file;
        ASSERT_EQ (load (file, w.build()), 0) << announced;
        EXPECT_EQ (channel (file, 0), (std::vector<float>{0.5f, -0.5f, 0.25f})) << announced;
        // The frames asked for are served from what is present.
        ASSERT_EQ (load (file, w.build(), 1, 1), 0);
        // Starting at frame 1 with at most one frame gives just the middle sample, 0xC000, which
        // is -0.5.
        EXPECT_EQ (channel (file, 0), (std::vector<float>{-0.5f}));
    }
}

TEST (AudioFile, DataBeforeFmtIsFound)
{
    Wav w;
    // The sample layout is not known yet when the data chunk is met, so the walk has to go on to
    // fmt before anything can be decoded.
    w.dataFirst = true;
    le (w.data, 0x4000, 2);
    AudioFile file;
    ASSERT_EQ (load (file, w.build()), 0);
    EXPECT_EQ (channel (file, 0), (std::vector<float>{0.5f}));
}

TEST (AudioFile, StartAndMaximumFrames)
{
    Wav w;
    // Frame i holds the number i, so a sample's value tells which frame it came from.
    for (int i = 0; i < 48000; ++i)
        le (w.data, std::uint16_t (i), 2);
    const Bytes bytes = w.build();
    AudioFile file;

    ASSERT_EQ (load (file, bytes, 100, 20000), 0);
    ASSERT_EQ (file.GetSize(), 20000u);
    auto samples = channel (file, 0);
    EXPECT_EQ (samples.front(), 100 / 32768.0f);
    EXPECT_EQ (samples.back(), 20099 / 32768.0f);

    // Only 10 frames remain after 47990, so the request for 20000 is shortened and not refused.
    ASSERT_EQ (load (file, bytes, 47990, 20000), 0);
    EXPECT_EQ (file.GetSize(), 10u);
    // 47990 is above 32767 and reads back as the signed value -17546.
    EXPECT_EQ (channel (file, 0).front(), static_cast<float> (std::int16_t (47990)) / 32768.0f);

    // Starting at or past the end is a success with no frames and a null channel. The largest
    // start value would wrap if a frame count were added to it in 32 bits.
    for (unsigned start : {48000u, 48001u, 0xFFFFFFFFu})
    {
        ASSERT_EQ (load (file, bytes, start, 0), 0);
        EXPECT_EQ (file.GetSize(), 0u);
        EXPECT_EQ (file.GetSafePt (0, false), nullptr);
    }

    // The same on the AIFF side.
    Aiff a;
    a.channels = 2;
    // Ten values over two channels are five frames. Skipping two and taking two leaves values 4 to
    // 7, with 4 and 6 on the left and 5 and 7 on the right.
    for (int i = 0; i < 10; ++i)
        be (a.data, std::uint16_t (i * 256), 2);
    ASSERT_EQ (load (file, a.build(), 2, 2), 0);
    EXPECT_EQ (channel (file, 0), (std::vector<float>{4 * 256 / 32768.0f, 6 * 256 / 32768.0f}));
    EXPECT_EQ (channel (file, 1), (std::vector<float>{5 * 256 / 32768.0f, 7 * 256 / 32768.0f}));
}

TEST (AudioFile, HeaderOnlyRecordsTheHeaderAndNoSamples)
{
    AudioFile file;
    ASSERT_EQ (load (file, wav16 ({1, 2, 3, 4})), 0);
    Aiff a;
    a.channels = 2;
    a.rate = 96000;
    a.sampleSize = 24;
    // Two channels of three bytes make 6 bytes a frame, so 30 bytes are the 5 frames expected
    // below.
    a.data.assign (6 * 5, 0);
    ASSERT_EQ (load (file, a.build(), 0, 0, true), 0);
    // After a header-only load the size is not zero although there are no samples, so test the
    // channel pointer and not the size before reading. The samples of the earlier load are gone
    // too.
    EXPECT_EQ (file.GetSize(), 5u);
    EXPECT_EQ (file.GetRate(), 96000u);
    EXPECT_EQ (file.GetChannels(), 2u);
    EXPECT_EQ (file.GetBitsPerSample(), 24u);
    EXPECT_EQ (file.GetSafePt (0, false), nullptr);

    // An AIFF without frames needs no SSND chunk.
    Aiff empty;
    empty.frames = 0;
    empty.omitSsnd = true;
    ASSERT_EQ (load (file, empty.build()), 0);
    EXPECT_EQ (file.GetSize(), 0u);
}

TEST (AudioFile, OpensPathsAndMemory)
{
    AudioFile file;
    // A null, empty or missing path, a null buffer and a zero length all give -1, as they offer
    // nothing to read.
    EXPECT_EQ (file.Load (nullptr, 0, 0, false), -1);
    EXPECT_EQ (file.Load ("", 0, 0, false), -1);
    EXPECT_EQ (file.Load ("/nonexistent/dir/file.wav", 0, 0, false), -1);
    EXPECT_EQ (file.LoadFromMemory (nullptr, 10, 0, 0, false), -1);
    unsigned char zero[8] = {};
    // A buffer that begins with zero bytes also gives -1, not the -6 that unrecognised text gets.
    EXPECT_EQ (file.LoadFromMemory (zero, 8, 0, 0, false), -1);
    unsigned char one = 'R';
    EXPECT_EQ (file.LoadFromMemory (&one, 0, 0, 0, false), -1);
    EXPECT_EQ (file.LoadWave (0, 0, false), -1); // no stream outside a load

    // mkstemp replaces the X characters in place, so this has to be a writable array; path then
    // holds the real name for the loads below.
    char path[] = "/tmp/corvane_audiofile_XXXXXX";
    const int fd = mkstemp (path);
    ASSERT_GE (fd, 0);
    const Bytes bytes = wav16 ({0x4000, -0x4000});
    ASSERT_EQ (write (fd, bytes.data(), bytes.size()), ssize_t (bytes.size()));
    close (fd);
    EXPECT_EQ (file.Load (path, 0, 0, false), 0);
    EXPECT_EQ (channel (file, 0), (std::vector<float>{0.5f, -0.5f}));

    // On disk as in memory, a data chunk announcing more than the file holds gives what is there, and a
    // chunk walk past the end is -2.
    Wav longData;
    le (longData.data, 0x2000, 2);
    longData.dataSizeOverride = 1000;
    const Bytes streamed = longData.build();
    FILE* f = std::fopen (path, "wb");
    ASSERT_NE (f, nullptr);
    std::fwrite (streamed.data(), 1, streamed.size(), f);
    std::fclose (f);
    EXPECT_EQ (file.Load (path, 0, 0, false), 0);
    EXPECT_EQ (channel (file, 0), (std::vector<float>{0.25f}));
    Wav noData;
    noData.omitData = true;
    const Bytes bad2 = noData.build();
    f = std::fopen (path, "wb");
    std::fwrite (bad2.data(), 1, bad2.size(), f);
    std::fclose (f);
    EXPECT_EQ (file.Load (path, 0, 0, false), -2);
    // The failed load from disk keeps the samples of the one before, just as from memory.
    EXPECT_EQ (channel (file, 0), (std::vector<float>{0.25f}));
    std::remove (path);
}

TEST (AudioFile, LoaderWaitsForTheReaderToRelease)
{
    AudioFile file;
    ASSERT_EQ (load (file, wav16 ({0x4000, 0x2000})), 0);
    // From here until the release a load on another thread has to wait before it can replace the
    // samples.
    const float* held = file.GetSafePt (0, true);
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (file.GetSafePt (0, true), held); // asking again while holding

    std::atomic<bool> done{false};
    std::thread loader (
        [&]
        {
            load (file, wav16 ({0x1000}));
            done = true;
        });
    // Time enough for an unhindered load of one sample to finish, so done still being false means
    // the loader is waiting.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (done.load());
    EXPECT_EQ (held[0], 0.5f); // still ours: not freed while held
    // Has to come before the join, or the loader would wait for the hold while this thread waits
    // for the loader. One release is enough although the channel was asked for twice: holds are
    // not counted.
    file.GetSafePt (0, false); // release
    loader.join();
    // After the join the waiting load has gone through, and the single new sample replaces the two
    // old ones.
    EXPECT_EQ (channel (file, 0), (std::vector<float>{0x1000 / 32768.0f}));
}
