#pragma once

#include <framework/AudioProcessorLite.h>

/** The light processor interface on the application side. The amplifier-simulator block holds and drives
    only these; each wrapper reaches its circuit model through the same interface. Both sides share one
    type: the circuit library's own. */
template <typename SampleType>
using AudioProcessorLite = CorvaneLib::AudioProcessorLite<SampleType>;
