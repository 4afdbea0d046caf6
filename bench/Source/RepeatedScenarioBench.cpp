// The chain's worst block measured the way a shared virtual machine can show it. A lone worst block on
// such a machine is set by the machine (a fixed load alone reads from a quarter to twice a 64-sample
// period now and then), so one deterministic scenario runs 7 times and each block index keeps the
// smallest of its 7 times: what every run paid at that block. A real spike (work the chain does at an
// operation) is in every run and stays; the machine's one-off delays are not and go.
//
// The scenario, the same every run and tied to block indices: a bound controller moves the microphone in
// every block; every quarter second the next preset, walking every preset of the three factory banks in
// order (the bank switched where one ends); the delay and the reverb switched on and off every quarter
// second (an eighth of a second after the preset); and the amplifier model switched every half second (a
// sixteenth of a second after the preset); with the routing locked to mono or stereo, at 48 kHz in blocks
// of 64 and 256. An audio thread runs the blocks at the real-time pace; at a block that carries an
// operation it waits (outside the timed part) until the message thread has started it, so every run sees
// its operations at the same blocks.
//
// Counters, as fractions of the block's period, in the audio thread's CPU time (CLOCK_THREAD_CPUTIME_ID):
// "worst_min_ratio", "p999_min_ratio" and "mean_min_ratio" of the per-block minima ("worst_min_block" where
// the worst one is, the label says what happened in the 20 ms before it); "worst_min_wall_ratio" the same
// worst in wall-clock time. Page faults the audio thread took inside its blocks (getrusage RUSAGE_THREAD,
// read outside the timed part): "faults_per_block_min_worst" the most in one block index over the per-block
// minima (a fault every run takes there: memory first touched on the audio thread) and
// "faults_per_block_min_worst_block" where it is, "faults_worst_block"
// the most in one block of any run, "faults_total_min" the fewest of any run in all. REPEATED_BENCH_TOP=1
// lists the 25 largest per-block minima with their faults and presets on stderr (of the first passes too). Heap operations on the
// audio thread inside its blocks (the tests' allocation counter, read outside the timed part):
// "audio_allocations_max" the most of any run in all, which must be 0. The label also names the preset
// the worst block switched to. The goal is a worst per-block minimum at or below 0.25 of the period. BM_RepeatedFixedLoad is the machine's floor
// measured the same way: a fixed amount of arithmetic (about 15 % of the period) every block.
//
// The seven runs share one process, so from the second run on they reuse memory the first one touched. Beside
// them each row runs the scenario's first pass in 7 freshly started processes (this executable started again
// with REPEATED_BENCH_FIRST_PASS set, running that one pass and writing its blocks to a file), as a player's
// first session after starting the application meets it: every preset, model and cabinet loads for the first
// time. Its counters carry the prefix "first_": "first_worst_min_ratio" (with "first_worst_min_block" and the
// preset of its step in the label), "first_faults_per_block_min_worst", "first_faults_worst_block",
// "first_faults_total_min" and "first_audio_allocations_max", measured as above over the fresh processes
// ("first_pass_restarts": fresh processes that did not finish and were started again).
// REPEATED_BENCH_PRESETS=N walks only the first N factory presets (a quicker look, in every process).

#include "BlockTiming.h"
#include "QRVVelmoraQJAudioApplication.h"
#include "TemporaryHome.h"
#include "application/PluginInitializer.h"

#include <support/AllocationCounter.h>

#include <corvane_core/json/JSONParser.h>

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using P = ApplicationParameters;
using Clock = std::chrono::steady_clock;
using BlockTiming::threadCpuSeconds;
using BlockTiming::threadPageFaults;

constexpr double rate = 48000.0;
constexpr double stepSeconds = 0.25; // a preset switch each step
constexpr double fixedLoadSeconds = 6.0;
constexpr int runsPerScenario = 7;

enum Operation : unsigned
{
    presetLoad = 1u << 0,
    effectsToggle = 1u << 1,
    modelSwitch = 1u << 2
};

/** The operations block b carries (besides the controller every block carries). */
unsigned operationsAt (int b, int blocksPerStep)
{
    if (b == 0)
        return 0;
    unsigned ops = 0;
    if (b % blocksPerStep == 0)
        ops |= presetLoad;
    if (b % blocksPerStep == blocksPerStep / 2)
        ops |= effectsToggle;
    if (b % (2 * blocksPerStep) == blocksPerStep / 4)
        ops |= modelSwitch;
    return ops;
}

