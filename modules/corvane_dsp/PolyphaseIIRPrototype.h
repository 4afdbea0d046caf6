#pragma once

namespace Corvane
{

/** Design record of one 2x half-band stage of the polyphase IIR oversampler. */
template <typename T>
struct PolyphaseIIRPrototype
{
    /** Width of the transition band as a fraction of the stage's higher rate, centred on a quarter of it. */
    T transitionBandwidth = T (0.05);
    /** Stop-band attenuation in dB; consulted only when coefficientCount is 0. */
    T attenuation = T (0);
    /** Allpass sections per branch; 0 derives the count from the attenuation. */
    int coefficientCount = 2;
};

} // namespace Corvane
