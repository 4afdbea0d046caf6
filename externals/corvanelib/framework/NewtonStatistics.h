#pragma once

#include <cstdint>

namespace CorvaneLib
{

/** Newton work of a model's per-sample solved stages, for its tests and benchmarks: solves counted, their
    iterations, the most one solve took and the solves that used the whole iteration budget. Plain data,
    updated on the audio thread; nothing allocates. */
struct NewtonStatistics
{
    std::int64_t samples = 0;
    std::int64_t iterations = 0;
    int maxIterations = 0;
    std::int64_t capHits = 0;

    /** Notes one solve of `steps` iterations against a budget of `budget`. */
    void add (int steps, int budget)
    {
        ++samples;
        iterations += steps;
        maxIterations = steps > maxIterations ? steps : maxIterations;
        capHits += steps >= budget ? 1 : 0;
    }

    double mean() const { return samples > 0 ? double (iterations) / double (samples) : 0.0; }
};

} // namespace CorvaneLib