/** A preset of a factory bank: the bank's index in the list of banks and the preset's in the bank. */
struct FactoryPreset
{
    int bank, program;
    std::string name;
};

/** Every preset of the factory banks, bank by bank, in order. */
std::vector<FactoryPreset> factoryPresets (Corvane::ProgramBankAggregator& banks)
{
    std::vector<FactoryPreset> presets;
    for (int b = 0; b < banks.size(); ++b)
        if (PluginInitializer::getFactoryText (banks[b].getName() + ".bank") != nullptr)
            for (int i = 0; i < banks[b].size(); ++i)
                presets.push_back ({ b, i, (banks[b].getName() + ": " + banks[b][i].getName()).toStdString() });
    return presets;
}

std::string describe (unsigned operations)
{
    std::string text;
    const std::pair<unsigned, const char*> names[] = { { presetLoad, "preset switch" },
                                                       { effectsToggle, "delay/reverb switch" },
                                                       { modelSwitch, "model switch" } };
    for (const auto& [bit, name] : names)
        if ((operations & bit) != 0)
            text += (text.empty() ? "" : " + ") + std::string (name);
    return text.empty() ? "controller only" : text;
}

struct Run
{
    std::vector<double> cpu, wall;
    std::vector<long> faults;
    std::size_t allocations = 0;
    std::vector<std::string> presetNames; // the preset step s switches to, from step 1
};

int blocksPerStep (int n)
{
    return static_cast<int> (stepSeconds * rate / n);
}

