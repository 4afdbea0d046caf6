// A settings thread changing a crossfaded parameter as fast as it can while the audio thread processes:
// the audio side never sees a torn change, every output lies between gains that were set, and the last
// value set is the one in use once the queue has drained.
#include <corvane_dsp/ProcessorCrossfader.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct Gain
{
    float gain = 1.0f;
    void process (const float* in, float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i];
    }
    void setParameter (int, float value) { gain = value; }
    float getParameter (int) const { return gain; }
    void resetMemory() {}
    void copyMemory (const Gain&) {}
    void setSampleRate (float) {}
};
} // namespace

TEST (ProcessorCrossfaderStressTest, QueuedChangesCrossTheThreadsWhole)
{
    Corvane::ProcessorCrossfader<Gain, float> crossfader (std::make_unique<Gain>(), std::make_unique<Gain>(), 1.0f,
                                                          Corvane::ScaleType::linear, 44100.0f);
    crossfader.registerCrossfadedParameter (0);
    constexpr int changes = 20000;
    std::atomic<bool> done{false};

    // Gains 1 .. 2 only, so every output of a unit input must lie in that range.
    std::thread settings (
        [&]
        {
            for (int i = 1; i <= changes; ++i)
                crossfader.setParameter (0, 1.0f + (float)i / (float)changes);
            done.store (true, std::memory_order_release);
        });

    std::vector<float> ones (64, 1.0f), out (64);
    bool outOfRange = false;
    auto block = [&]
    {
        crossfader.process (ones.data(), out.data(), 64);
        for (float v : out)
            outOfRange |= (v < 1.0f - 1e-6f || v > 2.0f + 1e-6f);
    };
    while (!done.load (std::memory_order_acquire))
        block();
    settings.join();
    for (int i = 0; i < 8; ++i) // a fade of 45 samples: the last change is taken and finished
        block();

    EXPECT_FALSE (outOfRange);
    EXPECT_FALSE (crossfader.isCrossfading());
    EXPECT_EQ (crossfader.getActiveInstance().gain, 2.0f);
    EXPECT_EQ (out.back(), 2.0f);
}

// Two writers on one crossfaded parameter: a controller on the audio thread (between blocks, as MIDI
// does) and the window on its own thread. Once the controller has stopped, the window's last value is
// the one that plays.
TEST (ProcessorCrossfaderStressTest, TwoWritersLeaveTheLastValueInUse)
{
    Corvane::ProcessorCrossfader<Gain, float> crossfader (std::make_unique<Gain>(), std::make_unique<Gain>(), 1.0f,
                                                          Corvane::ScaleType::linear, 44100.0f);
    crossfader.registerCrossfadedParameter (0);
    std::atomic<bool> controlling { true }, stopped { false }, done { false };

    std::thread window ([&] {
        for (int i = 1; i <= 20000; ++i)
            crossfader.setParameter (0, 1.0f + (float) (i % 100) / 100.0f);
        controlling.store (false);
        while (! stopped.load())
            std::this_thread::yield();
        crossfader.setParameter (0, 1.25f);
        done.store (true);
    });

    std::vector<float> ones (64, 1.0f), out (64);
    for (int b = 0; ! done.load(); ++b)
    {
        if (controlling.load())
            crossfader.setParameter (0, 1.5f + (float) (b % 50) / 100.0f);
        else
            stopped.store (true);
        crossfader.process (ones.data(), out.data(), 64);
    }
    window.join();
    for (int i = 0; i < 8; ++i)
        crossfader.process (ones.data(), out.data(), 64);
    EXPECT_EQ (crossfader.getActiveInstance().gain, 1.25f);
    EXPECT_EQ (out.back(), 1.25f);
}
