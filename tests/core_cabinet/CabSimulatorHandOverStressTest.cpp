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
/** True when every engine plays the wanted microphone position with nothing waiting or fading. */
bool settled (CabSimulator& sim, const Settings& wanted)
{
    for (int e = 0; e < 4; ++e)
    {
        auto& engine = sim.getEngine (e / 2, e % 2);
        if (engine.isRenderingReady() || engine.getCores().isCrossfading())
            return false;
        const int first = e < 2 ? C::CabMicX : C::Cab2MicX;
        for (int k = 0; k < 4; ++k)
            if (! (engine.getActiveCore().getParameterValue (Talvik4::X + k) == wanted.values[first + k]))
                return false;
    }
    return true;
}

/** Runs silent blocks, rendering in the microphone worker's company, until every engine has faded in the
    wanted position and cabinet (at most two seconds of blocks). */
void settle (CabSimulator& sim, const Settings& wanted, int blockSize)
{
    std::vector<float> silence (static_cast<size_t> (blockSize), 0.0f), outL (silence), outR (silence);
    for (int block = 0; block < 2 * 48000 / blockSize && ! settled (sim, wanted); ++block)
    {
        sim.renderPendingChanges();
        sim.processStereo (silence.data(), silence.data(), outL.data(), outR.data(), blockSize);
    }
    // A few more blocks: the newest cabinet filter may still have been waiting behind the last position.
    for (int round = 0; round < 4; ++round)
    {
        sim.renderPendingChanges();
        for (int block = 0; block < 2 * 48000 / blockSize && ! settled (sim, wanted); ++block)
            sim.processStereo (silence.data(), silence.data(), outL.data(), outR.data(), blockSize);
    }
    ASSERT_TRUE (settled (sim, wanted));
}

std::vector<float> stereoImpulseResponse (CabSimulator& sim, int length, int blockSize)
{
    std::vector<float> inL (static_cast<size_t> (length), 0.0f), inR (inL), outL (inL), outR (inL);
    inL[0] = 1.0f;
    inR[3] = -0.5f;
    sim.resetMemory();
    for (int done = 0; done < length; done += blockSize)
        sim.processStereo (inL.data() + done, inR.data() + done, outL.data() + done, outR.data() + done, blockSize);
    outL.insert (outL.end(), outR.begin(), outR.end());
    return outL;
}
} // namespace

TEST (CabSimulatorHandOverStress, MicrophonesFiltersAndCabinetsChangeWhileBlocksRun)
{
    // The message thread drags both slots' microphones, turns their filters, flips the phase and changes
    // the first slot's cabinet while the audio thread runs stereo blocks at 48 kHz; this thread also
    // renders the resampled kernels, which the audio thread takes over at block start (the process's own microphone worker renders too). Run under ThreadSanitizer, every hand-over
    // between them is checked; every block must stay finite, and the settled block must sound as if set
    // to the final values from the start.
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
    Settings last {};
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
        last = s;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    const int target = blocks.load() + 50;
    while (blocks.load() < target)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    stop.store (true);
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 50);

    // Settled, the block must sound like one given the final settings from the start (oracle: a second
    // block built directly with them).
    settle (sim, last, blockSize);
    CabSimulator direct (44100.0f);
    direct.setSampleRate (48000.0f);
    direct.setBlockSize (blockSize);
    direct.setParameterValue (C::Balance, 0.5f);
    apply (direct, last);
    settle (direct, last, blockSize);
    const auto stressed = stereoImpulseResponse (sim, 4096, blockSize);
    const auto reference = stereoImpulseResponse (direct, 4096, blockSize);
    for (size_t i = 0; i < stressed.size(); i += 61)
        ASSERT_NEAR (stressed[i], reference[i], 1e-5f) << i;
}
