#pragma once

// Clocks and a fixed load for the benchmarks that time audio blocks one by one.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <numeric>
#include <thread>
#include <vector>

namespace BlockTiming
{
/** Page faults (minor and major) the calling thread has taken so far. */
inline long threadPageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

/** CPU time of the calling thread alone, in seconds: time the machine gave to others is left out. */
inline double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + 1e-9 * double (t.tv_nsec);
}

/** A fixed amount of arithmetic over 256 KB (read every time, as a chain's state is): the same work every
    block, so any spread of its times is the machine's. */
class FixedLoad
{
public:
    FixedLoad() : memory (32 * 1024, 1.0) {}

    void run (int repeats)
    {
        double sum = 0.0;
        for (int r = 0; r < repeats; ++r)
            for (size_t i = 0; i < memory.size(); i += 8)
                sum += memory[i] * 1.000001;
        benchmark::DoNotOptimize (sum);
    }

    /** Repeats that take about the given CPU time on this thread. */
    int repeatsFor (double seconds)
    {
        const double start = threadCpuSeconds();
        run (200);
        const double perRepeat = (threadCpuSeconds() - start) / 200.0;
        return std::max (1, static_cast<int> (seconds / std::max (perRepeat, 1e-9)));
    }

private:
    std::vector<double> memory;
};

/** Runs the fixed load for the given repeats once a block, at the real-time pace, on a thread of its own;
    returns each block's CPU time. */
inline std::vector<double> pacedFixedLoad (FixedLoad& load, int repeats, int blocks, std::chrono::duration<double> period)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> times (static_cast<size_t> (blocks), 0.0);
    std::thread audio ([&] {
        auto deadline = Clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            const double startCpu = threadCpuSeconds();
            load.run (repeats);
            times[static_cast<size_t> (b)] = threadCpuSeconds() - startCpu;
            deadline += std::chrono::duration_cast<Clock::duration> (period);
            std::this_thread::sleep_until (deadline);
        }
    });
    audio.join();
    return times;
}

/** Worst, 99.9th percentile and mean of a list of block times, each over the period. */
struct Summary
{
    double worst = 0, p999 = 0, mean = 0;
    std::ptrdiff_t worstBlock = 0;

    static Summary of (const std::vector<double>& times, double period)
    {
        Summary s;
        if (times.empty())
            return s;
        s.worstBlock = std::max_element (times.begin(), times.end()) - times.begin();
        s.worst = times[static_cast<size_t> (s.worstBlock)] / period;
        s.mean = std::accumulate (times.begin(), times.end(), 0.0) / double (times.size()) / period;
        auto sorted = times;
        std::sort (sorted.begin(), sorted.end());
        s.p999 = sorted[static_cast<size_t> (0.999 * double (sorted.size() - 1))] / period;
        return s;
    }
};

/** For each block index the smallest value over repeated runs of the same scenario: what every run
    paid at that block, with the machine's one-off delays (another guest, a host interrupt) left out. */
template <typename T>
std::vector<T> perBlockMinimum (const std::vector<std::vector<T>>& runs)
{
    if (runs.empty())
        return {};
    std::vector<T> minimum = runs.front();
    for (const auto& run : runs)
        for (size_t b = 0; b < minimum.size() && b < run.size(); ++b)
            minimum[b] = std::min (minimum[b], run[b]);
    return minimum;
}
} // namespace BlockTiming
