#pragma once

#include <support/GuitarSignal.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace Corvane::Testing
{

/** Mean and worst wall time of a circuit model's blocks. */
struct BlockTiming
{
    double meanNanosecondsPerSample = 0;
    double worstBlockNanoseconds = 0;
};

/** Times a circuit model's blocks over `input` (wrapping around) while `keepRunning()` says so;
    `beforeBlock (blockIndex)` runs inside each block's timing, before the block (knob moves, preset
    changes), so the block's cost includes what those changes set off. */
template <typename Model, typename Loop, typename Change>
BlockTiming timeBlocks (Model& model, const std::vector<double>& input, int blockSize, Loop&& keepRunning,
                        Change&& beforeBlock)
{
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
        const auto start = std::chrono::steady_clock::now();
        beforeBlock (blocks);
        model.processMono (block.data(), block.data(), blockSize);
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        worst = std::max (worst, ns);
        total += ns;
        ++blocks;
    }
    return {total / double (std::max (1L, blocks) * blockSize), worst};
}

/** Block times while a preset change moves every given knob row before each block (alternating between
    two settings), on guitar notes: what a player hears cost when switching presets. */
template <typename Model, typename Loop>
BlockTiming timePresetSwitches (Model& model, double sampleRate, const std::vector<int>& rows, int blockSize,
                                Loop&& keepRunning)
{
    return timeBlocks (model, guitarSignal (sampleRate, 1.0), blockSize, keepRunning, [&] (long block) {
        const float value = block % 2 == 0 ? 0.3f : 0.7f;
        for (int row : rows)
            model.setParameterValue (row, value);
    });
}

} // namespace Corvane::Testing
