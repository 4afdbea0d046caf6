/*
 * Loads impulse responses from temporary WAV files into a convolver and checks the kernel it keeps
 * and the audio it produces. A path goes in through setMetadataValue, which answers with a Result,
 * and getLoadedKernel shows what was stored. Test signals then pass through run(), which leaves
 * the convolver's memory as it finds it, so tests that compare outputs call resetMemory between
 * runs. Parameters are set with values from 0 to 1.
 */
#include "TestFiles.h"

#include <models/Sorvan.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <sys/stat.h>

using namespace Corvane;
using TestFiles::Bytes;

namespace
{
const String key ("IRPath0");

/** A decaying, sign-alternating response whose first extreme is positive unless flipped. */
std::vector<float> response (int frames, bool negativeFirst = false)
{
    std::vector<float> s (static_cast<size_t> (frames));
    // Frame 0 holds the maximum, 0.6. The minimum follows about half a cosine period later, near
    // frame 10 (0.6 x 0.905 x -0.99 = -0.54), so the order of the two extremes reveals the
    // polarity.
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t> (i)] = 0.6f * std::exp (-0.01f * float (i)) * std::cos (0.3f * float (i));
    if (negativeFirst)
        for (auto& v : s)
            v = -v;
    return s;
}

// Summed in double, so that rounding over as many as 20000 values stays far below the 1e-4
// tolerance used on the result.
double absoluteSum (const std::vector<float>& k)
{
    return std::accumulate (k.begin(), k.end(), 0.0, [] (double a, float b) { return a + std::fabs (double (b)); });
}

// Feeds the input in blocks of at most 512 samples. State carries over from block to block and
// from one call to the next, so the output depends on what was processed before unless the caller
// resets the memory.
std::vector<float> run (Sorvan& convolver, const std::vector<float>& input)
{
    std::vector<float> out (input.size());
    std::vector<float> in (input);
    for (size_t done = 0; done < in.size(); done += 512)
    {
        // The last block may be shorter: a length that is no multiple of 512 must not read or
        // write past the end of the vectors.
        const int n = static_cast<int> (std::min<size_t> (512, in.size() - done));
        convolver.processMono (in.data() + done, out.data() + done, n);
    }
    return out;
}
} // namespace

TEST (Sorvan, RefusesBadPathsWithTheirMessagesAndKeepsTheKernel)
{
    TestFiles::TemporaryFolder folder;
    Sorvan convolver ("Convolver1L", 44100.0f);
    const std::string good = folder.write ("good.wav", TestFiles::wav16 (response (300), 44100));
    ASSERT_TRUE (convolver.setMetadataValue (key, Variant (String (good))).isOK());
    // Held by value, so later load attempts cannot alter the reference the refusals are compared
    // with.
    const auto kernel = convolver.getLoadedKernel();
    ASSERT_EQ (kernel.size(), 300u);

    const std::string fifo = folder.folder() + "/pipe.wav";
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    Bytes truncated = TestFiles::wav16 (response (300), 44100);
    // 400 bytes are 200 mono 16-bit frames, which leaves 100 of the 300.
    truncated.resize (truncated.size() - 400);
    struct Case
    {
        std::string path;
        const char* tail;
    };
    // Each path fails for one reason. An all-zero response counts as empty: its absolute sum is 0,
    // which no gain can bring to four. The last two files hold good samples and are refused for
    // their rates alone, 4000 and 1000000 Hz.
    const std::vector<Case> cases {
        { folder.folder() + "/missing.wav", " does not exist" },
        { folder.write ("text.wav", Bytes (200, 'a')), " is not a valid audio format" },
        { folder.folder(), " is not a valid audio format" }, // a folder, not a regular file
        { fifo, " is not a valid audio format" },            // never opened: it would block
        { folder.write ("empty.wav", TestFiles::wav16 ({}, 44100)), " is empty" },
        { folder.write ("silent.wav", TestFiles::wav16 (std::vector<float> (500, 0.0f), 44100)), " is empty" },
        { folder.write ("slow.wav", TestFiles::wav16 (response (300), 4000)), " is not a valid audio format" },
        { folder.write ("fast.wav", TestFiles::wav16 (response (300), 1000000)), " is not a valid audio format" },
    };
    for (const auto& c : cases)
    {
        const Result r = convolver.setMetadataValue (key, Variant (String (c.path)));
        EXPECT_FALSE (r.isOK()) << c.path;
        EXPECT_EQ (r.getMessage().toStdString(), "File: " + c.path + c.tail);
        EXPECT_EQ (convolver.getLoadedKernel(), kernel) << c.path;
    }
    // The stored path also stays at the last accepted file, so it keeps describing the kernel in
    // use.
    EXPECT_EQ (convolver.getMetadataValue (key).stringValue().toStdString(), good);

    // A recording cut short plays what it holds.
    ASSERT_TRUE (convolver.setMetadataValue (key, Variant (String (folder.write ("truncated.wav", truncated)))).isOK());
    EXPECT_EQ (convolver.getLoadedKernel().size(), 100u);

    const Result unknown = convolver.setMetadataValue ("Other", Variant (String (good)));
    EXPECT_FALSE (unknown.isOK());
    // IRPath1 passes the request but names no slot of this instance.
    EXPECT_EQ (Sorvan::Metadata::getSlotId ("IRPath1"), 1);
    // A suffix without a leading digit gives -1, while "IRPath0.5" still yields slot 0 from the
    // digits before the point.
    EXPECT_EQ (Sorvan::Metadata::getSlotId ("IRPath"), -1);
    EXPECT_EQ (Sorvan::Metadata::getSlotId ("IRPathx"), -1);
    EXPECT_EQ (Sorvan::Metadata::getSlotId ("IRPath0.5"), 0);
    EXPECT_EQ (convolver.isMetadataValueChangeAllowed ("Other", Variant (String (good))).getMessage().toStdString(),
               "Unknown Metadata key: Other");

    ASSERT_TRUE (convolver.setMetadataValue (key, Variant (String (""))).isOK());
    EXPECT_TRUE (convolver.getLoadedKernel().empty());
}

