#pragma once

#include <algorithm>
#include <chrono>

namespace Corvane::Testing
{

/** Seconds the function takes, the best of `tries` runs: tests that compare crafted with ordinary input in the
    same run give a busy machine more than one try. */
template <typename Function>
double bestSeconds (int tries, Function&& function)
{
    double best = 1e9;
    for (int i = 0; i < tries; ++i)
    {
        const auto started = std::chrono::steady_clock::now();
        function();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    }
    return best;
}

} // namespace Corvane::Testing
