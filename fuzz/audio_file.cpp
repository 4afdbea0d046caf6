// Feeds arbitrary bytes to the WAV/AIFF reader, from memory, with a few start/maximum/header-only choices,
// and touches every decoded sample so that a wrong size or layout shows up under AddressSanitizer.

#include <corvane_core/audio/AudioFile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    std::vector<unsigned char> bytes (data, data + size);
    static const struct
    {
        unsigned start, max;
        bool headerOnly;
    } modes[] = {{0, 0, false}, {0, 0, true}, {3, 5, false}, {0, 20000, false}};

    Corvane::AudioFile file;
    for (const auto& m : modes)
    {
        const int result =
            file.LoadFromMemory (bytes.data(), static_cast<unsigned> (bytes.size()), m.start, m.max, m.headerOnly);
        if (result != 0 && result != -1 && result != -2 && result != -6 && result != -7 && result != -10 &&
            result != -11)
            std::abort();
        if (result != 0)
            continue;
        if (file.GetRate() < Corvane::AudioFile::minSampleRate || file.GetRate() > Corvane::AudioFile::maxSampleRate)
            std::abort();
        float sum = 0;
        for (unsigned c = 0; c < file.GetChannels(); ++c)
            if (const float* p = file.GetSafePt (c, false))
                for (unsigned i = 0; i < file.GetSize(); ++i)
                {
                    if (!std::isfinite (p[i]))
                        std::abort();
                    sum += p[i];
                }
        volatile float sink = sum;
        (void)sink;
    }
    return 0;
}
