#pragma once

#include <cmath>

namespace Corvane::Testing
{

/** The steady notes the whole-processor sound tests play, sample by sample and phase-continuous: a 220 Hz
    sine at -20 dBFS, or a sustained plucked-string-like note (147 Hz and twenty harmonics falling with
    their order). */
class SteadyTestSignal
{
public:
    enum Kind
    {
        sine,
        guitar
    };

    SteadyTestSignal (Kind k, double r) : kind (k), rate (r) {}

    float next()
    {
        const double t = static_cast<double> (position++) / rate;
        if (kind == sine)
            return static_cast<float> (0.1 * std::sin (2.0 * M_PI * 220.0 * t));
        double x = 0.0;
        for (int k = 1; k <= 20; ++k)
            x += std::sin (2.0 * M_PI * 146.83 * k * t + 0.7 * k) / (k * std::sqrt (double (k)));
        return static_cast<float> (0.06 * x);
    }

private:
    Kind kind;
    double rate;
    long long position = 0;
};

} // namespace Corvane::Testing
