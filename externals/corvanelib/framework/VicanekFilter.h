#pragma once

#include <cstdint>

namespace CorvaneLib
{

/** A second-order equaliser section whose poles are matched to the analog prototype's (impulse-
    invariant pole mapping) and whose numerator matches the prototype's magnitude response, after
    Vicanek's matched second-order design. Unlike a bilinear design it has no frequency warping near
    Nyquist.

    A plain, copyable record: the owner sets the settings, calls updateCoefficients() after every
    change (sample rate included) and runs process() sample by sample. An update keeps the memory.

    Response types (`type`):
      0 low-pass, 1 high-pass, 2 band-pass, 3 peaking, 4 peaking with gain-dependent Q,
      5 first-order high shelf, 6 first-order low shelf, 7 second-order high shelf,
      8 second-order low shelf, 9 and above custom (the stored numerator stays; poles as low-pass).
*/
template <typename SampleType>
struct VicanekFilter
{
    enum Type : std::uint32_t
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        peaking = 3,
        peakingProportionalQ = 4,
        firstOrderHighShelf = 5,
        firstOrderLowShelf = 6,
        highShelf = 7,
        lowShelf = 8,
        custom = 9
    };

    float sampleRate = 44100.0f;
    float frequency = 1000.0f;
    float q = 0.70710678f;
    float gain = 1.0f;  ///< linear gain of the peaking and shelving types
    float scale = 1.0f; ///< applied to b0, b1, b2 at the end of every update
    float mix = 1.0f;   ///< 0 = dry input, 1 = filter output

    SampleType a0 = 1, a1 = 0, a2 = 0;
    SampleType b0 = 0, b1 = 0, b2 = 0;
    std::uint32_t type = lowPass;
    bool alternativeNumerator = false; ///< reserved; the rules below are always used

    SampleType x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    /** Recomputes the coefficients from the settings; the memory is left as it is. */
    void updateCoefficients();

    /** One sample, direct form I, then the dry/wet mix. */
    SampleType process (SampleType x)
    {
        const SampleType y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const float dry = 1.0f - mix;
        return SampleType (dry) * x + SampleType (mix) * y;
    }

    /** A block in place. */
    void process (SampleType* data, int count)
    {
        for (int i = 0; i < count; ++i)
            data[i] = process (data[i]);
    }

    /** Clears the last two inputs and outputs. */
    void resetMemory() { x1 = x2 = y1 = y2 = 0; }
};

extern template struct VicanekFilter<double>;

} // namespace CorvaneLib
