#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace Corvane
{

/**
    Reads a WAV (RIFF/WAVE, including WAVE_FORMAT_EXTENSIBLE) or AIFF/AIFC sound file, from a path or from a
    block of memory, into single-precision samples laid out one channel after another (planar).

    Decodes integer PCM of 1 to 32 bits and 32-bit float. Full-scale integers span -1.0 to just below +1.0;
    non-finite float samples are stored as 0. A header-only load records frames, rate, bits and channels but
    keeps no samples.

    Loads return 0 or one of the negative codes below. A failed load leaves the previous samples and header
    untouched, except errorSampleMemory, which leaves the object empty.

    Hand-over: a reader on another thread holds the samples with GetSafePt (channel, true) and releases them with
    GetSafePt (channel, false); a new load waits (yielding) until they are released before it frees them.
*/
class AudioFile
{
public:
    enum ErrorCode
    {
        ok = 0,
        errorOpen = -1,         // no path, no data, or the file or memory stream does not open
        errorData = -2,         // a chunk is missing, bits or channels are 0, or the data is shorter than announced
        errorContainer = -6,    // neither RIFF/WAVE nor FORM/AIFF/AIFC
        errorFormat = -7,       // a sample form, compression, block alignment or sample rate we cannot use
        errorReadBuffer = -10,  // the temporary read buffer cannot be allocated
        errorSampleMemory = -11 // the sample array cannot be allocated (object left empty)
    };

    /** Sample rates outside this span are refused: the callers resample impulse responses to the device rate. */
    static constexpr std::uint32_t minSampleRate = 1000;
    static constexpr std::uint32_t maxSampleRate = 1536000;

    AudioFile();
    ~AudioFile();

    AudioFile (const AudioFile&) = delete;
    AudioFile& operator= (const AudioFile&) = delete;

    /** Loads a file. startFrame: frames to skip; maxFrames: the most frames to read (0: all that remain). */
    int Load (char const* path, unsigned int startFrame, unsigned int maxFrames, bool headerOnly);

    /** Loads a file image held in memory (the bytes stay the caller's). */
    int LoadFromMemory (unsigned char* data, unsigned int size, unsigned int startFrame, unsigned int maxFrames,
                        bool headerOnly);

    /** The format readers, entered with the stream just after the four-byte "RIFF" or "FORM" tag. */
    int LoadWave (unsigned int startFrame, unsigned int maxFrames, bool headerOnly);
    int LoadAiff (unsigned int startFrame, unsigned int maxFrames, bool headerOnly);

    /** Reads a big-endian 80-bit IEEE 754 extended value from the stream (an AIFF sample rate). */
    double ReadExtFloat();

    /** The first sample of a channel, or null (channel out of range, nothing loaded). markInUse holds the samples
        until a call with markInUse false. */
    float* GetSafePt (unsigned int channel, bool markInUse) const;

    unsigned int GetSize() const { return frames.load (std::memory_order_relaxed); }
    unsigned int GetRate() const { return sampleRate; }
    unsigned int GetChannels() const { return channels.load (std::memory_order_relaxed); }
    unsigned int GetBitsPerSample() const { return bitsPerSample; }
    unsigned int GetChannelMask() const { return channelMask; }

private:
    enum class SampleForm
    {
        float32,
        unsigned8,
        signed8,
        signed16,
        signed24,
        signed32
    };

    struct Header
    {
        std::uint32_t sampleRate = 0;
        std::uint32_t channelMask = 0;
        std::uint16_t bitsPerSample = 0;
        std::uint16_t channels = 0;
        unsigned int bytesPerSample = 0;
        SampleForm form = SampleForm::signed16;
        bool bigEndian = false;
    };

    std::FILE* stream = nullptr;
    std::atomic<float*> samples {nullptr}; // swapped by a load while a reader may look at it
    mutable std::atomic<bool> valid{false};
    mutable std::atomic<bool> inUse{false};
    // frames and channels are read by GetSafePt on a reader's thread while a load may run.
    std::atomic<std::uint32_t> frames{0};
    std::uint32_t sampleRate = 0;
    std::uint32_t channelMask = 0;
    std::uint16_t bitsPerSample = 0;
    std::atomic<std::uint16_t> channels{0};
    bool readFailed = false;

    float* channelStart (unsigned int channel) const;
    int loadFromStream (unsigned int startFrame, unsigned int maxFrames, bool headerOnly);
    int readSamples (const Header& header, std::uint64_t available, unsigned int startFrame, unsigned int maxFrames,
                     bool headerOnly);
    void releaseSamples();
    void recordHeader (const Header& header, std::uint32_t frameCount);

    bool readBytes (void* destination, std::size_t count);
    std::uint16_t readU16 (bool bigEndian);
    std::uint32_t readU32 (bool bigEndian);
    bool skip (std::uint64_t count);
    bool seekTo (std::int64_t position);
    long long bytesLeft();
    bool findChunk (const char* id, bool bigEndian);

    static bool sampleFormForBits (unsigned int bits, bool bigEndian, SampleForm& form);
    static void decode (const unsigned char* source, float* destination, std::uint64_t frameCount,
                        unsigned int channelCount, unsigned int bytesPerSample, SampleForm form, bool bigEndian);
};

} // namespace Corvane