Run runScenario (bool stereo, int n)
{
    const int stepBlocks = blocksPerStep (n);
    const auto period = std::chrono::duration<double> (n / rate);

    auto processor = std::make_unique<QRVVelmoraQJAudioApplication>();
    auto& p = *processor;
    p.setPlayConfigDetails (2, 2, rate, n);
    p.prepareToPlay (rate, n);
    p.setSessionMetadataValue (ApplicationMetadata::Session::RoutingLocked, Corvane::Variant (stereo ? "Stereo" : "Mono"));
    Corvane::Variant bindings;
    Corvane::JSONParser::parse (R"({ "CC" : [ { "21" : "Cab Mic X", "Min" : 0, "Max" : 1 } ] })", bindings);
    p.getMidiLearnHandler()->importBindingsFromJSON (bindings, false);
    auto presets = factoryPresets (p.getProgramBanks());
    if (const char* limit = std::getenv ("REPEATED_BENCH_PRESETS"))
        presets.resize (std::min (presets.size(), static_cast<size_t> (std::max (1, std::atoi (limit)))));
    const int totalBlocks = (static_cast<int> (presets.size()) + 1) * stepBlocks; // each preset, then one step

    Run run;
    for (const auto& preset : presets)
        run.presetNames.push_back (preset.name);
    run.cpu.assign (static_cast<size_t> (totalBlocks), 0.0);
    run.wall.assign (static_cast<size_t> (totalBlocks), 0.0);
    run.faults.assign (static_cast<size_t> (totalBlocks), 0);
    std::atomic<int> requested { -1 }, started { -1 };
    std::atomic<bool> finished { false };
    std::thread audio ([&] {
        pthread_setname_np (pthread_self(), "audio");
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        midi.ensureSize (64);
        Corvane::Testing::AllocationCounter allocations;
        auto deadline = Clock::now();
        for (int b = 0; b < totalBlocks; ++b)
        {
            if (operationsAt (b, stepBlocks) != 0)
            {
                requested.store (b);
                while (started.load() < b)
                    std::this_thread::sleep_for (std::chrono::microseconds (50));
                deadline = std::max (deadline, Clock::now());
            }
            for (int i = 0; i < n; ++i)
            {
                const float x = 0.2f * std::sin (0.031f * float (b * n + i));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, 0.5f * x);
            }
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 20 + (b * 7) % 90), 0);
            const long faultsBefore = threadPageFaults();
            const std::size_t heapBefore = allocations.heapOperations();
            const auto start = Clock::now();
            const double startCpu = threadCpuSeconds();
            {
                const juce::ScopedLock lock (p.getCallbackLock());
                if (! p.isSuspended())
                    p.processBlock (buffer, midi);
            }
            run.cpu[static_cast<size_t> (b)] = threadCpuSeconds() - startCpu;
            run.wall[static_cast<size_t> (b)] = std::chrono::duration<double> (Clock::now() - start).count();
            run.faults[static_cast<size_t> (b)] = threadPageFaults() - faultsBefore;
            run.allocations += allocations.heapOperations() - heapBefore;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            deadline += std::chrono::duration_cast<Clock::duration> (period);
            std::this_thread::sleep_until (deadline);
        }
        finished.store (true);
    });

    while (! finished.load())
    {
        const int b = requested.load();
        if (b > started.load())
        {
            const unsigned ops = operationsAt (b, stepBlocks);
            const int step = b / stepBlocks;
            if ((ops & presetLoad) != 0 && step <= static_cast<int> (presets.size()))
            {
                const auto& preset = presets[static_cast<size_t> (step - 1)];
                if (p.getProgramBanks().getDefaultProgramBankIndex() != preset.bank)
                    p.setCurrentBank (preset.bank, false);
                p.setCurrentProgram (preset.program, true);
            }
            if ((ops & effectsToggle) != 0)
                for (int index : { int (P::DelayStatus), int (P::ReverbStatus) })
                    p.getParameters()[index]->setValueNotifyingHost (step % 2 == 0 ? 1.0f : 0.0f);
            if ((ops & modelSwitch) != 0)
                p.getParameters()[P::AmpModel]->setValueNotifyingHost ((float ((b / (2 * stepBlocks) + 1) % 6) + 0.5f) / 6.0f);
            started.store (b);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    audio.join();
    processor.reset();
    return run;
}

/** The scenario in a running JUCE, as the benchmarks' processes have it. */
template <typename Body>
void withJuce (Body&& body)
{
    // The scenario needs no display. With DISPLAY unset JUCE connects to :0, which may be another run's X
    // server that goes away meanwhile, and libX11 then ends the process: it gets one that does not exist.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", ":4095", 1);
    useTemporaryHome();
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    body();
}

// A first pass in a fresh process: this executable started again with the variable below set to
// "<stereo 0|1> <block> <file>" runs only the benchmark that runs one pass and writes its blocks to the file,
// one line each ("cpu wall faults"), then a line with the allocations and one per preset name.
constexpr const char* firstPassVariable = "REPEATED_BENCH_FIRST_PASS";
constexpr const char* firstPassBenchmark = "FirstPassInThisProcess";

void writeRun (const Run& run, const std::string& path)
{
    std::ofstream out (path);
    out.precision (17);
    out << run.cpu.size() << '\n';
    for (size_t b = 0; b < run.cpu.size(); ++b)
        out << run.cpu[b] << ' ' << run.wall[b] << ' ' << run.faults[b] << '\n';
    out << run.allocations << '\n' << run.presetNames.size() << '\n';
    for (const auto& name : run.presetNames)
        out << name << '\n';
}

bool readRun (const std::string& path, Run& run)
{
    std::ifstream in (path);
    size_t blocks = 0, names = 0;
    if (! (in >> blocks))
        return false;
    run.cpu.assign (blocks, 0.0);
    run.wall.assign (blocks, 0.0);
    run.faults.assign (blocks, 0);
    for (size_t b = 0; b < blocks; ++b)
        in >> run.cpu[b] >> run.wall[b] >> run.faults[b];
    in >> run.allocations >> names;
    in.ignore();
    run.presetNames.resize (names);
    for (auto& name : run.presetNames)
        std::getline (in, name);
    return static_cast<bool> (in);
}

void BM_FirstPassInThisProcess (benchmark::State& state)
{
    int stereo = 0, n = 0;
    char path[4096] = {};
    if (std::sscanf (std::getenv (firstPassVariable), "%d %d %4095s", &stereo, &n, path) != 3)
    {
        state.SkipWithError ("malformed first-pass request");
        return;
    }
    for (auto _ : state)
        withJuce ([&] { writeRun (runScenario (stereo != 0, n), path); });
}

// Registered only in a process started for a first pass.
const bool firstPassRegistered = [] {
    if (std::getenv (firstPassVariable) != nullptr)
        benchmark::RegisterBenchmark (firstPassBenchmark, BM_FirstPassInThisProcess)->Iterations (1);
    return true;
}();

/** Starts this executable afresh for the scenario's first pass; false when the process did not finish
    (what stopped it is said on stderr). */
bool tryFirstPassInFreshProcess (bool stereo, int n, Run& run)
{
    char path[] = "/tmp/ardmoor-first-pass-XXXXXX";
    const int fd = mkstemp (path);
    if (fd < 0)
        throw std::runtime_error ("cannot make the first pass's file");
    close (fd);
    const std::string request = std::to_string (stereo ? 1 : 0) + " " + std::to_string (n) + " " + path;
    const std::string filter = std::string ("--benchmark_filter=^") + firstPassBenchmark + "/";

    std::vector<std::string> environment { std::string (firstPassVariable) + "=" + request };
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string (*e).rfind (std::string (firstPassVariable) + "=", 0) != 0)
            environment.emplace_back (*e);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    std::string self = "/proc/self/exe";
    std::vector<char*> argv { self.data(), const_cast<char*> (filter.c_str()), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn (&child, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    int status = 0;
    const bool ok = spawned == 0 && waitpid (child, &status, 0) == child && WIFEXITED (status)
                    && WEXITSTATUS (status) == 0 && readRun (path, run);
    unlink (path);
    if (! ok)
        std::fprintf (stderr, "first pass in a fresh process: %s %d\n",
                      spawned != 0 ? "not started" : WIFSIGNALED (status) ? "stopped by signal" : "exit status",
                      spawned != 0 ? spawned : WIFSIGNALED (status) ? WTERMSIG (status) : WEXITSTATUS (status));
    return ok;
}

/** The scenario's first pass in a fresh process. A process that does not finish (on a shared machine
    something else may stop it) is started again, at most twice; the counter says how often. */
Run firstPassInFreshProcess (bool stereo, int n, int& restarts)
{
    Run run;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (tryFirstPassInFreshProcess (stereo, n, run))
            return run;
        ++restarts;
    }
    throw std::runtime_error ("the first pass in a fresh process failed three times");
}

/** Per-block minima of the runs' times and faults, written as counters with the given prefix; returns
    the worst per-block minimum's block. */
std::ptrdiff_t summarise (benchmark::State& state, const std::string& prefix, const std::vector<Run>& runs, double period)
{
    std::vector<std::vector<double>> cpu, wall;
    std::vector<std::vector<long>> faults;
    std::size_t allocationsMax = 0;
    for (const auto& run : runs)
    {
        cpu.push_back (run.cpu);
        wall.push_back (run.wall);
        faults.push_back (run.faults);
        allocationsMax = std::max (allocationsMax, run.allocations);
    }
    const auto cpuSummary = BlockTiming::Summary::of (BlockTiming::perBlockMinimum (cpu), period);
    const auto wallSummary = BlockTiming::Summary::of (BlockTiming::perBlockMinimum (wall), period);
    state.counters[prefix + "worst_min_ratio"] = cpuSummary.worst;
    state.counters[prefix + "p999_min_ratio"] = cpuSummary.p999;
    state.counters[prefix + "mean_min_ratio"] = cpuSummary.mean;
    state.counters[prefix + "worst_min_block"] = static_cast<double> (cpuSummary.worstBlock);
    state.counters[prefix + "worst_min_wall_ratio"] = wallSummary.worst;

    const auto minimumFaults = BlockTiming::perBlockMinimum (faults);
    long worstAny = 0, totalMin = -1;
    for (const auto& run : faults)
    {
        worstAny = std::max (worstAny, *std::max_element (run.begin(), run.end()));
        const long total = std::accumulate (run.begin(), run.end(), 0L);
        totalMin = totalMin < 0 ? total : std::min (totalMin, total);
    }
    const auto worstFaults = std::max_element (minimumFaults.begin(), minimumFaults.end());
    state.counters[prefix + "faults_per_block_min_worst"] = static_cast<double> (*worstFaults);
    state.counters[prefix + "faults_per_block_min_worst_block"] = static_cast<double> (worstFaults - minimumFaults.begin());
    state.counters[prefix + "faults_worst_block"] = static_cast<double> (worstAny);
    state.counters[prefix + "faults_total_min"] = static_cast<double> (totalMin);
    state.counters[prefix + "audio_allocations_max"] = static_cast<double> (allocationsMax);
    return cpuSummary.worstBlock;
}

void BM_RepeatedScenarioWorstBlock (benchmark::State& state)
{
    const bool stereo = state.range (0) != 0;
    const int n = static_cast<int> (state.range (1));
    const double period = n / rate;
    const int stepBlocks = blocksPerStep (n);

    for (auto _ : state)
    {
        std::vector<Run> firstPasses, runs;
        int restarts = 0;
        for (int r = 0; r < runsPerScenario; ++r)
            firstPasses.push_back (firstPassInFreshProcess (stereo, n, restarts));
        state.counters["first_pass_restarts"] = restarts;
        withJuce ([&] {
            for (int r = 0; r < runsPerScenario; ++r)
                runs.push_back (runScenario (stereo, n));
        });
        const auto& presetNames = runs.front().presetNames;
        const auto stepOf = [&] (std::ptrdiff_t block) {
            const auto step = static_cast<size_t> (block / stepBlocks);
            return step >= 1 && step <= presetNames.size() ? presetNames[step - 1] : std::string ("-");
        };
        const auto worstBlock = summarise (state, "", runs, period);
        const auto firstWorstBlock = summarise (state, "first_", firstPasses, period);
        state.counters["presets"] = static_cast<double> (presetNames.size());

        if (std::getenv ("REPEATED_BENCH_TOP") != nullptr)
        {
            for (const auto* which : { &runs, &firstPasses })
            {
                std::vector<std::vector<double>> cpu;
                std::vector<std::vector<long>> faults;
                for (const auto& run : *which)
                {
                    cpu.push_back (run.cpu);
                    faults.push_back (run.faults);
                }
                const auto mins = BlockTiming::perBlockMinimum (cpu);
                const auto minFaults = BlockTiming::perBlockMinimum (faults);
                std::vector<size_t> order (mins.size());
                std::iota (order.begin(), order.end(), size_t (0));
                std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return mins[a] > mins[b]; });
                for (size_t k = 0; k < 25 && k < order.size(); ++k)
                {
                    const size_t b = order[k];
                    std::fprintf (stderr, "%s%s %d: block %zu (step block %zu) %.3f, %ld faults, %s\n",
                                  which == &firstPasses ? "first pass, " : "", stereo ? "stereo" : "mono", n, b,
                                  b % size_t (stepBlocks), mins[b] / period, minFaults[b],
                                  stepOf (static_cast<std::ptrdiff_t> (b)).c_str());
                }
            }
        }
        // What the worst block's 20 ms carried.
        const auto window = std::max (1, static_cast<int> (0.02 * rate / n));
        unsigned culprit = 0;
        for (auto b = std::max<std::ptrdiff_t> (0, worstBlock - window + 1); b <= worstBlock; ++b)
            culprit |= operationsAt (static_cast<int> (b), stepBlocks);
        state.SetLabel (std::string (stereo ? "stereo" : "mono") + ", worst per-block minimum after: " + describe (culprit)
                        + " (in the step of " + stepOf (worstBlock) + "); first pass's in the step of "
                        + stepOf (firstWorstBlock));
    }
}

