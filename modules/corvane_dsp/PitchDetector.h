#pragma once

#include <corvane_dsp/OouraFFTProcessor.h>

#include <vector>

namespace Corvane
{

/** Pitch of one window of n samples by normalised autocorrelation peak picking.

    The autocorrelation comes from a zero-padded FFT of 2n points; peaks are weighed by their correlation
    normalised with the energies of the overlapping parts, the first strong one wins unless a later one
    (a sub-harmonic) is clearly stronger, and the period is refined to a fraction of a sample on the
    difference function d(tau) = sum (x_j - x_(j+tau))^2, whose minimum lies at the period itself.

    All buffers are made at construction; detect() allocates nothing.
*/
template <typename T>
class PitchDetector
{
public:
    enum Algorithm
    {
        normalisedAutocorrelation = 2
    };

    struct PitchInfo
    {
        T pitch = T (0);      // cycles per sample
        T confidence = T (0); // 0 .. 1
    };

    PitchDetector (int windowSize, float rate);

    PitchDetector (const PitchDetector&) = delete;
    PitchDetector& operator= (const PitchDetector&) = delete;

    /** Fills info from a window of getSize() samples. Only normalisedAutocorrelation is provided; other
        selectors give pitch 0 and confidence 0. */
    void detect (const T* window, int algorithm, PitchInfo& info);

    int getSize() const { return size; }
    float getSampleRate() const { return sampleRate; }

    /** The lag the last detect() settled on before refinement (for diagnosis and tests). */
    int getLastBestLag() const { return lastBestLag; }

private:
    T difference (int lag) const;

    OouraFFTProcessor fft;
    float sampleRate;
    int size;
    std::vector<double> work;       // 4n: the zero-padded window, then its autocorrelation
    std::vector<double> headEnergy; // lags 0 .. n/2 + 1: energy of x_0 .. x_(n-1-lag)
    std::vector<double> tailEnergy; // lags 0 .. n/2 + 1: energy of x_lag .. x_(n-1)
    int lastBestLag = 0;
};

extern template class PitchDetector<double>;

} // namespace Corvane
