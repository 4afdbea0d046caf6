/*
 * Prints timing and level figures for the full amplifier model and asserts nothing, so its results
 * have to be read from the output. It times construction, shows the settled input-stage nodes,
 * runs one second of silence and then one second of sine at four levels, all through one model and
 * one buffer processed in place.
 */
#include <bassman/Bassman.h>
#include <support/ScopedFlushDenormals.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <vector>
using namespace CorvaneLib;
TEST (Probe, Probe)
{
    // Must outlive the timed calls, since denormal arithmetic can be much slower and would distort
    // the figures.
    Corvane::Testing::ScopedFlushDenormals ftz;
    auto t0 = std::chrono::steady_clock::now();
    Bassman m (176400.0f);
    auto t1 = std::chrono::steady_clock::now();
    printf ("construct %.1f ms, passes %ld, follower Z %.4f, scale %.7f, input Z %.4f\n",
            std::chrono::duration<double, std::milli> (t1 - t0).count(), m.getWarmUpPasses(),
            m.getDriverStage().getOutputImpedance(), m.getDriverStage().getOutputScale(), m.getInputStage().getOutputImpedance());
    auto n = m.getInputStage().getResetNodes();
    printf ("nodes %f %f %f %f %f %f\n", n.vg1, n.vp1, n.vk, n.vo1, n.vp2, n.vo2);
    std::vector<double> buf (176400);
    m.processMono (buf.data(), buf.data(), (int) buf.size());
    double mx = 0; for (double v : buf) mx = std::max (mx, std::abs (v));
    printf ("silence max %g\n", mx);
    for (double amp : {0.01, 0.1, 1.0, 10.0})
    {
        // Clears what the previous level left in the circuit, so the levels do not influence each
        // other.
        m.onMemoryReset();
        // Refilled on each turn because processing overwrites the buffer with output.
        for (size_t i = 0; i < buf.size(); ++i) buf[i] = amp * std::sin (2 * M_PI * 220 * i / 176400.0);
        t0 = std::chrono::steady_clock::now();
        m.processMono (buf.data(), buf.data(), (int) buf.size());
        t1 = std::chrono::steady_clock::now();
        // Only the second half second counts, which leaves the onset transient out of the peak.
        mx = 0; for (size_t i = buf.size() / 2; i < buf.size(); ++i) mx = std::max (mx, std::abs (buf[i]));
        printf ("amp %g -> peak %g  (%.1f ns/sample)\n", amp, mx, std::chrono::duration<double, std::nano> (t1 - t0).count() / buf.size());
    }
}
