#include <corvane_dsp/PitchDetector.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Corvane
{

template <typename T>
PitchDetector<T>::PitchDetector (int windowSize, float rate)
    : fft (static_cast<unsigned long> (2 * std::max (windowSize, 2)))
    , sampleRate (rate)
    , size (std::max (windowSize, 2))
    , work (static_cast<size_t> (4 * size + 2), 0.0)
    // Two lags past n/2: the refinement reads both neighbours of the last lag the scan can settle on.
    , headEnergy (static_cast<size_t> (size / 2 + 2), 0.0)
    , tailEnergy (static_cast<size_t> (size / 2 + 2), 0.0)
{
}

template <typename T>
T PitchDetector<T>::difference (int lag) const
{
    const auto k = static_cast<size_t> (lag);
    return headEnergy[k] + tailEnergy[k] - 2.0 * work[k];
}

template <typename T>
void PitchDetector<T>::detect (const T* x, int algorithm, PitchInfo& info)
{
    info = PitchInfo();
    if (algorithm != normalisedAutocorrelation)
        return;

    const int n = size;
    const int half = n / 2;
    const int padded = 2 * n;
    double* r = work.data();

    // 1. Autocorrelation through the power spectrum of the zero-padded window (exact sums).
    for (int j = 0; j < n; ++j)
        r[j] = static_cast<double> (x[j]);
    std::fill (r + n, r + padded + 2, 0.0);
    fft.fft (r);
    for (int k = 0; k <= n; ++k)
    {
        const double re = r[2 * k];
        const double im = r[2 * k + 1];
        r[2 * k] = re * re + im * im;
        r[2 * k + 1] = 0.0;
    }
    fft.ifft (r);

    // 2. Energies of the overlapping parts, by running subtraction from the total.
    double total = 0.0;
    for (int j = 0; j < n; ++j)
        total += static_cast<double> (x[j]) * static_cast<double> (x[j]);
    double head = total, tail = total;
    for (int lag = 0; lag <= half + 1; ++lag)
    {
        if (lag > 0)
        {
            const double last = static_cast<double> (x[n - lag]);
            const double first = static_cast<double> (x[lag - 1]);
            head -= last * last;
            tail -= first * first;
        }
        headEnergy[static_cast<size_t> (lag)] = head;
        tailEnergy[static_cast<size_t> (lag)] = tail;
    }

    // 3. Start past the first zero crossing of the autocorrelation.
    int start = half;
    for (int lag = 1; lag < half; ++lag)
        if (r[lag] < 0.0)
        {
            start = lag;
            break;
        }

    const auto isPeak = [r] (int lag) { return r[lag] > 0.0 && r[lag] > r[lag - 1] && r[lag] >= r[lag + 1]; };
    const auto refinedPeak = [r] (int lag) {
        const double q = (r[lag + 1] - r[lag - 1]) / 4.0;
        return r[lag] - q * q / ((r[lag - 1] + r[lag + 1]) / 2.0 - r[lag]);
    };

    // 5. First pass: the best peak so far, stopping at the first with normalised correlation above 0.5.
    int best = start;
    double bestNumerator = 0.0, bestDenominator = 1.0;
    int secondStart = -1;
    for (int lag = start; lag < half;)
    {
        if (! isPeak (lag))
        {
            ++lag;
            continue;
        }
        const double p = refinedPeak (lag);
        const double numerator = p * p;
        const double denominator = headEnergy[static_cast<size_t> (lag)] * tailEnergy[static_cast<size_t> (lag)];
        if (bestDenominator * numerator > bestNumerator * denominator)
        {
            best = lag;
            bestNumerator = numerator;
            bestDenominator = denominator;
            if (numerator > 0.25 * denominator)
            {
                secondStart = lag + 2;
                break;
            }
        }
        lag += 2;
    }

    // 6. Second pass: later peaks (sub-harmonics) must win against a falling weight.
    if (secondStart >= 0)
    {
        const double h = 0.1 / static_cast<double> (best);
        const int end = std::min (half, secondStart + static_cast<int> (0.5 / h));
        double w = 1.0;
        for (int lag = secondStart; lag < end;)
        {
            if (! isPeak (lag))
            {
                ++lag;
                continue;
            }
            w -= h;
            const double p = w * refinedPeak (lag);
            const double numerator = p * p;
            const double denominator = headEnergy[static_cast<size_t> (lag)] * tailEnergy[static_cast<size_t> (lag)];
            if (bestDenominator * numerator > bestNumerator * denominator)
            {
                best = lag;
                bestNumerator = numerator;
                bestDenominator = denominator;
            }
            lag += 2;
        }
    }
    lastBestLag = best;

    // 7. Refinement on the difference function: a parabola through three lags around its minimum.
    int lag = best;
    const auto vertex = [this] (int at, double& a, double& c) {
        const double dm = difference (at - 1), d0 = difference (at), dp = difference (at + 1);
        a = (dp - dm) / 4.0;
        c = (dp + dm) / 2.0 - d0;
    };
    double a = 0.0, c = 0.0;
    vertex (lag, a, c);
    if (! (std::abs (c) > std::abs (a)))
    {
        // The correlation peak sits a little before the period (its sum runs over n - lag terms), so the
        // vertex may lie beyond the neighbours: follow the difference function down to its own minimum,
        // which lies at the period, and refine there.
        const int reach = std::max (2, lag / 8);
        int moved = lag;
        while (moved < half && moved - lag < reach && difference (moved + 1) < difference (moved))
            ++moved;
        if (moved == lag)
            while (moved > 1 && lag - moved < reach && difference (moved - 1) < difference (moved))
                --moved;
        if (moved != lag)
        {
            lag = moved;
            vertex (lag, a, c);
        }
    }
    double delta = 0.0, minimum = difference (lag);
    if (std::abs (c) > std::abs (a))
    {
        delta = -a / c;
        minimum = difference (lag) + a * delta;
    }

    // 8. Pitch and confidence.
    const double energy = headEnergy[static_cast<size_t> (lag)] + tailEnergy[static_cast<size_t> (lag)];
    double confidence = energy >= static_cast<double> (FLT_MIN) ? 1.0 - minimum / energy : 0.0;
    if (! (confidence >= 0.0))
        confidence = 0.0;
    info.pitch = static_cast<T> (1.0 / (static_cast<double> (lag) + delta));
    info.confidence = static_cast<T> (std::min (confidence, 1.0));
}

template class PitchDetector<double>;

} // namespace Corvane