void BM_RepeatedFixedLoad (benchmark::State& state)
{
    const int n = static_cast<int> (state.range (0));
    const int totalBlocks = static_cast<int> (fixedLoadSeconds * rate / n);
    const auto period = std::chrono::duration<double> (n / rate);
    BlockTiming::FixedLoad load;
    for (auto _ : state)
    {
        const int repeats = load.repeatsFor (0.15 * period.count());
        std::vector<std::vector<double>> cpu;
        for (int r = 0; r < runsPerScenario; ++r)
            cpu.push_back (BlockTiming::pacedFixedLoad (load, repeats, totalBlocks, period));
        const auto minimum = BlockTiming::Summary::of (BlockTiming::perBlockMinimum (cpu), period.count());
        const auto single = BlockTiming::Summary::of (cpu.front(), period.count());
        state.counters["worst_min_ratio"] = minimum.worst;
        state.counters["p999_min_ratio"] = minimum.p999;
        state.counters["mean_min_ratio"] = minimum.mean;
        state.counters["worst_single_run_ratio"] = single.worst;
    }
}
} // namespace

BENCHMARK (BM_RepeatedFixedLoad)->ArgName ("block")->Arg (64)->Arg (256)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK (BM_RepeatedScenarioWorstBlock)
    ->ArgNames ({ "stereo", "block" })
    ->ArgsProduct ({ { 0, 1 }, { 64, 256 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
