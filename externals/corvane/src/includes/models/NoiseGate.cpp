/*
 * Gates a signal and cross-fades between the gated and the dry version when the gate is switched.
 * Parameter changes only store atomics and raise a version number; applyPendingSettings() moves
 * them into the gate when a block starts. The active and the bypassed callbacks share
 * processFaded() and differ only in the share they ask for, 1 or 0. The share's glide decides
 * whether a block is copied, gated or mixed.
 */
#include <models/NoiseGate.h>

#include <algorithm>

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
    gatedShare.setLength (switchMillis, static_cast<double> (rate));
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
    // The acquire pairs with the release in onParameterValueChange(): whoever sees a new version
    // also sees the value stored before it. A value stored after this load may be taken early, and
    // its own version step then applies it again, which is harmless.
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
        // Status selects the processing mode and touches no gate setting, so it returns before the
        // version is raised.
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
    gatedShare.setLength (switchMillis, static_cast<double> (rate));
}

void NoiseGate::onMemoryReset()
{
    gate.resetMemory();
    playedSinceReset = false;
}

void NoiseGate::onProcessMono (double* in, double* out, int n)
{
    processFaded (in, out, n, 1.0);
}

void NoiseGate::onProcessMonoBypass (double* in, double* out, int n)
{
    processFaded (in, out, n, 0.0);
}

void NoiseGate::processFaded (double* in, double* out, int n, double share)
{
    applyPendingSettings();
    if (n < 1)
        return;
    if (! playedSinceReset)
    {
        // Nothing has been heard since the gate was built or reset: it starts as it is set.
        playedSinceReset = true;
        gatedShare.reset (share);
    }
    gatedShare.setTarget (share);
    // While the share still glides towards 0 the gate keeps running below, so the dry copy starts
    // only once the fade has ended.
    if (! gatedShare.isGliding() && gatedShare.getCurrent() == 0.0)
    {
        // Switched off: the dry signal, with the gate held open for the moment it is switched on again.
        if (in != out)
            std::copy (in, in + n, out);
        gate.setGain (1.0);
        return;
    }
    if (! gatedShare.isGliding())
    {
        gate.process (in, out, n);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        // The dry sample is read first because in and out may be the same buffer. With a dry
        // sample of 0.8, a gated one of 0 and s = 0.25 the output is 0.6.
        const double dry = in[i];
        const double s = gatedShare.next();
        out[i] = gate.process (dry) * s + dry * (1.0 - s);
    }
}

} // namespace Corvane
