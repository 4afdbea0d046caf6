/*
 * Loads WAV and AIFF/AIFC audio, from a path or from memory, into one block of floats that holds
 * each channel's samples in a row. Both entry points open a stream, and its first tag picks the
 * parser; the parser checks the header, moves to the sample data and hands over to readSamples. A
 * load replaces the old audio by clearing valid, waiting until inUse is false, freeing the samples
 * and setting valid again once the new ones are in place. GetSafePt is the reader's half of that
 * exchange. A load that fails before the release leaves the earlier audio untouched.
 */
#include <corvane_core/audio/AudioFile.h>

#include <corvane_core/streams/CFileUtils.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <sched.h>
#include <sys/types.h>

namespace Corvane
{

namespace
{
constexpr long long kFormStart = 12; // just after "RIFF"/"FORM", the size and the form type

// Compares exactly four bytes, case included, so neither side needs a terminator.
bool sameTag (const char* a, const char* b)
{
    return std::memcmp (a, b, 4) == 0;
}

// Assembles the value byte by byte, so the machine's own byte order does not matter: 00 00 01 00
// is 256 big-endian and 65536 little-endian.
std::uint32_t bytesToU32 (const unsigned char* p, bool bigEndian)
{
    if (bigEndian)
        return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
    return (std::uint32_t (p[3]) << 24) | (std::uint32_t (p[2]) << 16) | (std::uint32_t (p[1]) << 8) | p[0];
}

// Float files can hold NaN or infinity; these become silence instead of spreading through later
// processing.
float finiteOrZero (float value)
{
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace

AudioFile::AudioFile() = default;

AudioFile::~AudioFile()
{
    // Unlike releaseSamples this does not wait for inUse, so the owner must see to it that no
    // reader still holds a pointer.
    delete[] samples.load();
}

//==============================================================================
int AudioFile::Load (char const* path, unsigned int startFrame, unsigned int maxFrames, bool headerOnly)
{
    if (path == nullptr || *path == '\0')
        return errorOpen;
    stream = std::fopen (path, "rb");
    if (stream == nullptr)
        return errorOpen;
    // The parsers and read helpers share the stream through the member. It is closed and nulled
    // whatever the result, and a parser called without an open stream answers errorOpen.
    const int result = loadFromStream (startFrame, maxFrames, headerOnly);
    std::fclose (stream);
    stream = nullptr;
    return result;
}

int AudioFile::LoadFromMemory (unsigned char* data, unsigned int size, unsigned int startFrame, unsigned int maxFrames,
                               bool headerOnly)
{
    // An empty block has no first byte to look at.
    if (data == nullptr || size == 0 || data[0] == 0)
        return errorOpen;
    stream = CFileUtils::openFileInMemory (data, size);
    if (stream == nullptr)
        return errorOpen;
    const int result = loadFromStream (startFrame, maxFrames, headerOnly);
    std::fclose (stream);
    stream = nullptr;
    return result;
}

int AudioFile::loadFromStream (unsigned int startFrame, unsigned int maxFrames, bool headerOnly)
{
    // The flag latches on the first short read, so one left over from an earlier file must be
    // cleared.
    readFailed = false;
    char tag[4] = {};
    if (!readBytes (tag, 4))
        return errorContainer;
    if (sameTag (tag, "RIFF"))
        return LoadWave (startFrame, maxFrames, headerOnly);
    if (sameTag (tag, "FORM"))
        return LoadAiff (startFrame, maxFrames, headerOnly);
    return errorContainer;
}

//==============================================================================
int AudioFile::LoadWave (unsigned int startFrame, unsigned int maxFrames, bool headerOnly)
{
    if (stream == nullptr)
        return errorOpen;
    readFailed = false;

    char formType[4] = {};
    if (!skip (4) || !readBytes (formType, 4) || !sameTag (formType, "WAVE"))
        return errorContainer;

    // findChunk stops right after the tag, so the next four bytes read are the chunk's size.
    if (!findChunk ("fmt ", false))
        return errorData;

    Header header;
    const std::uint32_t fmtSize = readU32 (false);
    // These reads must follow the file's field order. A failed read yields 0 and sets readFailed,
    // so one check after the last field covers them together.
    std::uint16_t formatTag = readU16 (false);
    header.channels = readU16 (false);
    header.sampleRate = readU32 (false);
    readU32 (false); // byte rate
    const std::uint16_t blockAlign = readU16 (false);
    header.bitsPerSample = readU16 (false);
    if (readFailed)
        return errorData;
    // The fields read above take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    if (fmtSize < 16)
        return errorFormat;

    if (formatTag == 0xFFFE) // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID starts with the real tag
    {
        // The extensible form adds 2 bytes of extension size, 2 of valid bits, 4 of channel mask
        // and a 16-byte GUID to the basic 16, which makes 40.
        if (fmtSize < 40)
            return errorFormat;
        skip (4); // extension size and valid bits
        header.channelMask = readU32 (false);
        formatTag = readU16 (false);
        if (readFailed)
            return errorData;
    }

    // 1 is integer PCM and 3 is IEEE float.
    if (formatTag != 1 && formatTag != 3)
        return errorFormat;
    // Must come before the arithmetic below: 0 bits would wrap around in the subtraction, and 0
    // channels would make frameBytes a zero divisor.
    if (header.bitsPerSample == 0 || header.channels == 0)
        return errorData;

    // Rounds the bits up to whole bytes: 12 bits give 11 / 8 + 1 = 2, and 24 bits give 23 / 8 + 1
    // = 3.
    header.bytesPerSample = (header.bitsPerSample - 1u) / 8u + 1u;
    // Only tightly packed frames are accepted. 24-bit stereo must have a block of 6 bytes; the
    // same samples padded to 4 bytes each would announce 8 and are refused.
    if (header.bytesPerSample * header.channels != blockAlign)
        return errorFormat;

    // The sample form is settled before a header-only load answers, so that a header the full load would refuse
    // is refused here too.
    if (formatTag == 3 && header.bytesPerSample == 4)
        header.form = SampleForm::float32;
    else if (!sampleFormForBits (header.bitsPerSample, false, header.form))
        return errorFormat;
    if (header.sampleRate < minSampleRate || header.sampleRate > maxSampleRate)
        return errorFormat;

    // The data chunk may come before "fmt ": search again from the first chunk.
    if (!seekTo (kFormStart) || !findChunk ("data", false))
        return errorData;
    std::uint64_t dataSize = readU32 (false);
    if (readFailed)
        return errorData;

    // bytesLeft is measured from just after the chunk size, which is where the samples begin.
    const std::uint64_t frameBytes = std::uint64_t (header.bytesPerSample) * header.channels;
    const long long left = bytesLeft();
    if (left < 0)
        return errorData;
    // Recorders that stream to disk leave the size at 0 or 0xFFFFFFFF (or cut the file short): what the
    // file holds up to its end is the data.
    if (dataSize == 0 || dataSize > std::uint64_t (left))
        dataSize = std::uint64_t (left);
    if (dataSize > 0 && dataSize < frameBytes)
        return errorData; // not even one frame of the announced channels

    // The division drops an incomplete last frame: 1003 bytes at 4 bytes a frame are 250 frames.
    // An empty data chunk gives 0 frames and still loads as ok.
    return readSamples (header, dataSize / frameBytes, startFrame, maxFrames, headerOnly);
}

//==============================================================================
int AudioFile::LoadAiff (unsigned int startFrame, unsigned int maxFrames, bool headerOnly)
{
    if (stream == nullptr)
        return errorOpen;
    readFailed = false;

    char formType[4] = {};
    if (!skip (4) || !readBytes (formType, 4))
        return errorContainer;
    const bool isAifc = sameTag (formType, "AIFC");
    if (!isAifc && !sameTag (formType, "AIFF"))
        return errorContainer;

    if (!findChunk ("COMM", true))
        return errorData;

    Header header;
    header.bigEndian = true;
    readU32 (true); // chunk size
    header.channels = readU16 (true);
    // The frame count comes from this chunk and is later checked against the bytes actually left
    // in the file.
    const std::uint32_t commFrames = readU32 (true);
    header.bitsPerSample = readU16 (true);
    const double rate = ReadExtFloat();
    if (readFailed)
        return errorData;

    bool isFloat = false;
    // AIFC puts a four-character compression tag straight after the sample rate; plain AIFF has
    // none.
    if (isAifc)
    {
        char compression[4] = {};
        if (!readBytes (compression, 4))
            return errorData;
        if (sameTag (compression, "FL32") || sameTag (compression, "fl32"))
            isFloat = true;
        else if (!sameTag (compression, "NONE"))
            return errorFormat; // byte-swapped PCM, 64-bit float and compressed forms
    }

    if (header.bitsPerSample == 0 || header.channels == 0)
        return errorData;

    if (isFloat)
    {
        header.form = SampleForm::float32;
        header.bytesPerSample = 4; // float samples are 4 bytes whatever the sample size says
    }
    else
    {
        // Passing true selects signed 8-bit samples and, for this caller, 0 bits has already been
        // refused.
        if (!sampleFormForBits (header.bitsPerSample, true, header.form))
            return errorFormat;
        header.bytesPerSample = (header.bitsPerSample - 1u) / 8u + 1u;
    }

    // Only a finite rate that rounds into the usable span becomes an integer rate.
    if (!(rate + 0.5 >= double (minSampleRate) && rate + 0.5 < double (maxSampleRate) + 1.0))
        return errorFormat;
    // Adding a half before truncating rounds to the nearest rate, so 44099.7 becomes 44100. The
    // range check above keeps the conversion within 32 bits.
    header.sampleRate = static_cast<std::uint32_t> (rate + 0.5);

    // With no frames announced, a missing SSND chunk is not an error. Otherwise the search
    // restarts at the first chunk, since SSND may come before COMM.
    if (commFrames != 0)
    {
        if (!seekTo (kFormStart) || !findChunk ("SSND", true))
            return errorData;
        readU32 (true); // chunk size
        // The offset counts the bytes between the block size field and the first sample.
        const std::uint32_t offset = readU32 (true);
        readU32 (true); // block size
        if (readFailed || !skip (offset))
            return errorData;

        // A 32-bit count times a 16-bit count times at most 4 bytes stays well inside 64 bits.
        const std::uint64_t needed = std::uint64_t (commFrames) * header.channels * header.bytesPerSample;
        const long long left = bytesLeft();
        if (left < 0 || needed > std::uint64_t (left))
            return errorData; // announces more frames than the file holds
    }

    return readSamples (header, commFrames, startFrame, maxFrames, headerOnly);
}

//==============================================================================
int AudioFile::readSamples (const Header& header, std::uint64_t available, unsigned int startFrame,
                            unsigned int maxFrames, bool headerOnly)
{
    // A start at or past the end leaves this at 0, which ends in an empty but successful load.
    std::uint64_t afterStart = 0;
    if (startFrame < available)
    {
        afterStart = available - startFrame;
        if (!skip (std::uint64_t (startFrame) * header.channels * header.bytesPerSample))
            return errorData;
    }
    // A maxFrames of 0 means no limit. With 1000 frames available, a start of 900 and a maximum of
    // 200, afterStart is 100 and 100 frames are taken.
    const std::uint64_t taken = (maxFrames == 0 || maxFrames > afterStart) ? afterStart : maxFrames;
    // Both formats count frames in 32 bits, so taken fits.
    const auto frameCount = static_cast<std::uint32_t> (taken);

    // A header-only load also drops the samples held so far. It reports the frame count a full
    // load would take, while valid stays false because there are no samples.
    if (headerOnly || taken * header.channels == 0)
    {
        releaseSamples();
        recordHeader (header, frameCount);
        return ok;
    }

    const std::uint64_t sampleCount = taken * header.channels;
    const std::uint64_t byteCount = sampleCount * header.bytesPerSample;
    auto* raw = new (std::nothrow) unsigned char[byteCount];
    if (raw == nullptr)
        return errorReadBuffer;
    // The raw bytes are read in full before the old samples are released, so a short file costs
    // the caller nothing already loaded.
    if (std::fread (raw, 1, byteCount, stream) != byteCount)
    {
        delete[] raw;
        return errorData;
    }

    // Freeing first means the old and the new float blocks are never held together; the price is
    // that a failed allocation below leaves no audio at all.
    releaseSamples();
    float* fresh = new (std::nothrow) float[sampleCount];
    if (fresh == nullptr)
    {
        // The old samples are gone and valid is already false, so the frame count must not go on
        // describing them.
        frames = 0;
        delete[] raw;
        return errorSampleMemory;
    }
    decode (raw, fresh, taken, header.channels, header.bytesPerSample, header.form, header.bigEndian);
    delete[] raw;
    // Stored only after decoding is complete and before recordHeader sets valid, so a reader that
    // sees valid finds finished samples.
    samples.store (fresh);

    recordHeader (header, frameCount);
    return ok;
}

void AudioFile::releaseSamples()
{
    // The order matters: valid is cleared first so that new requests are refused, then the current
    // holder is waited for. GetSafePt does the reverse, setting inUse and then reading valid, so
    // at least one side sees the other. A thread that itself holds a pointer must not start a
    // load, because this wait would never end.
    valid.store (false);
    while (inUse.load())
        sched_yield();
    delete[] samples.exchange (nullptr);
}

void AudioFile::recordHeader (const Header& header, std::uint32_t frameCount)
{
    frames = frameCount;
    bitsPerSample = header.bitsPerSample;
    channels = header.channels;
    sampleRate = header.sampleRate;
    channelMask = header.channelMask;
    // Set last, once the header fields above are in place. It stays false after a header-only or
    // empty load, though those fields can still be read.
    valid.store (frames > 0 && samples.load() != nullptr);
}

//==============================================================================
bool AudioFile::sampleFormForBits (unsigned int bits, bool bigEndian, SampleForm& form)
{
    // Sizes between whole bytes take the next wider form: 12 bits use signed16 and 20 bits use
    // signed24. A count of 0 would fall into signed16, so callers refuse it beforehand.
    if (bits >= 1 && bits <= 8)
        form = bigEndian ? SampleForm::signed8 : SampleForm::unsigned8; // WAV bytes are offset by 128, AIFF's not
    else if (bits <= 16)
        form = SampleForm::signed16;
    else if (bits <= 24)
        form = SampleForm::signed24;
    else if (bits <= 32)
        form = SampleForm::signed32;
    else
        return false;
    return true;
}

void AudioFile::decode (const unsigned char* source, float* destination, std::uint64_t frameCount,
                        unsigned int channelCount, unsigned int bytesPerSample, SampleForm form, bool bigEndian)
{
    // Each scale divides by the size of the most negative value, so that value maps to exactly
    // -1.0; the 16-bit maximum 32767 gives about 0.99997.
    constexpr float scale8 = 1.0f / 128.0f;
    constexpr float scale16 = 1.0f / 32768.0f;
    constexpr float scale24 = 1.0f / 8388608.0f;
    constexpr float scale32 = 1.0f / 2147483648.0f;

    // Splits interleaved frames into one run per channel. For 3 frames of 16-bit stereo, channel 1
    // reads from byte 2 in steps of 4 and writes from destination + 3.
    for (unsigned int c = 0; c < channelCount; ++c)
    {
        float* out = destination + std::uint64_t (c) * frameCount;
        const unsigned char* in = source + std::uint64_t (c) * bytesPerSample;
        const std::uint64_t stride = std::uint64_t (channelCount) * bytesPerSample;
        for (std::uint64_t i = 0; i < frameCount; ++i, in += stride)
        {
            switch (form)
            {
                case SampleForm::float32:
                {
                    const std::uint32_t bits = bytesToU32 (in, bigEndian);
                    float value;
                    // Copying the bytes reinterprets the bit pattern without breaking the aliasing
                    // rules.
                    std::memcpy (&value, &bits, sizeof (value));
                    out[i] = finiteOrZero (value);
                    break;
                }
                case SampleForm::unsigned8:
                    // 128 is the midpoint: byte 0 gives -1.0, 128 gives 0.0 and 255 gives
                    // 0.9921875.
                    out[i] = float (int (in[0]) - 128) * scale8;
                    break;
                case SampleForm::signed8:
                    out[i] = float (static_cast<std::int8_t> (in[0])) * scale8;
                    break;
                case SampleForm::signed16:
                {
                    const auto value =
                        bigEndian ? std::uint16_t ((in[0] << 8) | in[1]) : std::uint16_t ((in[1] << 8) | in[0]);
                    // The cast to a signed type restores the sign: 0x8000 becomes -32768 and then
                    // -1.0.
                    out[i] = float (static_cast<std::int16_t> (value)) * scale16;
                    break;
                }
                case SampleForm::signed24:
                {
                    // Only the top byte carries the sign; the other two are added as unsigned. FF
                    // FF FF gives -65536 + 65280 + 255 = -1.
                    const std::int32_t top =
                        bigEndian ? static_cast<std::int8_t> (in[0]) : static_cast<std::int8_t> (in[2]);
                    const std::int32_t mid = in[1];
                    const std::int32_t low = bigEndian ? in[2] : in[0];
                    out[i] = float (top * 65536 + mid * 256 + low) * scale24;
                    break;
                }
                case SampleForm::signed32:
                    out[i] = float (static_cast<std::int32_t> (bytesToU32 (in, bigEndian))) * scale32;
                    break;
            }
        }
    }
}

//==============================================================================
double AudioFile::ReadExtFloat()
{
    // Reads an 80-bit big-endian extended float: a sign bit, a 15-bit exponent biased by 16383 and
    // a 64-bit mantissa with an explicit leading bit. On a short read it returns 0.0, and the
    // caller must look at readFailed.
    unsigned char bytes[10] = {};
    if (!readBytes (bytes, sizeof (bytes)))
        return 0.0;
    const bool negative = (bytes[0] & 0x80) != 0;
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    const std::uint32_t hi = bytesToU32 (bytes + 2, true);
    const std::uint32_t lo = bytesToU32 (bytes + 6, true);

    double value;
    // This exponent marks infinity or NaN. Both become infinity here, which the caller's rate
    // check then refuses.
    if (exponent == 0x7FFF)
        value = std::numeric_limits<double>::infinity();
    else
        value = std::ldexp (double (hi), exponent - 16383 - 31) + std::ldexp (double (lo), exponent - 16383 - 63);
    return negative ? -value : value;
}

float* AudioFile::channelStart (unsigned int channel) const
{
    // Channel runs are frames long, so channel 1 of a 1000-frame load starts at sample 1000.
    // Callers check the channel number first.
    float* base = samples.load();
    return base != nullptr ? base + std::uint64_t (channel) * frames.load() : nullptr;
}

float* AudioFile::GetSafePt (unsigned int channel, bool markInUse) const
{
    // A channel out of range also gives up a hold already taken.
    if (channel >= channels.load())
    {
        inUse.store (false);
        return nullptr;
    }
    // inUse is a flag, not a count: asking again takes no second hold, and one release ends it.
    if (markInUse && inUse.load())
        return channelStart (channel); // the holder asks again while holding
    // The hold is announced before valid is checked; the other way round, a load could free the
    // samples between the two steps. Passing false here releases an earlier hold.
    inUse.store (markInUse);
    // A load may have finished between the first look at the channel count and now: look again.
    if (!valid.load() || channel >= channels.load())
    {
        inUse.store (false);
        return nullptr;
    }
    // Without markInUse nothing is held: a concurrent load may free the samples at any moment.
    float* start = channelStart (channel);
    // With nothing to hand out, the hold is dropped so that a later load does not wait for it.
    if (start == nullptr)
        inUse.store (false);
    return start;
}

//==============================================================================
bool AudioFile::readBytes (void* destination, std::size_t count)
{
    if (std::fread (destination, 1, count, stream) != count)
    {
        // Stays set until the next load starts, which lets callers check once after several reads.
        readFailed = true;
        return false;
    }
    return true;
}

std::uint16_t AudioFile::readU16 (bool bigEndian)
{
    unsigned char b[2] = {};
    // 0 can also be a genuine value; readFailed tells the two apart.
    if (!readBytes (b, 2))
        return 0;
    return bigEndian ? std::uint16_t ((b[0] << 8) | b[1]) : std::uint16_t ((b[1] << 8) | b[0]);
}

std::uint32_t AudioFile::readU32 (bool bigEndian)
{
    unsigned char b[4] = {};
    if (!readBytes (b, 4))
        return 0;
    return bytesToU32 (b, bigEndian);
}

bool AudioFile::skip (std::uint64_t count)
{
    if (count == 0)
        return true;
    // A larger count would turn negative in the cast and move backwards.
    if (count > std::uint64_t (std::numeric_limits<off_t>::max()))
        return false;
    // Seeking past the end of a disk file succeeds, so an oversized chunk shows up at the next
    // read, not here.
    return fseeko (stream, static_cast<off_t> (count), SEEK_CUR) == 0;
}

bool AudioFile::seekTo (std::int64_t position)
{
    return fseeko (stream, static_cast<off_t> (position), SEEK_SET) == 0;
}

// Measures by going to the end and back, so the position is unchanged on success; -1 means a seek
// or position query failed.
long long AudioFile::bytesLeft()
{
    const off_t here = ftello (stream);
    if (here < 0 || fseeko (stream, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello (stream);
    if (fseeko (stream, here, SEEK_SET) != 0 || end < 0)
        return -1;
    return static_cast<long long> (end) - static_cast<long long> (here);
}

bool AudioFile::findChunk (const char* id, bool bigEndian)
{
    // The stream must stand at the start of a chunk. Each pass that does not match consumes at
    // least the 8 bytes of tag and size, so the search ends at the end of the file at the latest.
    for (;;)
    {
        char tag[4];
        if (!readBytes (tag, 4))
            return false;
        if (sameTag (tag, id))
            return true;
        std::uint64_t size = readU32 (bigEndian);
        if (readFailed)
            return false;
        // A size of 5 skips 6 bytes. The 64-bit type keeps 0xFFFFFFFF + 1 from wrapping to 0.
        size += size & 1u; // chunks are padded to an even size
        if (!skip (size))
            return false;
    }
}

} // namespace Corvane
