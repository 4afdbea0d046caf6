#include <corvane_audio/processors/AudioProcessor.h>
#include <support/ProgressWatchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using Corvane::AudioProcessor;
using Mode = AudioProcessor::ProcessingMode;

namespace
{
/** Doubles its input, so a block tells which routine ran: 2x Active, 1x Bypass (and the tail of a
    processor whose response to silence is silence). Its about-to-change hook can hold the thread that
    applies one chosen mode until the test lets it go: that is where the other thread's step is put. */
class HeldSwitch : public AudioProcessor
{
public:
    HeldSwitch()
        : AudioProcessor (1, 1, 48000.0f)
    {
    }

    Mode::Value holdOn = Mode::Value (-1);
    std::atomic<bool> held { false };
    std::atomic<bool> release { false };

    float ratioOfABlock()
    {
        std::vector<float> block (64, 0.25f);
        processMono (block.data(), block.data(), 64);
        return block[63] / 0.25f;
    }

protected:
    void onProcessMono (float* in, float* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = 2.0f * in[i];
    }
    void onProcessingModeAboutToChange (Mode::Value mode) override
    {
        if (mode != holdOn || held.load())
            return;
        held.store (true);
        while (! release.load())
            std::this_thread::yield();
    }
};
} // namespace

// "Switch to Active while a tail ends in Bypass", with each thread's step put inside the other's change:
// the audio thread ending the tail (its switch to Bypass held while the window sets Active), and the
// window setting Active (held while the audio thread runs the block that ends the tail). The mode set
// last is the one in force, the stored mode is the routine that runs, and neither thread waits for the
// other (a thread that did would hang here: the watchdog fails the run).
TEST (AudioProcessorModeRequests, ActiveSetWhileATailEndsIsNeverLost)
{
    struct Case
    {
        const char* name;
        bool audioThreadHeld; // true: the tail's end is held; false: the window's Active is held
    };
    const Case cases[] = { { "the tail ends first", true }, { "the window sets first", false } };
    for (const auto& c : cases)
    {
        HeldSwitch p;
        p.setTemporaryProcessingModeSettings (1.0f, Mode::Bypass, false); // 48 samples: one block ends it
        p.setProcessingMode (Mode::TemporaryTail);
        p.holdOn = c.audioThreadHeld ? Mode::Bypass : Mode::Active;

        enum Thread { audioThread, windowThread };
        Corvane::Testing::ProgressWatchdog watchdog ({ "audio", "window" }, std::chrono::seconds (20));
        auto endTheTail = [&] {
            watchdog.step (audioThread, "processing the block that ends the tail");
            p.ratioOfABlock();
            watchdog.finished (audioThread);
        };
        auto setActive = [&] {
            watchdog.step (windowThread, "setting Active");
            p.setProcessingMode (Mode::Active);
            watchdog.finished (windowThread);
        };

        std::thread first (c.audioThreadHeld ? std::function<void()> (endTheTail) : std::function<void()> (setActive));
        while (! p.held.load())
            std::this_thread::yield();
        std::thread second (c.audioThreadHeld ? std::function<void()> (setActive) : std::function<void()> (endTheTail));
        second.join(); // the other thread's step completes while the first one is held
        p.release.store (true);
        first.join();

        EXPECT_EQ (p.getProcessingMode(), Mode::Active) << c.name;
        EXPECT_EQ (p.ratioOfABlock(), 2.0f) << c.name;
        EXPECT_EQ (p.getProcessingMode(), Mode::Active) << c.name;
    }
}

