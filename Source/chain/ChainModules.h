#pragma once

// The blocks of the signal chain, named once.
#include "core/amp/AmpSimulator.h"
#include "core/cabinet/CabSimulator.h"

#include <corvane_audio/dsp/PingPongDelayEffect.h>
#include <corvane_audio/dsp/PolyphaseIIROversamplerWrapper.h>
#include <corvane_dsp/PeakDetector.h>
#include <corvane_dsp/PeakHolder.h>
#include <models/GuitarTuner.h>
#include <models/LongPlateReverb.h>
#include <models/NoiseGate.h>

using ChainTuner = Corvane::GuitarTuner;
using ChainNoiseGate = Corvane::NoiseGate;
using ChainDelay = Corvane::PingPongDelayEffect<double>;
using ChainReverb = Corvane::LongPlateReverb;
using ChainAmpSimulator = AmpSimulator;
using ChainCabSimulator = CabSimulator;
using CabSimulatorKeys = CabSimulator::Metadata;
using ChainPeakHolder = Corvane::PeakHolder<float>;
using ChainPeakDetector = Corvane::PeakDetector<float>;
using ChainOversampler = Corvane::PolyphaseIIROversamplerWrapper<double>;
