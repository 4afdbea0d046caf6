#pragma once

// Shared set-up of the model tests and benchmarks: the model, sine runs and harmonic analysis by
// projection.

#include <superreverb/SuperReverb.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace SuperReverbTesting
{

inline std::unique_ptr<CorvaneLib::SuperReverb> makeModel (float rate)
{
    return std::make_unique<CorvaneLib::SuperReverb> (rate);
}

/** Runs a sine of the given peak (volts at the first grid) and returns the last `keep` output samples. */
inline std::vector<double> runSine (CorvaneLib::SuperReverb& model, double hz, double peak, double rate, int settle,
                                    int keep)
{
    std::vector<double> buffer (static_cast<size_t> (settle + keep));
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = peak * std::sin (6.283185307179586 * hz * double (i) / rate);
    for (size_t start = 0; start < buffer.size(); start += 256)
    {
        const int n = static_cast<int> (std::min<size_t> (256, buffer.size() - start));
        model.processMono (buffer.data() + start, buffer.data() + start, n);
    }
    return std::vector<double> (buffer.end() - keep, buffer.end());
}

/** Amplitude of harmonic k of hz in x (x spans whole periods of hz for an exact projection). */
inline double harmonic (const std::vector<double>& x, double hz, int k, double rate)
{
    std::complex<double> sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        sum += x[i] * std::exp (std::complex<double> (0.0, -6.283185307179586 * hz * k * double (i) / rate));
    return 2.0 * std::abs (sum) / double (x.size());
}

/** Total harmonic distortion (harmonics 2..10 over the fundamental). */
inline double thd (const std::vector<double>& x, double hz, double rate)
{
    double power = 0.0;
    for (int k = 2; k <= 10; ++k)
        power += std::pow (harmonic (x, hz, k, rate), 2.0);
    return std::sqrt (power) / harmonic (x, hz, 1, rate);
}

inline double mean (const std::vector<double>& x)
{
    double s = 0.0;
    for (double v : x)
        s += v;
    return s / double (x.size());
}

inline double peakOf (const std::vector<double>& x)
{
    double p = 0.0;
    for (double v : x)
        p = std::max (p, std::abs (v));
    return p;
}

} // namespace SuperReverbTesting
