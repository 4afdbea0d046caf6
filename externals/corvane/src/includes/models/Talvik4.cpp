#include <models/Talvik4.h>

#include <cmath>
#include <cstring>

namespace Corvane
{

namespace
{
Range<float> linear (float minimum, float maximum)
{
    return Range<float> { minimum, maximum, ScaleType::linear, 0.0f, 0.0f, true, true };
}

void setUpPeak (VicanekFilter<float>& filter, float rate)
{
    filter.kind = VicanekFilter<float>::SymmetricPeak;
    filter.sampleRate = rate;
    filter.frequency = 1000.0f;
    filter.q = 0.70710677f;
    filter.gain = 1.0f;
    filter.outputGain = 1.0f;
    filter.mix = 1.0f;
    filter.updateCoefficients();
}
} // namespace

void Talvik4::registerParameters (ProgrammableComponent& c)
{
    c.registerParameter (Status, "Status", 1.0f, linear (0.0f, 1.0f));
    c.registerParameter (X, "X", 0.5f, linear (-1.0f, 1.0f));
    c.registerParameter (Y, "Y", 0.5f, linear (-1.0f, 1.0f));
    c.registerParameter (Z, "Z", 0.0f, linear (0.0f, 1.0f));
    c.registerParameter (W, "W", 0.0f, linear (0.0f, 1.0f));
    c.registerParameter (Resonance, "Resonance", 0.0f, linear (0.0f, 1.0f));
    c.registerParameter (HPF, "HPF", 0.0f, linear (10.0f, 400.0f));
    c.registerParameter (Peak1Freq, "Peak 1 Freq", 0.5f, linear (40.0f, 4000.0f));
    c.registerParameter (Peak1Gain, "Peak 1 Gain", 0.5f, linear (-18.0f, 18.0f));
    c.registerParameter (Peak1Q, "Peak 1 Q", 0.045f, linear (0.1f, 20.0f));
    c.registerParameter (Peak2Freq, "Peak 2 Freq", 0.5f, linear (1000.0f, 10000.0f));
    c.registerParameter (Peak2Gain, "Peak 2 Gain", 0.5f, linear (-18.0f, 18.0f));
    c.registerParameter (Peak2Q, "Peak 2 Q", 0.045f, linear (0.1f, 20.0f));
    c.registerParameter (Peak3Freq, "Peak 3 Freq", 0.5f, linear (4000.0f, 22000.0f));
    c.registerParameter (Peak3Gain, "Peak 3 Gain", 0.5f, linear (-18.0f, 18.0f));
    c.registerParameter (Peak3Q, "Peak 3 Q", 0.045f, linear (0.1f, 20.0f));
    c.registerParameter (LPF, "LPF", 1.0f, linear (6000.0f, 22050.0f));
    c.registerParameter (Delay, "Delay", 0.0f, Range<float> { 0.0f, 20.0f, ScaleType::skewSlowStart, 9.0f, 0.0f, true, true });
    c.registerParameter (Phase, "Phase", 0.0f, linear (0.0f, 1.0f));
    c.registerParameter (Level, "Level", 0.5f, linear (-18.0f, 18.0f));
    c.registerParameter (Panning, "Panning", 0.5f, linear (0.0f, 1.0f));
    c.registerParameter (LateReflections, "Late Reflections", 0.0f, linear (0.0f, 1.0f));
}

//==============================================================================
Talvik4::Core::Core (const IRHandler* grid, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<float> ("Talvik4 Core", NumParameters, 1, 2, sampleRate)
    , radialProcessor (*grid, sampleRate, 400.0f, 0.0f, 0.0f)
{
    for (auto& filter : peakFilters)
        setUpPeak (filter, sampleRate);
    registerParameters (*this);
    reloadProgram();
}

Talvik4::Core::~Core() = default;

void Talvik4::Core::onParameterValueChange (int index, float normalised)
{
    if (index < 0 || index >= NumParameters)
        return;
    const float v = getParameterRange (index).getValueFor (normalised);
    auto& cabinet = radialProcessor.getCabinet();
    switch (index)
    {
        case Status:
            setProcessingMode (normalised >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass);
            break;
        case X:
        case Y:
            radialProcessor.setPadPosition (getParameterValueInRange (X), getParameterValueInRange (Y));
            break;
        case Z:
            radialProcessor.setZ (normalised);
            break;
        case W:
            radialProcessor.setW (normalised);
            break;
        case Resonance:
            cabinet.setResonance (normalised);
            break;
        case HPF:
            cabinet.setHighPass (v, true);
            break;
        case LPF:
            cabinet.setLowPass (v, true);
            break;
        case Peak1Freq:
        case Peak2Freq:
        case Peak3Freq:
        {
            auto& filter = peakFilters[(index - Peak1Freq) / 3];
            filter.frequency = v;
            filter.updateCoefficients();
            break;
        }
        case Peak1Gain:
        case Peak2Gain:
        case Peak3Gain:
        {
            auto& filter = peakFilters[(index - Peak1Freq) / 3];
            filter.gain = std::pow (10.0f, v / 20.0f);
            filter.updateCoefficients();
            peakStageActive.store (true, std::memory_order_relaxed);
            break;
        }
        case Peak1Q:
        case Peak2Q:
        case Peak3Q:
        {
            auto& filter = peakFilters[(index - Peak1Freq) / 3];
            filter.q = v;
            filter.updateCoefficients();
            break;
        }
        case Delay:
            cabinet.setDelayInMillis (v);
            break;
        case Phase:
            cabinet.setPhaseInverted (normalised >= 0.5f);
            break;
        case Level:
            cabinet.setOutputGain (std::pow (10.0f, v / 20.0f));
            break;
        case Panning:
            panning.store (normalised, std::memory_order_relaxed);
            break;
        case LateReflections:
            lateReflectionStageSelected = normalised > 0.0f;
            break;
        default:
            break;
    }
}

void Talvik4::Core::onSampleRateChange (float rate)
{
    radialProcessor.setSampleRate (rate);
    for (auto& filter : peakFilters)
    {
        filter.sampleRate = rate;
        filter.updateCoefficients();
    }
}

void Talvik4::Core::onBlockSizeChange (int n)
{
    radialProcessor.setBlockSize (n);
}

void Talvik4::Core::onMemoryReset()
{
    radialProcessor.resetMemory();
    for (auto& filter : peakFilters)
        filter.resetMemory();
}

void Talvik4::Core::onProcessMono (float* input, float* output, int n)
{
    radialProcessor.processMono (input, output, n);
    if (! peakStageActive.load (std::memory_order_relaxed) || n < 1)
        return;
    for (auto& filter : peakFilters)
    {
        if (filter.gain != 1.0f)
        {
            filter.process (output, n);
            continue;
        }
        // At 0 dB a peaking filter's numerator equals its denominator (to about 1e-15): it passes the
        // signal unchanged. Its memory is brought to what running it would leave (its last inputs, equal
        // to its last outputs), so a later gain change starts from the right state.
        filter.x2 = filter.y2 = n >= 2 ? static_cast<double> (output[n - 2]) : filter.x1;
        filter.x1 = filter.y1 = static_cast<double> (output[n - 1]);
    }
}

void Talvik4::Core::onProcessMonoToStereo (float* input, float* left, float* right, int n)
{
    onProcessMono (input, left, n);
    std::memcpy (right, left, sizeof (float) * static_cast<size_t> (n > 0 ? n : 0));
    const float pan = panning.load (std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        left[i] *= 1.0f - pan;
        right[i] *= pan;
    }
}

//==============================================================================
Talvik4::Talvik4 (const IRHandler* grid, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<float> ("Talvik4", NumParameters, 1, 2, sampleRate)
    , cores (std::make_unique<Core> (grid, sampleRate), std::make_unique<Core> (grid, sampleRate), 200.0f, ScaleType::linear)
{
    registerParameters (*this);
    for (int index : { X, Y, Z, W })
        cores.addCrossfadedParameter (index);
    reloadProgram();
}

Talvik4::~Talvik4() = default;

void Talvik4::setParameterRange (int index, const Range<float>& range)
{
    ProgrammableSpecializedAudioProcessor<float>::setParameterRange (index, range);
    cores.setParameterRange (index, range);
}

void Talvik4::setPostProcessingFilter (const float* kernel, int length)
{
    getActiveCore().getRadialProcessor().setPostProcessingFilter (kernel, length);
    getStandbyCore().getRadialProcessor().setPostProcessingFilter (kernel, length);
}

void Talvik4::getPostProcessingFilterToMatchKernelAtNormalizedPosition (float* output, const float* target,
                                                                       int targetLength, float x, float y, float z,
                                                                       float w)
{
    Core& core = getActiveCore();
    const float px = core.getParameterRange (X).getValueFor (x);
    const float py = core.getParameterRange (Y).getValueFor (y);
    core.getRadialProcessor().getPostProcessingFilterToMatchKernelAtNormalizedPosition (output, target, targetLength, px,
                                                                                       py, z, w);
}

void Talvik4::onSampleRateChange (float rate)
{
    cores.setSampleRate (rate);
}

void Talvik4::onBlockSizeChange (int n)
{
    cores.setBlockSize (n);
}

void Talvik4::onMemoryReset()
{
    cores.resetMemory();
}

void Talvik4::onProcessMono (float* input, float* output, int n)
{
    cores.processMono (input, output, n);
}

void Talvik4::onProcessMonoToStereo (float* input, float* left, float* right, int n)
{
    cores.processMonoToStereo (input, left, right, n);
}

void Talvik4::onParameterValueChange (int index, float value)
{
    if (index >= 0 && index < NumParameters)
        cores.setParameterValue (index, value);
}

} // namespace Corvane
