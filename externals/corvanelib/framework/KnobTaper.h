#pragma once

namespace CorvaneLib
{

/** How circuit models turn a normalised knob position p (0..1) into a potentiometer's wiper fraction.
    Everything is single precision, as the positions are. */
class KnobTaper
{
public:
    static constexpr float lowerLimit = 0.005f;
    static constexpr float upperLimit = 0.995f;

    /** Audio (log) taper without limits: p / (5.5 - 4.5 p). The overdrive's drive pot uses it as is. */
    static float audioUnlimited (float p) { return p / (5.5f - 4.5f * p); }

    /** Keeps a wiper off both ends: at most 0.995, then at least 0.005 (a NaN becomes 0.995). */
    static float limit (float t)
    {
        t = t < upperLimit ? t : upperLimit;
        return t > lowerLimit ? t : lowerLimit;
    }

    /** Audio-taper wiper fraction, limited. */
    static float audio (float p) { return limit (audioUnlimited (p)); }

    /** Linear wiper fraction, limited. */
    static float linear (float p) { return limit (p); }

    /** A two-position switch is on from 0.5 up. */
    static bool isSwitchOn (float p) { return p >= 0.5f; }
};

} // namespace CorvaneLib
