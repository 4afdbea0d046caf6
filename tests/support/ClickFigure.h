#pragma once

#include <cmath>
#include <vector>

namespace Corvane::Testing
{

/** The click figure's high-pass: two second-order Butterworth sections at 4 kHz (4th order), sample by
    sample. */
class HighPass4k
{
public:
    explicit HighPass4k (double rate)
    {
        const double q[2] = { 0.54119610014619698, 1.3065629648763766 };
        for (int s = 0; s < 2; ++s)
        {
            const double w = 2.0 * M_PI * 4000.0 / rate, alpha = std::sin (w) / (2.0 * q[s]), c = std::cos (w);
            const double a0 = 1.0 + alpha;
            const double b0 = (1.0 + c) / 2.0 / a0;
            sections[s] = { b0, -(1.0 + c) / a0, b0, -2.0 * c / a0, (1.0 - alpha) / a0 };
        }
    }

    double process (double x)
    {
        for (auto& s : sections)
        {
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x;
    }

private:
    struct Section
    {
        double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    };
    Section sections[2];
};

/** The click figure of a recording: the energy above 4 kHz of each whole 5 ms window, in order. */
template <typename Sample>
std::vector<double> windowEnergiesAbove4kHz (const std::vector<Sample>& x, double rate)
{
    HighPass4k highPass (rate);
    const size_t window = static_cast<size_t> (std::lround (0.005 * rate));
    std::vector<double> energies;
    double e = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double y = highPass.process (static_cast<double> (x[i]));
        e += y * y;
        if ((i + 1) % window == 0)
        {
            energies.push_back (e);
            e = 0.0;
        }
    }
    return energies;
}

} // namespace Corvane::Testing