// A mode set from a hook while the same thread applies a change takes effect within that change, as a
// direct call would: the master's switch to Bypass without force finds the own mode already in its tail.
TEST (AudioProcessorModeRequests, ModeSetFromAHookAppliesWithinTheChange)
{
    class TailOnBypass : public AudioProcessor
    {
    public:
        TailOnBypass()
            : AudioProcessor (1, 1, 48000.0f)
        {
        }

    protected:
        void onMasterProcessingModeAboutToChange (Mode::Value mode, bool) override
        {
            if (mode == Mode::Bypass)
                setProcessingMode (Mode::TemporaryTail);
        }
    } p;
    p.setTemporaryProcessingModeSettings (1.0f, Mode::Bypass, false);
    p.setMasterProcessingMode (Mode::Bypass, false);
    EXPECT_EQ (p.getProcessingMode(), Mode::TemporaryTail);
    EXPECT_EQ (p.getMasterProcessingMode(), Mode::Bypass);
    std::vector<float> block (64, 1.0f);
    p.processMono (block.data(), block.data(), 64); // the tail runs to its end, then the processor is bypassed
    EXPECT_EQ (p.getProcessingMode(), Mode::Bypass);
}

// A pass that reads several requests and then runs a hook that sets a mode: the nested pass the hook
// starts applies whatever waits then, and that includes a request another thread made after the outer
// pass read its own copy of that setting. Here the hook's own request stands in for that newer one (a
// second thread publishes the outer pass's requests while the first change is under way); the outer pass
// must not apply its older copy on top, of the same kind or of the other master kind.
TEST (AudioProcessorModeRequests, NewerRequestMadeDuringAHookIsNotUndoneByTheOuterPass)
{
    using Routing = AudioProcessor::RoutingMode;
    class NestedRequests : public AudioProcessor
    {
    public:
        NestedRequests()
            : AudioProcessor (1, 1, 48000.0f)
        {
        }

        std::function<void (AudioProcessor&)> staleRequest, newerRequest;

    protected:
        void onProcessingModeAboutToChange (Mode::Value mode) override
        {
            if (mode == Mode::Bypass) // the first change: another thread publishes two requests meanwhile
                std::thread ([this] {
                    setProcessingMode (Mode::Mute);
                    staleRequest (*this);
                }).join();
            else if (mode == Mode::Mute) // the outer pass applies the first of them
                newerRequest (*this);
        }
    };

    struct Case
    {
        const char* name;
        std::function<void (AudioProcessor&)> stale, newer;
        Routing::Value routing;
        Mode::Value master;
    };
    const Case cases[] = {
        { "routing over routing", [] (AudioProcessor& p) { p.setRoutingMode (Routing::Stereo); },
          [] (AudioProcessor& p) { p.setRoutingMode (Routing::MonoToStereo); }, Routing::MonoToStereo, Mode::Active },
        { "master over master", [] (AudioProcessor& p) { p.setMasterProcessingMode (Mode::Bypass, false); },
          [] (AudioProcessor& p) { p.setMasterProcessingMode (Mode::Mute, false); }, Routing::Mono, Mode::Mute },
        { "forced master over master", [] (AudioProcessor& p) { p.setMasterProcessingMode (Mode::Bypass, false); },
          [] (AudioProcessor& p) { p.setMasterProcessingMode (Mode::Mute, true); }, Routing::Mono, Mode::Mute },
        { "master over forced master", [] (AudioProcessor& p) { p.setMasterProcessingMode (Mode::Bypass, true); },
          [] (AudioProcessor& p) { p.setMasterProcessingMode (Mode::Mute, false); }, Routing::Mono, Mode::Mute },
    };
    for (const auto& c : cases)
    {
        NestedRequests p;
        p.staleRequest = c.stale;
        p.newerRequest = c.newer;
        p.setProcessingMode (Mode::Bypass);
        EXPECT_EQ (p.getProcessingMode(), Mode::Mute) << c.name;
        EXPECT_EQ (p.getRoutingMode(), c.routing) << c.name;
        EXPECT_EQ (p.getMasterProcessingMode(), c.master) << c.name;
        p.applyPendingRequests(); // nothing older is left waiting to be applied later either
        EXPECT_EQ (p.getRoutingMode(), c.routing) << c.name;
        EXPECT_EQ (p.getMasterProcessingMode(), c.master) << c.name;
    }
}