// With differing rates the kernel length is floor (frames x host rate / file rate) + 1; with equal
// rates the frame count is kept, up to 20000.
TEST (Sorvan, ResamplesToTheHostRateAndNormalisesToAnAbsoluteSumOfFour)
{
    TestFiles::TemporaryFolder folder;
    struct Case
    {
        int frames;
        std::uint32_t fileRate;
        float hostRate;
        size_t expectedLength;
        bool negativeFirst;
    };
    // Whole products tell the rule apart from plain rounding up: 4800 x 0.91875 is exactly 4410,
    // and the expected length is still 4411.
    const Case cases[] = {
        { 1000, 48000, 44100.0f, 919, false },  // floor (1000 x 0.91875) + 1
        { 1000, 44100, 48000.0f, 1089, true },  // floor (1000 x 1.0884354) + 1
        // Multiples of 160 frames at 48 kHz land exactly on whole products in single precision.
        { 4800, 48000, 44100.0f, 4411, false },
        { 9600, 48000, 44100.0f, 8821, false },
        { 19200, 48000, 44100.0f, 17641, true },
        { 777, 44100, 44100.0f, 777, false },
        { 25000, 44100, 44100.0f, 20000, true }, // first 20000 frames only
    };
    for (const auto& c : cases)
    {
        Sorvan convolver ("Convolver1L", c.hostRate);
        const auto source = response (c.frames, c.negativeFirst);
        const std::string path = folder.write ("ir.wav", TestFiles::wav16 (source, c.fileRate, 2));
        ASSERT_TRUE (convolver.setMetadataValue (key, Variant (String (path))).isOK());
        const auto& kernel = convolver.getLoadedKernel();
        EXPECT_EQ (kernel.size(), c.expectedLength) << c.frames << " " << c.fileRate;
        EXPECT_NEAR (absoluteSum (kernel), 4.0, 1e-4);
        // The first extreme value is positive after loading, whatever the file's polarity.
        const auto largest = std::max_element (kernel.begin(), kernel.end()) - kernel.begin();
        const auto smallest = std::min_element (kernel.begin(), kernel.end()) - kernel.begin();
        // Had a flipped file kept its sign, the minimum would sit at the start and the maximum
        // about half a period later, and this order would be reversed.
        EXPECT_LT (largest, smallest);
        // Without resampling every kernel value is a stored sample times one common factor, so
        // values can be predicted and not just the length and the sum.
        if (c.fileRate == static_cast<std::uint32_t> (c.hostRate))
        {
            // Cut to the kernel's length first: for the 25000-frame file the scale must come from
            // the 20000 frames that were kept.
            std::vector<float> stored (source.begin(), source.begin() + long (kernel.size()));
            for (auto& v : stored)
                v = static_cast<float> (std::round (v * 32768.0) / 32768.0); // as the 16-bit file holds it
            // A negative scale turns a flipped source upright: its first sample, about -0.6,
            // becomes positive in the kernel.
            const double scale = (c.negativeFirst ? -4.0 : 4.0) / absoluteSum (stored);
            for (size_t i = 0; i < kernel.size(); i += 97)
                EXPECT_NEAR (kernel[i], scale * stored[i], 1e-6) << i;
        }
    }
}

