#pragma once

#include <core/amp/AudioProcessorLite.h>

namespace Corvane
{

/** Creates the wrapper of each model slot of the amplifier-simulator block, one function per slot. Each
    returns a new wrapper that the caller owns, built at the given rate, with its model's exact row count. */
class AmpModelFactory
{
public:
    static constexpr int numAmplifierModels = 6;

    static AudioProcessorLite<double>* createUberschall (float sampleRate);  // amplifier 0, 19 rows
    static AudioProcessorLite<double>* createJcm800 (float sampleRate);      // amplifier 1, 12 rows
    static AudioProcessorLite<double>* createPlexi1987 (float sampleRate);   // amplifier 2, 12 rows
    static AudioProcessorLite<double>* createSuperReverb (float sampleRate); // amplifier 3, 13 rows
    static AudioProcessorLite<double>* createBassman (float sampleRate);     // amplifier 4, 12 rows
    static AudioProcessorLite<double>* createAmpegSVT (float sampleRate);    // amplifier 5, 17 rows
    static AudioProcessorLite<double>* createKX450 (float sampleRate);       // overdrive 0, 6 rows

    /** The wrapper of amplifier model number 0..5; null for any other number. */
    static AudioProcessorLite<double>* createAmplifier (int number, float sampleRate);
};

} // namespace Corvane
