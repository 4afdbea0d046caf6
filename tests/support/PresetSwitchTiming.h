#pragma once

#include <support/GuitarSignal.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace Corvane::Testing
{

/** Mean and worst wall time of a circuit model's blocks while a preset change moves every given knob row
    before each block (alternating between two settings), on guitar notes: what a player hears cost when
    switching presets. */
struct PresetSwitchTiming
{
    double meanNanosecondsPerSample = 0;
    double worstBlockNanoseconds = 0;
};

template <typename Model, typename Loop>
PresetSwitchTiming timePresetSwitches (Model& model, double sampleRate, const std::vector<int>& rows,
                                       int blockSize, Loop&& keepRunning)
{
    const auto input = guitarSignal (sampleRate, 1.0);
    std::vector<double> block (static_cast<size_t> (blockSize));
    size_t position = 0;
    long blocks = 0;
    double total = 0, worst = 0;
    while (keepRunning())
    {
        if (position + size_t (blockSize) > input.size())
            position = 0;
        std::copy_n (input.begin() + long (position), blockSize, block.begin());
        position += size_t (blockSize);
        const float value = blocks % 2 == 0 ? 0.3f : 0.7f;
        const auto start = std::chrono::steady_clock::now();
        for (int row : rows)
            model.setParameterValue (row, value);
        model.processMono (block.data(), block.data(), blockSize);
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        worst = std::max (worst, ns);
        total += ns;
        ++blocks;
    }
    return {total / double (std::max (1L, blocks) * blockSize), worst};
}

} // namespace Corvane::Testing
