#pragma once

#include <corvane_core/containers/Array.h>
#include <corvane_core/math/Range.h>
#include <corvane_core/text/String.h>
#include <corvane_dsp/Note.h>
#include <corvane_dsp/PitchAccumulator.h>

#include <cmath>

namespace Corvane
{

/** The tuner's note table and detector chain: 88 note bands of a semitone each around 2^(i/12) times a
    base frequency, and the pitch accumulator.

    The bands are named after the piano keys but lie one octave below them: with the base 13.75 Hz band 0
    ("A0") is centred on 13.75 Hz and band 60 ("A5") on 440 Hz. The views only show the note class.
*/
template <typename T>
class Tuner
{
public:
    struct TunerRange
    {
        String name;
        double centre = 0.0;
        double base = 0.0;
        Range<double> frequencyRange {};
        Range<double> octaveRange {};
    };

    Tuner (int algorithm, int windowSize, float rate, int hopSize, float referenceFrequency)
        : accumulator (algorithm, windowSize, rate, hopSize)
        , sampleRate (rate)
    {
        const String* names = Note::getNames();
        for (int i = 0; i < Note::numNotes; ++i)
        {
            TunerRange band;
            band.name = names[i];
            band.octaveRange = Range<double> { (i - 0.5) / 12.0, (i + 0.5) / 12.0, ScaleType::linear, 0.0, 0.0, true, false };
            bands.insertLast (band);
        }
        setBase (referenceFrequency * (1.0f / 16.0f));
    }

    /** Re-tunes every band to a new base frequency (names and octave ranges stay). */
    void setBase (float b)
    {
        const double base = static_cast<double> (b);
        for (int i = 0; i < bands.size(); ++i)
        {
            auto& band = bands[i];
            band.base = base;
            band.centre = static_cast<double> (std::pow (2.0f, static_cast<float> (i) / 12.0f) * b);
            band.frequencyRange = Range<double> { base * std::pow (2.0, (i - 0.5) / 12.0), base * std::pow (2.0, (i + 0.5) / 12.0),
                                                  ScaleType::linear, 0.0, 0.0, true, false };
        }
    }

    /** The band holding f (lower bound included, upper excluded), or -1. */
    int findBand (double f) const
    {
        for (int i = 0; i < bands.size(); ++i)
            if (bands[i].frequencyRange.contains (f))
                return i;
        return -1;
    }

    /** The place of f inside its band, 0 .. 1, with the band centre at 0.5; 0 below the table and when no
        band holds f, 1 at or above its top. */
    double getPosition (double f, int* bandIndex = nullptr) const
    {
        if (bandIndex != nullptr)
            *bandIndex = -1;
        if (f < bands[0].frequencyRange.minimum)
            return 0.0;
        if (f >= bands[bands.size() - 1].frequencyRange.maximum)
            return 1.0;
        const int i = findBand (f);
        if (bandIndex != nullptr)
            *bandIndex = i;
        if (i < 0)
            return 0.0;
        const auto& r = bands[i].frequencyRange;
        const double mapped = f * ((r.minimum + r.maximum) / 2.0) / bands[i].centre;
        if (mapped > r.maximum)
            return 1.0;
        if (mapped < r.minimum)
            return 0.0;
        return static_cast<double> (static_cast<float> ((mapped - r.minimum) / (r.maximum - r.minimum)));
    }

    /** The last pitch in hertz. */
    double getPitch() const { return static_cast<double> (sampleRate) * static_cast<double> (accumulator.getCurrentValue()); }

    const TunerRange& getBand (int i) const { return bands[i]; }
    int getNumBands() const { return bands.size(); }
    float getSampleRate() const { return sampleRate; }
    void setSampleRate (float rate) { sampleRate = rate; }

    PitchAccumulator<T>& getAccumulator() { return accumulator; }
    const PitchAccumulator<T>& getAccumulator() const { return accumulator; }

private:
    Array<TunerRange> bands;
    PitchAccumulator<T> accumulator;
    float sampleRate;
};

} // namespace Corvane
