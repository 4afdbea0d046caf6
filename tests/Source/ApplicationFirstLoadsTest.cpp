#include "QRVVelmoraQJAudioApplication.h"
#include "TestHome.h"

#include <support/AllocationCounter.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

using P = ApplicationParameters;

namespace
{
/** Page faults (minor and major) the calling thread has taken so far. */
long threadPageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// A sanitizer's shadow memory becomes resident as the program first reaches the memory it shadows: its
// faults are the sanitizer's, so only the heap is watched there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

/** Makes the first 256 KB of the calling thread's stack resident, as deep as a block reaches and far
    deeper, so that only the chain's own memory can fault in the blocks measured. */
[[gnu::noinline]] void touchStack()
{
    volatile unsigned char stack[256 * 1024];
    for (size_t i = 0; i < sizeof (stack); i += 4096)
        stack[i] = 0;
}
} // namespace

// A player's first session: every factory preset loaded for the first time in a freshly built processor
// (its amplifier models, their knobs and the cabinets it brings), playing stereo, must neither fault a
// page nor touch the heap on the thread that runs the blocks, delays and reverbs included as the presets
// carry them.
TEST (ApplicationFirstLoads, EveryFactoryPresetLoadsWithoutAPageFaultOrAnAllocationOnTheProcessingThread)
{
    if (std::getenv ("CORVANE_TEST_ALONE") == nullptr)
        GTEST_SKIP() << "counts page faults: runs alone, as app_tests.alone";
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::File (testBanksFolder()).deleteRecursively();

    constexpr double rate = 48000.0;
    constexpr int n = 64;
    auto processor = std::make_unique<QRVVelmoraQJAudioApplication>();
    auto& p = *processor;
    p.setPlayConfigDetails (2, 2, rate, n);
    p.prepareToPlay (rate, n);
    p.setSessionMetadataValue (ApplicationMetadata::Session::RoutingLocked, Corvane::Variant ("Stereo"));
    auto& cabinet = p.getCabSimulator();

    touchStack();
    juce::AudioBuffer<float> buffer (2, n);
    juce::MidiBuffer midi;
    int sample = 0;
    long faults = 0;
    std::size_t heapOperations = 0;
    auto block = [&] {
        for (int i = 0; i < n; ++i, ++sample)
        {
            const float x = 0.2f * std::sin (0.0288f * static_cast<float> (sample % 100000));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, 0.7f * x);
        }
        const Corvane::Testing::AllocationCounter allocations;
        const long before = threadPageFaults();
        p.processBlock (buffer, midi);
        faults += threadPageFaults() - before;
        heapOperations += allocations.heapOperations();
    };
    // The blocks after a load: until the cabinet it brings has been rendered and faded in, and then as
    // long again as a knob glides.
    auto play = [&] {
        for (int waited = 0; waited < 2000 && cabinet.isCabinetChangeOnItsWay(); ++waited)
        {
            block();
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
        for (int b = 0; b < 80; ++b)
            block();
    };

    play(); // the start-up preset
    ASSERT_EQ (heapOperations, 0u);
    faults = 0;

    auto& banks = p.getProgramBanks();
    ASSERT_EQ (banks.size(), 3);
    std::string faulting, allocating;
    for (int b = 0; b < banks.size(); ++b)
    {
        EXPECT_GT (banks[b].size(), 0);
        for (int i = 0; i < banks[b].size(); ++i)
        {
            if (p.getProgramBanks().getDefaultProgramBankIndex() != b)
                p.setCurrentBank (b, false);
            p.setCurrentProgram (i, true);
            faults = 0;
            heapOperations = 0;
            play();
            const std::string name = (banks[b].getName() + ": " + banks[b][i].getName()).toStdString();
            if (faults != 0 && ! sanitized)
                faulting += "\n" + name + ": " + std::to_string (faults);
            if (heapOperations != 0)
                allocating += "\n" + name + ": " + std::to_string (heapOperations);
        }
    }
    EXPECT_EQ (faulting, "") << "page faults on the processing thread after a first load";
    EXPECT_EQ (allocating, "") << "heap operations on the processing thread after a first load";
    processor.reset();
}
