#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvane::Testing
{

/** A few plucked guitar notes (low E, A, D and G strings, 0.1 s apart): decaying harmonic series with a
    sharp attack, scaled to the given peak in volts. What tests and benchmarks of the circuit models feed
    them as "guitar-like input". */
inline std::vector<double> guitarSignal (double sampleRate, double peak, double seconds = 0.5)
{
    std::vector<double> signal (static_cast<size_t> (sampleRate * seconds), 0.0);
    const double notes[] = {82.41, 110.0, 146.83, 196.0};
    for (size_t n = 0; n < signal.size(); ++n)
    {
        double v = 0;
        for (int k = 0; k < 4; ++k)
        {
            const double start = k * 0.1 * sampleRate;
            if (static_cast<double> (n) < start)
                continue;
            const double t = (static_cast<double> (n) - start) / sampleRate;
            for (int h = 1; h <= 8; ++h)
                v += std::exp (-t * (3.0 + h)) / h * std::sin (2 * M_PI * notes[k] * h * t);
        }
        signal[n] = v;
    }
    double largest = 0;
    for (double v : signal)
        largest = std::max (largest, std::abs (v));
    if (largest > 0)
        for (double& v : signal)
            v *= peak / largest;
    return signal;
}

} // namespace Corvane::Testing
