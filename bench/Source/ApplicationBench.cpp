// Worst audio block of the whole application at 48 kHz, blocks of 64 and 256 samples, in the scenarios that
// used to overrun the block: the microphone moved by a bound controller before every block (mono and
// stereo routing), a preset switch every second, the delay and reverb switched on and off every second, and
// everything at once (knobs turned and the microphone dragged on the pad at the editor's 60 Hz, a bound
// controller moving the microphone every block, a preset switch every second). An audio thread runs the
// blocks at the real-time pace the way a host's player does (under the callback lock) while the benchmark's
// thread is the message thread (it switches presets and effects, turns knobs, drags the microphone and
// drains the MIDI queue). Counters: "worst_ratio" is the longest block over its period (the goal is below
// 0.25), "mean_ratio" the average ("mean_cpu_ratio" in CPU time) and "p999_ratio" the 99.9th percentile, all in wall-clock time;
// "worst_cpu_ratio" is the longest block in the audio thread's own CPU time (CLOCK_THREAD_CPUTIME_ID), which
// leaves out the time other processes of a busy machine took the core away, "worst_cpu_block" where it
// happened and "p999_cpu_ratio" the 99.9th percentile of the blocks' CPU times (a busy machine's page
// reclaim can still lengthen a block with no event in it). "page_faults" counts the page faults the audio
// thread took inside its blocks over the whole run and "worst_block_faults" the most in one block
// (getrusage (RUSAGE_THREAD), read outside the timed part): a page the chain first writes after a fork of
// the process, or memory first touched on the audio thread, shows here. The label names what happened during the
// 20 ms before the worst CPU block ended (the operations the message thread started, and the controller the
// block itself carried): the offending operation.
// There is no reference implementation of the whole chain; the "steady" scenarios (the same chain, nothing
// moving, mono and stereo routing) are the reference in the same run: what a scenario's worst block adds over it is the operations'.
// "first_block_cpu_ratio" is the first block after prepareToPlay (the chain is warmed up when prepared;
// APP_BENCH_NO_WARMUP=1 prepares without, the reference). APP_BENCH_BLOCK_LOG=<file> appends a line per
// block (scenario, block size, index, start on the steady clock in seconds, CPU ratio, page faults), to
// match a worst block against `perf record -k CLOCK_MONOTONIC` samples of the "audio" thread: a block
// with no samples for most of its CPU time was held up outside the process (the virtual machine).
// BM_MachineWorstBlock is the machine's own floor: the same pacing with a fixed amount of arithmetic per
// block (about 15 % of the period, the same every block), so its worst and 99.9th-percentile CPU ratios
// over its mean say how much a shared or virtual machine alone lengthens a block that does nothing new.

#include "QRVVelmoraQJAudioApplication.h"
#include "BlockTiming.h"
#include "TemporaryHome.h"

#include <corvane_core/json/JSONParser.h>

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <ctime>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using P = ApplicationParameters;
using Clock = std::chrono::steady_clock;

enum Scenario
{
    steady, // nothing moves: the machine's own noise floor for the scenarios below
    steadyStereo, // the same in stereo routing (two cabinets)
    microphoneMono,
    microphoneStereo,
    presetSwitch,
    effectsSwitch,
    everything
};

/** What the message thread (or the block's own MIDI) did, one bit each. */
enum Operation : unsigned
{
    midiMicrophone = 1u << 0,
    presetLoad = 1u << 1,
    effectsToggle = 1u << 2,
    knobTurn = 1u << 3,
    microphoneDrag = 1u << 4
};

std::string ratioText (double ratio)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%.3f", ratio);
    return text;
}

std::string describe (unsigned operations)
{
    if (operations == 0)
        return "no operation";
    std::string text;
    const std::pair<unsigned, const char*> names[] = { { presetLoad, "preset switch" },
                                                       { effectsToggle, "delay/reverb switch" },
                                                       { microphoneDrag, "microphone drag" },
                                                       { knobTurn, "knob turn" },
                                                       { midiMicrophone, "controller on the microphone" } };
    for (const auto& [bit, name] : names)
        if ((operations & bit) != 0)
            text += (text.empty() ? "" : " + ") + std::string (name);
    return text;
}

