// A reader thread holds channel samples through the in-use flag while another thread loads file after file:
// a held channel must never change or be freed under the reader.

#include "AudioFixtures.h"

#include <corvane_core/audio/AudioFile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace AudioFixtures;

namespace
{
// Writes the same frame over and over, one value per channel, so every sample of a channel is
// equal and a mixed or overwritten buffer shows. The list must hold as many values as there are
// channels.
Bytes constantWav (int channels, int frames, std::initializer_list<std::uint16_t> perChannel)
{
    Wav w;
    w.channels = channels;
    for (int i = 0; i < frames; ++i)
        for (std::uint16_t v : perChannel)
            le (w.data, v, 2);
    return w.build();
}
} // namespace

TEST (AudioFileStress, HeldSamplesSurviveConcurrentLoads)
{
    Bytes mono = constantWav (1, 1000, {0x1000});
    Bytes stereo = constantWav (2, 300, {0x2000, 0x3000});
    // The three values and two lengths all differ, so a reader can tell from a channel's first
    // sample and size which file it is holding.
    const float monoValue = 0x1000 / 32768.0f, left = 0x2000 / 32768.0f, right = 0x3000 / 32768.0f;

    Corvane::AudioFile file;
    ASSERT_EQ (file.LoadFromMemory (mono.data(), unsigned (mono.size()), 0, 0, false), 0);

    std::atomic<bool> loading{true};
    std::atomic<int> failures{0};
    std::atomic<long> holds{0};

    std::thread reader (
        [&]
        {
            for (unsigned iteration = 0; loading.load(); ++iteration)
            {
                // Alternates channels 0 and 1. Channel 1 does not exist while the mono file is
                // loaded, so null is a normal answer there and not a failure.
                const unsigned ch = iteration % 2;
                const float* p = file.GetSafePt (ch, true);
                if (p != nullptr)
                {
                    ++holds;
                    // Read only while the channel is held, so that size and samples belong to the
                    // same load: 1000 with the mono value, or 300 with a stereo one.
                    const unsigned n = file.GetSize();
                    const float first = p[0];
                    const bool known = ch == 0 ? (first == monoValue && n == 1000) || (first == left && n == 300)
                                               : (first == right && n == 300);
                    if (!known)
                        ++failures;
                    // Walks the whole channel, giving a load on the other thread time to interfere
                    // if the hold did not work.
                    for (unsigned i = 0; i < n; ++i)
                        if (p[i] != first)
                            ++failures;
                    if (file.GetSafePt (ch, true) != p) // asking again while holding
                        ++failures;
                }
                // One release ends the hold even though it was asked for twice, and it is also
                // made when the pointer was null.
                file.GetSafePt (ch, false);
            }
        });

    for (int i = 0; i < 3000; ++i)
    {
        // Even passes load the stereo file, so the first load already replaces the mono one and
        // every later load changes both length and channel count.
        Bytes& b = (i % 2) ? mono : stereo;
        if (file.LoadFromMemory (b.data(), unsigned (b.size()), 0, 0, false) != 0)
            ++failures;
    }
    // Must come before the join, since the reader loops until it sees this flag.
    loading = false;
    reader.join();

    EXPECT_EQ (failures.load(), 0);
    // Recorded but not checked, because how often the reader gets a hold depends on thread
    // scheduling.
    RecordProperty ("holds", std::to_string (holds.load()));
}
