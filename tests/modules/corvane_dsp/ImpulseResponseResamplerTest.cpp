/*
 * Checks that a rate converter prepared once can be used repeatedly without its past affecting the
 * result. For each rate pair it converts three different signals in turn, and each output is
 * compared sample by sample with a one-shot conversion of the same input. History carried over
 * from one signal to the next would show from the second round on.
 */
#include <corvane_dsp/ImpulseResponseResampler.h>
#include <corvane_dsp/OneShotResampler.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Corvane::ImpulseResponseResampler;
using Corvane::OneShotResampler;

// A prepared converter, used again and again, gives what the one-shot conversion gives every time.
TEST (ImpulseResponseResampler, ReusedConverterMatchesTheOneShotConversion)
{
    struct Case
    {
        float from, to;
        int sourceLength, destinationLength;
    };
    // The destination lengths are the whole part of source * to / from, plus one: 1024 becomes
    // 1025 and 918.75 becomes 919.
    const Case cases[] = { { 44100.0f, 48000.0f, 2048, 2230 }, { 44100.0f, 96000.0f, 2048, 4459 },
                           { 44100.0f, 22050.0f, 2048, 1025 }, { 48000.0f, 44100.0f, 1000, 919 } };
    for (const auto& c : cases)
    {
        ImpulseResponseResampler resampler;
        ASSERT_TRUE (resampler.prepare (c.from, c.to));
        EXPECT_TRUE (resampler.isPreparedFor (c.from, c.to));
        for (int round = 0; round < 3; ++round)
        {
            std::vector<float> source (size_t (c.sourceLength));
            for (int i = 0; i < c.sourceLength; ++i)
                source[size_t (i)] = std::exp (-0.003f * float (i)) * std::cos ((0.05f + 0.1f * float (round)) * float (i));
            std::vector<float> reused (size_t (c.destinationLength)), reference (size_t (c.destinationLength));
            ASSERT_TRUE (resampler.resample (source.data(), c.sourceLength, reused.data(), c.destinationLength, c.from, c.to));
            ASSERT_TRUE (OneShotResampler::resample (source.data(), c.sourceLength, reference.data(), c.destinationLength,
                                                     c.from, c.to));
            for (size_t i = 0; i < reused.size(); ++i)
                ASSERT_NEAR (reused[i], reference[i], 1e-6f) << c.from << "->" << c.to << " round " << round << " at " << i;
        }
    }
    // Equal rates are refused here, whereas the one-shot conversion accepts them and copies.
    ImpulseResponseResampler unprepared;
    EXPECT_FALSE (unprepared.prepare (44100.0f, 44100.0f));
    EXPECT_FALSE (unprepared.prepare (-1.0f, 44100.0f));
}
