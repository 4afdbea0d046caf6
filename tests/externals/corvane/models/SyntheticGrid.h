#pragma once

#include <models/RadialIR4DCabinetProcessor.h>

#include <cmath>
#include <memory>
#include <vector>

/** A 7 x 2 x 3 x 3 grid of 2048-sample responses at 44.1 kHz: entry e is a decaying tone whose first
    sample is e + 1, so a blend's first sample tells the weights apart. */
struct SyntheticGrid
{
    /** smoothOnset: no marker spike, the tone fades in over 32 samples (band-limited enough to resample). */
    explicit SyntheticGrid (bool distanceDelay = true, bool smoothOnset = false)
        : grid (7, 2, 3, 3, 2048, 44100.0f)
    {
        grid.distanceDelay = distanceDelay;
        grid.zMin = 0.0f;
        grid.zMax = 0.04f;
        for (int e = 0; e < grid.getTableSize(); ++e)
        {
            std::vector<float> ir (2048);
            for (int i = 0; i < 2048; ++i)
                ir[size_t (i)] = std::exp (-0.004f * float (i)) * std::cos (0.05f * float (i) * float (1 + e % 5));
            if (smoothOnset)
                for (int i = 0; i < 32; ++i)
                    ir[size_t (i)] *= float (std::pow (std::sin (3.14159265358979 * i / 64.0), 2.0));
            else
                ir[0] = float (e + 1);
            samples.push_back (std::move (ir));
        }
        for (int e = 0; e < grid.getTableSize(); ++e)
            grid.table[e] = samples[size_t (e)].data();
    }
    Corvane::RadialIR4DCabinetProcessor::IRHandler grid;
    std::vector<std::vector<float>> samples;
};
