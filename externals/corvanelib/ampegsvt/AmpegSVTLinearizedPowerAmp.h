#pragma once

#include <framework/ParametricIIRFilter.h>

namespace CorvaneLib
{

/** The linearised power-amplifier network: a second-order network with a 15 kΩ balance pot (audio taper)
    and two outputs of opposite polarity that share one denominator. One instance computes one output.

    The network is stable only while the pot resistance exceeds about 951.34 Ω (position above about
    0.2714): below it the s-term of the denominator changes sign and the poles cross into the right
    half-plane. The filter computes the network as it is at every position; its user keeps the position
    in the stable range (minimumStablePosition). */
class AmpegSVTLinearizedPowerAmp final : public ParametricIIRFilter<double, 2, 1, DFI>
{
public:
    struct Output
    {
        enum Value : int
        {
            First = 0, ///< inverting at low frequencies
            Second = 1 ///< non-inverting at low frequencies
        };
    };

    /** Lowest pot position, with a margin, at which the network is stable. */
    static constexpr float minimumStablePosition = 0.3f;

    AmpegSVTLinearizedPowerAmp (Output::Value output, float sampleRate);

    /** Recomputes the analog pair from the pot position, then the digital one. For an output other than
        First and Second the analog pair is left as it was. */
    void onParameterValueChange() override;
    using ParametricIIRFilter::onParameterValueChange;

    Output::Value getOutput() const { return output; }

    /** The pot resistance in ohms for a position (audio taper, wiper kept off both ends). */
    static double potResistance (float position);

private:
    Output::Value output;
};

} // namespace CorvaneLib
