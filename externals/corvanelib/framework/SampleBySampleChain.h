#pragma once

namespace CorvaneLib
{

/** Runs a short chain of stage runners (each with double operator() (double) and finish()) over a stretch
    in place, sample by sample through the chain, then finishes each.

    A stage whose next sample waits on its present one leaves the processor idle between its samples;
    a small stage run in the same loop fills that time, as their recursions do not wait on each other.
    Long chains gain nothing: the waiting work of one sample then fills the processor's queues. The
    arithmetic of each stage is its own, so the samples are the same as stage after stage. */
template <typename... Runners>
void runSampleBySample (double* x, int count, Runners&... runners)
{
    for (int j = 0; j < count; ++j)
    {
        double v = x[j];
        ((v = runners (v)), ...);
        x[j] = v;
    }
    (runners.finish(), ...);
}

} // namespace CorvaneLib
