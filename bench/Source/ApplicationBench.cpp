// Worst audio block of the whole application at 48 kHz, blocks of 64 and 256 samples, in the scenarios that
// used to overrun the block: the microphone moved by a bound controller before every block (mono and
// stereo routing), a preset switch every second, and the delay and reverb switched on and off every
// second. An audio thread runs the blocks at the real-time pace the way a host's player does (under the
// callback lock) while the benchmark's thread is the message thread (it switches presets and effects and
// drains the MIDI queue). Counters: "worst_ratio" is the longest block over its period (the goal is
// below 0.25), "mean_ratio" the average, both in wall-clock time; "worst_cpu_ratio" is the longest block
// in the audio thread's own CPU time, which leaves out the time other processes of a busy machine took
// the core away, "worst_cpu_block" where it happened and "p999_cpu_ratio" the 99.9th percentile of the
// blocks' CPU times (a busy machine's page reclaim can still lengthen a block with no event in it).
// There is no reference implementation of the whole chain.

#include "QRVVelmoraQJAudioApplication.h"
#include "TemporaryHome.h"

#include <corvane_core/json/JSONParser.h>

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

namespace
{
using P = ApplicationParameters;
using Clock = std::chrono::steady_clock;

enum Scenario
{
    microphoneMono,
    microphoneStereo,
    presetSwitch,
    effectsSwitch
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

void BM_ApplicationWorstBlock (benchmark::State& state)
{
    useTemporaryHome();
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto scenario = static_cast<Scenario> (state.range (0));
    const int n = static_cast<int> (state.range (1));
    constexpr double rate = 48000.0;
    constexpr double seconds = 4.0;
    const int totalBlocks = static_cast<int> (seconds * rate / n);
    const int blocksPerSecond = static_cast<int> (rate / n);
    const auto period = std::chrono::duration<double> (n / rate);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<QRVVelmoraQJAudioApplication>();
        auto& p = *processor;
        p.setPlayConfigDetails (2, 2, rate, n);
        p.prepareToPlay (rate, n);
        p.setMetadataValue (ApplicationMetadata::Routing, Corvane::Variant (scenario == microphoneStereo ? "Stereo" : "Mono"));
        Corvane::Variant bindings;
        Corvane::JSONParser::parse (R"({ "CC" : [ { "21" : "Cab Mic X", "Min" : 0, "Max" : 1 } ] })", bindings);
        p.getMidiLearnHandler()->importBindingsFromJSON (bindings, false);
        state.ResumeTiming();

        std::atomic<int> blocksDone { 0 };
        double worst = 0.0, total = 0.0, worstCpu = 0.0;
        int worstCpuBlock = -1;
        std::vector<double> cpuTimes (static_cast<size_t> (totalBlocks), 0.0);
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, n);
            juce::MidiBuffer midi;
            midi.ensureSize (64);
            auto deadline = Clock::now();
            for (int b = 0; b < totalBlocks; ++b)
            {
                for (int i = 0; i < n; ++i)
                {
                    const float x = 0.2f * std::sin (0.031f * float (b * n + i));
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, 0.5f * x);
                }
                midi.clear();
                if (scenario == microphoneMono || scenario == microphoneStereo)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 20 + (b * 7) % 90), 0);
                const auto start = Clock::now();
                const double startCpu = threadCpuSeconds();
                {
                    const juce::ScopedLock lock (p.getCallbackLock());
                    if (! p.isSuspended())
                        p.processBlock (buffer, midi);
                }
                const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
                const double cpu = threadCpuSeconds() - startCpu;
                cpuTimes[static_cast<size_t> (b)] = cpu;
                if (cpu > worstCpu)
                {
                    worstCpu = cpu;
                    worstCpuBlock = b;
                }
                worst = std::max (worst, elapsed);
                total += elapsed;
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
                blocksDone.store (b + 1);
                deadline += std::chrono::duration_cast<Clock::duration> (period);
                std::this_thread::sleep_until (deadline);
            }
        });

        auto& bank = *p.getProgramBanks().getDefaultProgramBank();
        int lastSecond = 0;
        while (blocksDone.load() < totalBlocks)
        {
            const int second = blocksDone.load() / blocksPerSecond;
            if (second != lastSecond)
            {
                lastSecond = second;
                if (scenario == presetSwitch)
                    p.setCurrentProgram (second % bank.size(), true);
                if (scenario == effectsSwitch)
                    for (int index : { int (P::DelayStatus), int (P::ReverbStatus) })
                        p.getParameters()[index]->setValueNotifyingHost (second % 2 == 1 ? 1.0f : 0.0f);
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        audio.join();

        state.counters["worst_ratio"] = worst / period.count();
        state.counters["mean_ratio"] = total / totalBlocks / period.count();
        state.counters["worst_cpu_ratio"] = worstCpu / period.count();
        state.counters["worst_cpu_block"] = worstCpuBlock;
        std::sort (cpuTimes.begin(), cpuTimes.end());
        state.counters["p999_cpu_ratio"] = cpuTimes[static_cast<size_t> (0.999 * (totalBlocks - 1))] / period.count();
        state.counters["lost_midi"] = p.getLostMidiWorkCount();
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ApplicationWorstBlock)
    ->ArgNames ({ "scenario", "block" })
    ->ArgsProduct ({ { microphoneMono, microphoneStereo, presetSwitch, effectsSwitch }, { 64, 256 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