// Renders the same noise twice, first with each stage running separately and then consolidated,
// and expects the same output. The settings must all be in place before Consolidate goes on, since
// that change renders them into the kernels.
TEST (Sorvan, ConsolidatedRouteEqualsTheFullRoute)
{
    TestFiles::TemporaryFolder folder;
    Sorvan convolver ("Convolver1L", 44100.0f);
    convolver.setBlockSize (512);
    ASSERT_TRUE (convolver.setMetadataValue (key, Variant (String (folder.write ("ir.wav", TestFiles::wav16 (response (900), 44100)))))
                     .isOK());
    convolver.setParameterValue (Sorvan::Resonance, 0.4f);
    convolver.setParameterValue (Sorvan::HPFFrequency, 0.2f);
    convolver.setParameterValue (Sorvan::LPFFrequency, 0.5f);
    convolver.setParameterValue (Sorvan::Delay, 0.3f);
    convolver.setParameterValue (Sorvan::InputLevel, 0.7f);
    convolver.setParameterValue (Sorvan::OutputLevel, 0.8f);
    convolver.setParameterValue (Sorvan::Phase, 1.0f);
    run (convolver, std::vector<float> (4096, 0.0f)); // the delay's crossfade settles

    // The fixed seed repeats the same noise on each run, and noise excites the whole spectrum, so
    // a difference in any filter shows up.
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> input (8192);
    for (auto& s : input)
        s = noise (random);

    convolver.resetMemory();
    const auto full = run (convolver, input);
    convolver.setParameterValue (Sorvan::Consolidate, 1.0f);
    // If the switch had not taken effect, the comparison below would only match the full route
    // against itself.
    ASSERT_TRUE (convolver.isConsolidated());
    convolver.resetMemory();
    const auto consolidated = run (convolver, input);

    // The error bound is relative, 80 dB below the peak: a peak of 0.5 allows a deviation of
    // 0.00005. The floor on the peak makes sure there is a real signal to compare.
    double peak = 0.0, worst = 0.0;
    for (size_t i = 0; i < full.size(); ++i)
    {
        peak = std::max (peak, std::fabs (double (full[i])));
        worst = std::max (worst, std::fabs (double (full[i]) - consolidated[i]));
    }
    EXPECT_GT (peak, 0.01);
    EXPECT_LT (worst, 1e-4 * peak);

    // Later changes do not reach the rendered kernels until the next off-to-on change.
    convolver.setParameterValue (Sorvan::InputLevel, 0.2f);
    convolver.resetMemory();
    // Compared bit for bit: the same kernels, input and cleared memory must repeat the output
    // exactly, despite the new input level.
    EXPECT_EQ (run (convolver, input), consolidated);
}

TEST (Sorvan, StatusSoloAndPolarity)
{
    Sorvan convolver ("Convolver1L", 44100.0f);
    std::vector<float> input (512, 0.0f);
    input[0] = 1.0f;
    convolver.setParameterValue (Sorvan::Status, 0.0f);
    auto out = run (convolver, input);
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
    // Status is still 0 here, so the impulse gets through because of Solo alone.
    convolver.setParameterValue (Sorvan::Solo, 1.0f);
    convolver.resetMemory();
    out = run (convolver, input);
    EXPECT_NEAR (out[0], 0.5f, 1e-3f); // unit impulse, output level 0.5; both filters off at their defaults
    // Set twice on purpose: Phase is a state, not a toggle, so the second call must not undo the
    // inversion.
    convolver.setParameterValue (Sorvan::Phase, 1.0f);
    convolver.setParameterValue (Sorvan::Phase, 1.0f);
    convolver.setParameterValue (Sorvan::InputLevel, 1.0f); // +18 dB keeps the inversion
    convolver.resetMemory();
    out = run (convolver, input);
    // 18 dB is a factor of 7.943, so the expected sample is about -3.97.
    EXPECT_NEAR (out[0], -0.5f * std::pow (10.0f, 18.0f / 20.0f), 1e-2f);
}
