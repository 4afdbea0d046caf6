#pragma once

#include <corvane_dsp/IIRFilter.h>

namespace Corvane
{

/** The colour of a loudspeaker's impedance: a fourth-order filter with about -1.45 dB at DC, a
    resonance peak of about +6.7 dB near 70 Hz, 0 dB between 300 and 500 Hz and a rise to about +5.8 dB
    at 20 kHz (the voice coil's inductance). Designed in s and brought to the rate by the bilinear
    transform; a rate change re-derives the digital coefficients.
*/
template <typename T>
class SpeakerResonanceFilter : public IIRFilter<T, 4>
{
public:
    explicit SpeakerResonanceFilter (float rate = 44100.0f)
        : IIRFilter<T, 4> (rate)
    {
        static const T denominator[5] = { T (-450228.51684929966), T (-2426.259410312306), T (-5.1133685358236649),
                                          T (-0.0081615237609505252), T (-3.2965550730270195e-07) };
        static const T numerator[5] = { T (-380933.88285866199), T (-3345.4420106879443), T (-8.1271640041650368),
                                        T (-0.008201245504436263), T (-6.5463270526220222e-07) };
        this->setAnalogCoefficients (denominator, numerator);
        this->updateDigitalCoefficients();
    }
};

} // namespace Corvane