using BlockTiming::threadCpuSeconds;
using BlockTiming::threadPageFaults;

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
        p.setWarmUpOnPrepare (std::getenv ("APP_BENCH_NO_WARMUP") == nullptr);
        p.prepareToPlay (rate, n);
        p.setMetadataValue (ApplicationMetadata::Routing, Corvane::Variant (scenario == microphoneStereo || scenario == steadyStereo ? "Stereo" : "Mono"));
        Corvane::Variant bindings;
        Corvane::JSONParser::parse (R"({ "CC" : [ { "21" : "Cab Mic X", "Min" : 0, "Max" : 1 } ] })", bindings);
        p.getMidiLearnHandler()->importBindingsFromJSON (bindings, false);
        state.ResumeTiming();

        std::atomic<int> blocksDone { 0 };
        std::atomic<unsigned> issued { 0 }; // operations the message thread started since the last block
        std::vector<double> wallTimes (static_cast<size_t> (totalBlocks), 0.0);
        std::vector<double> cpuTimes (static_cast<size_t> (totalBlocks), 0.0);
        std::vector<unsigned> operations (static_cast<size_t> (totalBlocks), 0u);
        std::vector<long> faults (static_cast<size_t> (totalBlocks), 0);
        std::vector<double> starts (static_cast<size_t> (totalBlocks), 0.0);
        const bool midiOnMicrophone = scenario == microphoneMono || scenario == microphoneStereo || scenario == everything;
        std::thread audio ([&] {
            pthread_setname_np (pthread_self(), "audio"); // for profilers: perf report --comm audio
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
                if (midiOnMicrophone)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 20 + (b * 7) % 90), 0);
                operations[static_cast<size_t> (b)] = issued.exchange (0) | (midiOnMicrophone ? midiMicrophone : 0u);
                const long faultsBefore = threadPageFaults();
                const auto start = Clock::now();
                starts[static_cast<size_t> (b)] = std::chrono::duration<double> (start.time_since_epoch()).count();
                const double startCpu = threadCpuSeconds();
                {
                    const juce::ScopedLock lock (p.getCallbackLock());
                    if (! p.isSuspended())
                        p.processBlock (buffer, midi);
                }
                cpuTimes[static_cast<size_t> (b)] = threadCpuSeconds() - startCpu;
                wallTimes[static_cast<size_t> (b)] = std::chrono::duration<double> (Clock::now() - start).count();
                faults[static_cast<size_t> (b)] = threadPageFaults() - faultsBefore;
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
                blocksDone.store (b + 1);
                deadline += std::chrono::duration_cast<Clock::duration> (period);
                std::this_thread::sleep_until (deadline);
            }
        });

        auto& bank = *p.getProgramBanks().getDefaultProgramBank();
        int lastSecond = 0;
        auto nextDrag = Clock::now();
        for (int step = 0; blocksDone.load() < totalBlocks; ++step)
        {
            const int second = blocksDone.load() / blocksPerSecond;
            if (second != lastSecond)
            {
                lastSecond = second;
                if (scenario == presetSwitch || scenario == everything)
                {
                    issued.fetch_or (presetLoad);
                    p.setCurrentProgram (second % bank.size(), true);
                }
                if (scenario == effectsSwitch)
                {
                    issued.fetch_or (effectsToggle);
                    for (int index : { int (P::DelayStatus), int (P::ReverbStatus) })
                        p.getParameters()[index]->setValueNotifyingHost (second % 2 == 1 ? 1.0f : 0.0f);
                }
            }
            if (scenario == everything && Clock::now() >= nextDrag)
            {
                // One editor frame: the pad drags the microphone (X, and Y which follows it) and a few knobs turn.
                nextDrag += std::chrono::milliseconds (16);
                const float phase = 0.05f * float (step);
                issued.fetch_or (microphoneDrag);
                p.getParameters()[P::CabMicX]->setValueNotifyingHost (0.5f + 0.45f * std::sin (phase));
                p.getParameters()[int (P::CabMicX) + 1]->setValueNotifyingHost (0.5f + 0.45f * std::cos (0.7f * phase));
                issued.fetch_or (knobTurn);
                for (int index : { int (P::InputLevel), int (P::OutputLevel), int (P::DelayMix), int (P::ReverbWetLevel),
                                   int (P::NoiseGateThreshold) })
                    p.getParameters()[index]->setValueNotifyingHost (0.5f + 0.3f * std::sin (phase + float (index)));
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (scenario == everything ? 1 : 2);
        }
        audio.join();

        if (const char* log = std::getenv ("APP_BENCH_BLOCK_LOG"))
            if (FILE* f = std::fopen (log, "a"))
            {
                for (size_t b = 0; b < static_cast<size_t> (totalBlocks); ++b)
                    std::fprintf (f, "%d %d %zu %.9f %.4f %ld\n", int (scenario), n, b, starts[b], cpuTimes[b] / period.count(), faults[b]);
                std::fclose (f);
            }
        const auto worstCpu = std::max_element (cpuTimes.begin(), cpuTimes.end()) - cpuTimes.begin();
        const auto worstWall = std::max_element (wallTimes.begin(), wallTimes.end()) - wallTimes.begin();
        // What happened in the 20 ms before the worst block ended: a kernel or a cabinet is taken over a
        // few blocks after its operation started.
        const auto window = std::max<std::ptrdiff_t> (1, static_cast<std::ptrdiff_t> (0.02 * rate / n));
        unsigned culprit = 0;
        for (auto b = std::max<std::ptrdiff_t> (0, worstCpu - window + 1); b <= worstCpu; ++b)
            culprit |= operations[static_cast<size_t> (b)];
        const double total = std::accumulate (wallTimes.begin(), wallTimes.end(), 0.0);
        state.counters["worst_ratio"] = wallTimes[static_cast<size_t> (worstWall)] / period.count();
        state.counters["mean_ratio"] = total / totalBlocks / period.count();
        state.counters["mean_cpu_ratio"] = std::accumulate (cpuTimes.begin(), cpuTimes.end(), 0.0) / totalBlocks / period.count();
        state.counters["worst_cpu_ratio"] = cpuTimes[static_cast<size_t> (worstCpu)] / period.count();
        state.counters["worst_cpu_block"] = static_cast<double> (worstCpu);
        state.counters["first_block_cpu_ratio"] = cpuTimes.front() / period.count();
        state.counters["page_faults"] = static_cast<double> (std::accumulate (faults.begin(), faults.end(), 0L));
        state.counters["worst_block_faults"] = static_cast<double> (*std::max_element (faults.begin(), faults.end()));
        const auto p999 = static_cast<size_t> (0.999 * (totalBlocks - 1));
        const auto unsortedCpu = cpuTimes;
        std::sort (cpuTimes.begin(), cpuTimes.end());
        std::sort (wallTimes.begin(), wallTimes.end());
        state.counters["p999_cpu_ratio"] = cpuTimes[p999] / period.count();
        state.counters["p999_ratio"] = wallTimes[p999] / period.count();
        // Each operation on its own: the worst and the mean block within 20 ms after it, next to those of the
        // blocks with none of it in their window, tell whether that operation lengthens blocks at all (the
        // means are robust to a busy machine's noise, the worst blocks are not).
        std::string label = "worst CPU block after: " + describe (culprit);
        for (unsigned bit : { unsigned (presetLoad), unsigned (effectsToggle), unsigned (microphoneDrag) })
        {
            double worstIn = 0.0, worstOut = 0.0, sumIn = 0.0, sumOut = 0.0;
            int countIn = 0, countOut = 0;
            for (std::ptrdiff_t b = 0; b < totalBlocks; ++b)
            {
                bool inWindow = false;
                for (auto k = std::max<std::ptrdiff_t> (0, b - window + 1); k <= b && ! inWindow; ++k)
                    inWindow = (operations[static_cast<size_t> (k)] & bit) != 0;
                const double cpu = unsortedCpu[static_cast<size_t> (b)];
                (inWindow ? worstIn : worstOut) = std::max (inWindow ? worstIn : worstOut, cpu);
                (inWindow ? sumIn : sumOut) += cpu;
                ++(inWindow ? countIn : countOut);
            }
            const double periodSeconds = period.count();
            if (countIn > 0)
                label += "; " + describe (bit) + ": worst " + ratioText (worstIn / periodSeconds) + " / mean "
                         + ratioText (sumIn / countIn / periodSeconds) + " within 20 ms after, worst "
                         + ratioText (worstOut / periodSeconds) + " / mean "
                         + ratioText (countOut > 0 ? sumOut / countOut / periodSeconds : 0.0) + " elsewhere";
        }
        state.SetLabel (label);
        state.counters["lost_midi"] = p.getLostMidiWorkCount();
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
void BM_MachineWorstBlock (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    constexpr double rate = 48000.0;
    const int totalBlocks = static_cast<int> (4.0 * rate / n);
    const auto period = std::chrono::duration<double> (n / rate);
    BlockTiming::FixedLoad load;
    for (auto _ : state)
    {
        // Repeats for about 15 % of the period, measured on this thread before the run.
        const int repeats = load.repeatsFor (0.15 * period.count());

        auto cpuTimes = BlockTiming::pacedFixedLoad (load, repeats, totalBlocks, period);
        state.counters["mean_cpu_ratio"] = std::accumulate (cpuTimes.begin(), cpuTimes.end(), 0.0) / totalBlocks / period.count();
        std::sort (cpuTimes.begin(), cpuTimes.end());
        state.counters["p999_cpu_ratio"] = cpuTimes[static_cast<size_t> (0.999 * (totalBlocks - 1))] / period.count();
        state.counters["worst_cpu_ratio"] = cpuTimes.back() / period.count();
    }
}
BENCHMARK (BM_MachineWorstBlock)->ArgName ("block")->Arg (64)->Arg (256)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK (BM_ApplicationWorstBlock)
    ->ArgNames ({ "scenario", "block" })
    ->ArgsProduct ({ { steady, steadyStereo, microphoneMono, microphoneStereo, presetSwitch, effectsSwitch, everything }, { 64, 256 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
