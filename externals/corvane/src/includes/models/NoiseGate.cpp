#include <models/NoiseGate.h>

namespace Corvane
{

namespace
{
Range<float> linearRange (float lo, float hi)
{
    return Range<float> { lo, hi, ScaleType::linear, 0.0f, 0.0f, true, true };
}
} // namespace

NoiseGate::NoiseGate (const String& name, float rate)
    : ProgrammableSpecializedAudioProcessor<double> (name, 4, 1, 1, rate)
{
    gate.setSampleRate (rate);
    registerParameter (statusParameter, "Status", 1.0f, linearRange (0, 1));
    registerParameter (thresholdParameter, "Threshold", 0.4f, linearRange (-90, 0));
    registerParameter (attackParameter, "Attack", 0.1f, linearRange (0.01f, 50));
    registerParameter (decayParameter, "Decay", 0.25f, linearRange (1, 200));
    reloadProgram();
    applyPendingSettings();
}

NoiseGate::~NoiseGate() = default;

const Gate<double>& NoiseGate::getGate()
{
    applyPendingSettings();
    return gate;
}

void NoiseGate::applyPendingSettings()
{
    const unsigned version = settingsVersion.load (std::memory_order_acquire);
    if (version == appliedVersion)
        return;
    appliedVersion = version;
    gate.setThreshold (thresholdDecibels.load (std::memory_order_relaxed));
    gate.setAttack (attackMillis.load (std::memory_order_relaxed));
    gate.setRelease (releaseMillis.load (std::memory_order_relaxed));
}

void NoiseGate::onParameterValueChange (int index, float value)
{
    const double x = static_cast<double> (getParameterValueInRange (index));
    switch (index)
    {
        case statusParameter:
            setProcessingMode (value >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass);
            return;
        case thresholdParameter: thresholdDecibels.store (x, std::memory_order_relaxed); break;
        case attackParameter: attackMillis.store (x, std::memory_order_relaxed); break;
        case decayParameter: releaseMillis.store (x, std::memory_order_relaxed); break;
        default: return;
    }
    settingsVersion.fetch_add (1, std::memory_order_release);
}

void NoiseGate::onSampleRateChange (float rate)
{
    applyPendingSettings();
    gate.setSampleRate (rate);
}

void NoiseGate::onMemoryReset()
{
    gate.resetMemory();
}

void NoiseGate::onProcessMono (double* in, double* out, int n)
{
    applyPendingSettings();
    gate.process (in, out, n);
}

} // namespace Corvane
