#include "ConstantProcessor.h"

#include <corvane_audio/dsp/SpecializedAudioProcessorCrossfader.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// While the audio thread crossfades and swaps the two processors (queued changes of the crossfaded gain),
// another thread keeps changing a parameter that reaches both processors at once: every change must
// reach both, whichever is active at that moment. (Not a ThreadSanitizer test: the two threads both mark
// a processor's program as modified, a flag of the program model that parameter changes share.)
TEST (SpecializedAudioProcessorCrossfaderConcurrency, ChangesForBothReachBothWhileTheySwap)
{
    Corvane::SpecializedAudioProcessorCrossfader<float> crossfader (std::make_unique<ConstantProcessor> (0.0f),
                                                                    std::make_unique<ConstantProcessor> (0.0f), 1.0f,
                                                                    Corvane::ScaleType::linear);
    crossfader.addCrossfadedParameter (0);
    crossfader.setBlockSize (64);

    std::atomic<bool> done { false };
    std::atomic<int> swaps { 0 };
    std::thread audio ([&] {
        std::vector<float> block (64, 1.0f);
        auto* lastActive = &crossfader.getActiveProcessor();
        while (! done.load())
        {
            crossfader.processMono (block.data(), block.data(), 64);
            if (&crossfader.getActiveProcessor() != lastActive)
            {
                lastActive = &crossfader.getActiveProcessor();
                ++swaps;
            }
        }
    });
    // Keep changing until the audio thread has swapped a few times (it may start late on a busy machine),
    // with a time limit so a crossfader that never swaps fails instead of hanging.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    for (int i = 0; i < 20000 || (swaps.load() < 3 && std::chrono::steady_clock::now() < giveUp); ++i)
    {
        if (i % 50 == 0) // the gain (crossfaded) changes now and then: a crossfade and a swap follow
            crossfader.setParameterValue (0, (i / 50) % 2 == 0 ? 0.2f : 0.3f);
        crossfader.setParameterValue (1, float (i % 1000) / 1000.0f);
    }
    crossfader.setParameterValue (1, 0.625f);
    done = true;
    audio.join();

    EXPECT_GT (swaps.load(), 0);
    EXPECT_EQ (static_cast<ConstantProcessor&> (crossfader.getActiveProcessor()).other.load(), 0.625f);
    EXPECT_EQ (static_cast<ConstantProcessor&> (crossfader.getStandbyProcessor()).other.load(), 0.625f);
}
