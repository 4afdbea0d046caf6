#pragma once

// The blocks of the signal chain, named once. Blocks still being built elsewhere are stand-ins with
// their real parameter tables; each alias switches to the real block when it lands.
#include "AmpSimulatorPassThrough.h"
#include "CabSimulatorPassThrough.h"
#include "GuitarTunerPassThrough.h"
#include "LevelMeter.h"
#include "LongPlateReverbPassThrough.h"
#include "NoiseGatePassThrough.h"
#include "PeakHold.h"
#include "PingPongDelayPassThrough.h"

#include <corvane_audio/dsp/PolyphaseIIROversamplerWrapper.h>

using ChainTuner = GuitarTunerPassThrough;
using ChainNoiseGate = NoiseGatePassThrough;
using ChainDelay = PingPongDelayPassThrough;
using ChainReverb = LongPlateReverbPassThrough;
using ChainAmpSimulator = AmpSimulatorPassThrough;
using ChainCabSimulator = CabSimulatorPassThrough;
using CabSimulatorKeys = CabSimulatorPassThrough::Metadata;
using ChainPeakHolder = PeakHold;
using ChainPeakDetector = LevelMeter;
using ChainOversampler = Corvane::PolyphaseIIROversamplerWrapper<double>;
