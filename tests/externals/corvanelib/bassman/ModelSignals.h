#pragma once

// Signals and spectral measures for the model tests: sines, DFT projections over whole cycles,
// harmonic levels and total harmonic distortion.

#include <bassman/Bassman.h>

#include <cmath>
#include <complex>
#include <vector>

namespace BassmanTesting
{
constexpr double pi = 3.141592653589793;
constexpr double rate = 176400.0;

inline std::vector<double> sine (double amplitude, double hz, int count, double fs = rate)
{
    std::vector<double> x (static_cast<size_t> (count));
    for (int n = 0; n < count; ++n)
        x[static_cast<size_t> (n)] = amplitude * std::sin (2 * pi * hz * n / fs);
    return x;
}

/** Amplitude of the component at hz over samples [start, end) (a whole number of cycles). */
inline double amplitudeAt (const std::vector<double>& y, double hz, size_t start, size_t end, double fs = rate)
{
    std::complex<double> sum = 0;
    for (size_t n = start; n < end; ++n)
        sum += y[n] * std::polar (1.0, -2 * pi * hz * double (n) / fs);
    return 2.0 * std::abs (sum) / double (end - start);
}

inline double dB (double ratio) { return 20 * std::log10 (ratio); }

/** Runs a block through the model in pieces of 256 samples (as a host would). */
inline std::vector<double> run (CorvaneLib::Bassman& model, std::vector<double> x)
{
    for (size_t i = 0; i < x.size(); i += 256)
        model.processMono (x.data() + i, x.data() + i, static_cast<int> (std::min<size_t> (256, x.size() - i)));
    return x;
}

struct Harmonics
{
    double level[9] = {}; // level[k]: amplitude of harmonic k (1 = fundamental)
    double thd() const
    {
        double sum = 0;
        for (int k = 2; k <= 8; ++k)
            sum += level[k] * level[k];
        return std::sqrt (sum) / level[1];
    }
};

/** Drives the model with a sine at hz for `seconds` and measures the harmonics over the last half. */
inline Harmonics harmonicsOf (CorvaneLib::Bassman& model, double amplitude, double hz = 441.0, double seconds = 0.4)
{
    const int count = static_cast<int> (seconds * rate);
    const auto y = run (model, sine (amplitude, hz, count));
    const size_t period = static_cast<size_t> (rate / hz + 0.5);
    const size_t end = y.size() - y.size() % period;
    const size_t start = end - ((end / 2) / period) * period;
    Harmonics h;
    for (int k = 1; k <= 8; ++k)
        h.level[k] = amplitudeAt (y, k * hz, start, end);
    return h;
}
} // namespace BassmanTesting
