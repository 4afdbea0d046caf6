#include <core/cabinet/CabSimulator.h>

#include <support/ScopedFlushDenormals.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace Corvane;

namespace
{
using C = CabSimulator;

/** One step of the message thread: the first slot's cabinet and every parameter but the model selectors. */
struct Settings
{
    const char* cabinet;
    float values[C::NumParameters];
};

void apply (CabSimulator& sim, const Settings& s)
{
    ASSERT_TRUE (sim.setMetadataValue (C::Metadata::Cab1InternalCabinetModel, Variant (String (s.cabinet))).isOK());
    for (int i = 0; i < C::NumParameters; ++i)
        if (i != C::CabModel && i != C::Cab2Model)
            sim.setParameterValue (i, s.values[i]);
}
} // namespace

TEST (CabSimulatorStress, MicrophonesFiltersAndCabinetsChangeWhileBlocksRun)
{
    // The message thread drags both slots' microphones, turns their filters, flips the phase and changes
    // the first slot's cabinet while the audio thread runs stereo blocks at 48 kHz; this thread is also
    // the microphone worker (it renders the resampled kernels, which the audio thread takes over at block
    // start). Run under ThreadSanitizer, every hand-over between the three is checked; every block must
    // stay finite.
    constexpr int blockSize = 64;
    CabSimulator sim (44100.0f);
    sim.setSampleRate (48000.0f);
    sim.setBlockSize (blockSize);
    sim.setParameterValue (C::Balance, 0.5f);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        Corvane::Testing::ScopedFlushDenormals flush;
        std::vector<float> left (blockSize), right (blockSize);
        for (int b = 0; ! stop.load(); ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                left[static_cast<size_t> (i)] = 0.3f * std::sin (0.07f * float (b * blockSize + i));
                right[static_cast<size_t> (i)] = 0.5f * left[static_cast<size_t> (i)];
            }
            sim.processStereo (left.data(), right.data(), left.data(), right.data(), blockSize);
            if (! std::isfinite (left[17]) || ! std::isfinite (right[42]))
                finite.store (false);
            blocks.store (b + 1);
            if (b % 4 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    const char* const cabinets[] = { "Cab 7", "Cab 40", "Cab 1", "Cab 12" };
    for (int step = 0; step < 120; ++step)
    {
        const float t = 0.1f * float (step);
        Settings s { cabinets[(step / 20) % 4], {} };
        for (int i = 0; i < C::NumParameters; ++i)
            s.values[i] = 0.5f;
        s.values[C::CabStatus] = 1.0f;
        s.values[C::CabMicX] = 0.5f + 0.4f * std::sin (t);
        s.values[C::CabMicY] = 0.5f + 0.4f * std::cos (0.7f * t);
        s.values[C::CabMicZ] = 0.3f + 0.3f * std::sin (0.3f * t);
        s.values[C::Cab2MicX] = 0.5f + 0.4f * std::cos (t);
        s.values[C::Cab2MicW] = 0.5f + 0.4f * std::sin (1.3f * t);
        s.values[C::CabHPF] = 0.2f + 0.2f * std::sin (0.5f * t);
        s.values[C::Cab2LPF] = 0.7f + 0.2f * std::cos (0.5f * t);
        s.values[C::CabResonance] = 0.5f + 0.4f * std::sin (0.9f * t);
        s.values[C::CabPhase] = float (step % 2);
        apply (sim, s);
        sim.renderPendingChanges();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    const int target = blocks.load() + 50;
    while (blocks.load() < target)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    stop.store (true);
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 50);
}
