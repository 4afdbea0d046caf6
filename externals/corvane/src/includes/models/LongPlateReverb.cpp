/*
 * Turns a mono or stereo input into a dry/wet mix with a reverb. Parameter changes are published
 * through atomics and a version counter, or queued in the crossfader, and prepareBlock takes the
 * published ones over before any sample is touched. A processing hook then works in chunks: copy
 * the dry input, feed it through the switch fade into the crossfader, run high-pass and low-pass
 * on the wet output, mix, and last of all move the glides on. The Bypass hooks reuse those same
 * hooks with the bypassing flag set for as long as the reverb still sounds, then clear its memory.
 */
#include <models/LongPlateReverb.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Corvane
{

namespace
{
Range<float> linearRange (float lo, float hi)
{
    return Range<float> { lo, hi, ScaleType::linear, 0.0f, 0.0f, true, true };
}

Range<float> skewedRange (float lo, float hi)
{
    return Range<float> { lo, hi, ScaleType::skewSlowStart, 9.0f, 0.0f, true, true };
}

/** Two filters, one per channel, run lane by lane in pairs of doubles (GCC vector extension), their
    memory held in locals over a block: each lane is processSample's arithmetic for a filter whose mix is 1.
    The memory goes back on destruction. */
class FilterPairRun
{
public:
    typedef double Pair __attribute__ ((vector_size (16)));

    // Coefficients and memory are copied here, so the two filters must not be recomputed, reset or
    // run on their own while this object lives: the destructor would overwrite their memory with
    // its own.
    FilterPairRun (VicanekFilter<double>& l, VicanekFilter<double>& r)
        : left (l), right (r), b0 { l.b0, r.b0 }, b1 { l.b1, r.b1 }, b2 { l.b2, r.b2 }, a1 { l.a1, r.a1 }, a2 { l.a2, r.a2 },
          x1 { l.x1, r.x1 }, x2 { l.x2, r.x2 }, y1 { l.y1, r.y1 }, y2 { l.y2, r.y2 }
    {
    }
    ~FilterPairRun()
    {
        left.x1 = x1[0];
        left.x2 = x2[0];
        left.y1 = y1[0];
        left.y2 = y2[0];
        right.x1 = x1[1];
        right.x2 = x2[1];
        right.y1 = y1[1];
        right.y2 = y2[1];
    }
    FilterPairRun (const FilterPairRun&) = delete;
    FilterPairRun& operator= (const FilterPairRun&) = delete;

    // The pair step takes no mix argument, so a filter with any other mix has to go through
    // processSample instead.
    static bool suits (const VicanekFilter<double>& l, const VicanekFilter<double>& r) { return l.mix == 1.0f && r.mix == 1.0f; }

    Pair step (Pair x) { return VicanekFilter<double>::step (x, b0, b1, b2, a1, a2, x1, x2, y1, y2); }

private:
    VicanekFilter<double>& left;
    VicanekFilter<double>& right;
    const Pair b0, b1, b2, a1, a2;
    Pair x1, x2, y1, y2;
};

VicanekFilter<double> makeFilter (int kind)
{
    VicanekFilter<double> f;
    f.sampleRate = 44100.0f;
    f.frequency = 1000.0f;
    f.q = 0.70710677f;
    f.gain = 1.0f;
    f.outputGain = 1.0f;
    f.mix = 1.0f;
    f.kind = VicanekFilter<double>::Peak;
    // The coefficients are computed as a peak at unity gain, and the kind is changed only
    // afterwards. They stay those of the peak until updateCoefficients runs again, which
    // applyPendingSettings brings about when the published frequency differs from 1000 Hz.
    f.updateCoefficients();
    f.kind = kind;
    return f;
}

// The reverberator parameter each module parameter 3 .. 10 drives.
constexpr int reverberatorIndexOf (int moduleIndex) { return moduleIndex - LongPlateReverb::preDelayParameter; }

bool isCrossfaded (int reverberatorIndex)
{
    return reverberatorIndex == LongPlateReverb::Reverberator::preDelayParameter
           || reverberatorIndex == LongPlateReverb::Reverberator::timeScaleParameter;
}
} // namespace

LongPlateReverb::LongPlateReverb (const String& name, float rate)
    : ProgrammableSpecializedAudioProcessor<double> (name, numParameters, 2, 2, rate)
    , reverbCrossfader (std::make_unique<Reverberator> (44100.0f), std::make_unique<Reverberator> (44100.0f), crossfadeMillis,
                        ScaleType::skewSlowStart, 44100.0f)
    , hpfLeft (makeFilter (VicanekFilter<double>::HighPass))
    , hpfRight (makeFilter (VicanekFilter<double>::HighPass))
    , lpfLeft (makeFilter (VicanekFilter<double>::LowPass))
    , lpfRight (makeFilter (VicanekFilter<double>::LowPass))
{
    reverbCrossfader.setCrossfadeEnabled (true);
    reverbCrossfader.setCopyMemoryOnStart (false);
    setStandbyInputFade (44100.0f);

    // The reverberators deliver the wet signal only; this module mixes dry and wet itself.
    for (int i = 0; i < Reverberator::numParameters; ++i)
        reverberatorValues[static_cast<size_t> (i)].store (reverbCrossfader.getActiveInstance().getParameter (i));
    // Both gains are set on the reverberators and also in the published array. With the array left
    // at the values read above, the loop in applyPendingSettings would find a difference and put
    // the old gains back.
    reverbCrossfader.setParameter (Reverberator::dryGainParameter, 0.0);
    reverbCrossfader.setParameter (Reverberator::wetGainParameter, 1.0);
    reverberatorValues[Reverberator::dryGainParameter].store (0.0);
    reverberatorValues[Reverberator::wetGainParameter].store (1.0);

    registerParameter (statusParameter, "Status", 1.0f, linearRange (0, 1));
    registerParameter (dryLevelParameter, "Dry Level", 1.0f, linearRange (0, 1));
    registerParameter (wetLevelParameter, "Wet Level", 0.5f, linearRange (0, 1));
    registerParameter (preDelayParameter, "Pre Delay", 0.0f, linearRange (0, 200));
    registerParameter (earlyReflectionsParameter, "Early Reflections", 0.5f, linearRange (0, 1));
    registerParameter (bandwidthParameter, "Bandwidth", 1.0f, linearRange (0, 1));
    registerParameter (decayParameter, "Decay", 0.0f, linearRange (0, 1));
    registerParameter (dampingParameter, "Damping", 0.5f, linearRange (0, 1));
    registerParameter (densityParameter, "Density", 0.45f, linearRange (0, 1));
    registerParameter (timeParameter, "Time", 1.0f, linearRange (0.1f, 1));
    registerParameter (modulationParameter, "Modulation", 1.0f, linearRange (0, 1));
    registerParameter (hpfFrequencyParameter, "HPF Frequency", 0.0f, skewedRange (20, 1000));
    registerParameter (lpfFrequencyParameter, "LPF Frequency", 1.0f, skewedRange (4000, 22050));

    reloadProgram();
    // Runs before Pre Delay and Time are registered as crossfaded, so their starting values go
    // straight into both reverberators instead of starting a crossfade.
    applyPendingSettings();

    reverbCrossfader.registerCrossfadedParameter (Reverberator::preDelayParameter);
    reverbCrossfader.registerCrossfadedParameter (Reverberator::timeScaleParameter);
    // From here on onParameterValueChange sends these two to the crossfader's queue, and
    // applyPendingSettings leaves their array entries alone.
    crossfadedParametersRegistered = true;
    reserveReverberatorLines();

    for (auto* glide : { &enable, &wetGlide, &dryGlide })
        glide->setLength (glideMillis, static_cast<double> (rate));
    // The glides start at their values, so the first block does not slide up from the defaults in
    // the class.
    wetGlide.reset (getWetLevel());
    dryGlide.reset (getDryLevel());
    enable.reset (getEffectiveProcessingMode() == ProcessingMode::Active ? 1.0 : 0.0);
}

LongPlateReverb::~LongPlateReverb() = default;

void LongPlateReverb::reserveReverberatorLines()
{
    const double longestPreDelay = static_cast<double> (getParameterRange (preDelayParameter).maximum);
    const double largestTimeScale = static_cast<double> (getParameterRange (timeParameter).maximum);
    reverbCrossfader.getActiveInstance().reserve (longestPreDelay, largestTimeScale);
    reverbCrossfader.getStandbyInstance().reserve (longestPreDelay, largestTimeScale);
}

void LongPlateReverb::onParameterRangeChange (int index, const Range<float>&)
{
    // Only these two ranges decide how long the delay lines may become; a wider range needs the
    // lines enlarged before a value from it arrives.
    if (index == preDelayParameter || index == timeParameter)
        reserveReverberatorLines();
}

void LongPlateReverb::onParameterValueChange (int index, float value)
{
    if (index < 0 || index >= numParameters)
        return;
    // The incoming value is normalised, and d is its place in the parameter's range: 0.25 for Pre
    // Delay gives 50 ms, 0.5 for Time gives 0.1 + 0.5 * 0.9 = 0.55. Status alone is decided on the
    // raw value.
    const float d = getParameterValueInRange (index);
    switch (index)
    {
        case statusParameter:
            setProcessingMode (value >= 0.5f ? ProcessingMode::Active : ProcessingMode::Bypass);
            return;
        // The two levels return without raising the version, because prepareBlock reads them
        // afresh as glide targets.
        case dryLevelParameter: dryLevel.store (static_cast<double> (d), std::memory_order_relaxed); return;
        case wetLevelParameter: wetLevel.store (static_cast<double> (d), std::memory_order_relaxed); return;
        case hpfFrequencyParameter: highPassFrequency.store (d, std::memory_order_relaxed); break;
        case lpfFrequencyParameter: lowPassFrequency.store (d, std::memory_order_relaxed); break;
        default:
        {
            const int r = reverberatorIndexOf (index);
            if (crossfadedParametersRegistered && isCrossfaded (r))
            {
                // Queued; the standby reverberator takes it at the start of a block and the output fades to it.
                reverbCrossfader.setParameter (r, static_cast<double> (d));
                return;
            }
            reverberatorValues[static_cast<size_t> (r)].store (static_cast<double> (d), std::memory_order_relaxed);
            break;
        }
    }
    // Raised after the value is stored, with release order: a thread that reads the new version
    // with acquire also sees the value. Raising it first could let a block mark the version as
    // applied while still reading the old value.
    settingsVersion.fetch_add (1, std::memory_order_release);
}

void LongPlateReverb::applyPendingSettings()
{
    // The version is read before the values. A change landing in between may already be picked up
    // below, but its version is still ahead of appliedVersion, so the next call looks again and
    // nothing is lost.
    const unsigned version = settingsVersion.load (std::memory_order_acquire);
    if (version == appliedVersion)
        return;
    appliedVersion = version;

    auto& active = reverbCrossfader.getActiveInstance();
    for (int i = 0; i < Reverberator::numParameters; ++i)
    {
        // Once registered, these two no longer reach the array, so their entries there are out of
        // date and would undo the latest crossfaded setting.
        if (crossfadedParametersRegistered && isCrossfaded (i))
            continue;
        const double v = reverberatorValues[static_cast<size_t> (i)].load (std::memory_order_relaxed);
        // Both instances are compared, since they swap roles after a crossfade and a difference in
        // the standby one would be heard only later.
        if (! (v == active.getParameter (i)) || ! (v == reverbCrossfader.getStandbyInstance().getParameter (i)))
            reverbCrossfader.setParameter (i, v); // both reverberators at once
    }

    const float hp = highPassFrequency.load (std::memory_order_relaxed);
    const float lp = lowPassFrequency.load (std::memory_order_relaxed);
    // Coefficients are recomputed only for a changed frequency; the filter memory is kept, so the
    // sound carries on through the change.
    for (auto* f : { &hpfLeft, &hpfRight })
        if (f->frequency != hp)
        {
            f->frequency = hp;
            f->updateCoefficients();
        }
    for (auto* f : { &lpfLeft, &lpfRight })
        if (f->frequency != lp)
        {
            f->frequency = lp;
            f->updateCoefficients();
        }
}

void LongPlateReverb::setStandbyInputFade (float rate)
{
    // Rounded up to whole samples: 10 ms is 441 samples at 44100 Hz, and 220.5 becomes 221 at
    // 22050 Hz.
    reverbCrossfader.setStandbyInputFadeLength (static_cast<int> (std::ceil (standbyInputFadeMillis * static_cast<double> (rate) / 1000.0)));
}

void LongPlateReverb::onSampleRateChange (float rate)
{
    applyPendingSettings();
    reverbCrossfader.setSampleRate (rate); // restarts the fade position, clears both reverberators
    setStandbyInputFade (rate);
    for (auto* glide : { &enable, &wetGlide, &dryGlide })
        glide->setLength (glideMillis, static_cast<double> (rate));
    // The cutoffs are in Hz, so the same frequency needs new coefficients at the new rate, even
    // though applyPendingSettings would see no change in frequency.
    for (auto* f : { &hpfLeft, &hpfRight, &lpfLeft, &lpfRight })
    {
        f->sampleRate = rate;
        f->updateCoefficients();
    }
    // Comes after the new rate is set, because a time in milliseconds covers more samples at a
    // higher rate: 200 ms is 8820 samples at 44100 Hz and 19200 at 96000 Hz.
    reserveReverberatorLines();
}

void LongPlateReverb::onBlockSizeChange (int size)
{
    reverbCrossfader.setBlockSize (size);
    dryCopies.setBlockSize (size);
}

void LongPlateReverb::onMemoryReset()
{
    reverbCrossfader.resetMemory();
    for (auto* f : { &hpfLeft, &hpfRight, &lpfLeft, &lpfRight })
        f->x1 = f->x2 = f->y1 = f->y2 = 0.0;
    for (int i = 0; i < 4; ++i)
        std::fill (dryCopies.getBuffer (i), dryCopies.getBuffer (i) + dryCopies.getCapacity(), 0.0);
    // Nothing is left to fade from: the levels stand at their values, the fade where the mode puts it.
    wetGlide.reset (getWetLevel());
    dryGlide.reset (getDryLevel());
    const auto mode = getEffectiveProcessingMode();
    enable.reset (mode == ProcessingMode::Bypass || mode == ProcessingMode::Mute ? 0.0 : 1.0);
    // Makes the next prepareBlock finish the glides at once, and lets isFadingOut drop a fade for
    // sound that was never heard.
    playedSinceReset = false;
}

void LongPlateReverb::prepareToFadeIn()
{
    // Clearing a reverb that is still audible would cut its tail with a click; in that case the
    // fade simply turns round.
    if (isSounding())
        return;
    reverbCrossfader.resetMemory();
    for (auto* f : { &hpfLeft, &hpfRight, &lpfLeft, &lpfRight })
        f->x1 = f->x2 = f->y1 = f->y2 = 0.0;
}

void LongPlateReverb::prepareBlock()
{
    applyPendingSettings();
    // Switched on, the reverb takes its input up slowly; switched off, it lets go of it quickly (what plays
    // next does not enter the fading reverb). A switch flipped while the fade runs turns it round where it
    // is, at the length it had (no corner), so a reverb switched on and off again at once is barely heard.
    if (! enable.isGliding() && enable.getTarget() != (bypassing ? 0.0 : 1.0))
        enable.setLength (bypassing ? glideMillis : switchOnFadeMillis, static_cast<double> (getSampleRate()));
    // The length is chosen above, before the target moves, and only when no fade is running. A
    // settled reverb switched on gets 30 ms; one switched off again half-way keeps that length on
    // its way back down.
    enable.setTarget (bypassing ? 0.0 : 1.0);
    wetGlide.setTarget (getWetLevel());
    dryGlide.setTarget (getDryLevel());
    if (! playedSinceReset)
    {
        // Nothing has been heard since the reverb was built or reset: it starts as it is set.
        playedSinceReset = true;
        for (auto* glide : { &enable, &wetGlide, &dryGlide })
            glide->finish();
    }
}

// The result points either at the input itself or at scratch, so scratch has to stay untouched
// until the reverberators have read it.
const double* LongPlateReverb::fadedInput (const double* in, double* scratch, int n) const
{
    if (! enable.isGliding() && enable.getCurrent() == 1.0)
        return in;
    // A copy of the glide is stepped, not the member. Left input, right input and both mixes of a
    // chunk thus follow the same gains, and advanceGlides moves the member on once at the end.
    SmoothGlide<double> e = enable;
    for (int i = 0; i < n; ++i)
        scratch[i] = in[i] * e.next();
    return scratch;
}

void LongPlateReverb::advanceGlides (int k)
{
    // Must be called once per chunk, after the last mix and with the same k; a second call would
    // make the fades run too fast and leave a jump between chunks.
    enable.skip (k);
    wetGlide.skip (k);
    dryGlide.skip (k);
}

// Not a plain query: before the first block since a reset it also forces the fade to 0.
bool LongPlateReverb::isFadingOut()
{
    if (! playedSinceReset)
        enable.reset (0.0); // bypassed before it was ever heard: nothing to fade out
    return isSounding();
}

void LongPlateReverb::settleWhileSilent()
{
    applyPendingSettings();
    // Counts as having played, so a reverb that began in Bypass fades in when switched on instead
    // of starting at full level.
    playedSinceReset = true;
    wetGlide.reset (getWetLevel());
    dryGlide.reset (getDryLevel());
}

template <typename Hook>
void LongPlateReverb::runFadingOut (Hook&& hook)
{
    // The flag makes prepareBlock, called inside the hook, aim the fade at 0. It is taken back
    // straight afterwards, so that an ordinary block aims at 1 again.
    bypassing = true;
    hook();
    bypassing = false;
    // A fade usually spans several blocks: 10 ms at 44100 Hz is 441 samples, so with blocks of 128
    // the reverb falls silent in about the fourth. Until then the tail in memory is still needed.
    if (! isSounding())
        prepareToFadeIn(); // silent now: cleared for whenever it plays next
}

void LongPlateReverb::onProcessMonoBypass (double* in, double* out, int n)
{
    // isFadingOut has to come first, since it settles whether there is anything to fade. Once
    // silent, the base class's bypass handles the block and the reverberators are not run.
    if (! isFadingOut())
    {
        settleWhileSilent();
        return AudioProcessor::onProcessMonoBypass (in, out, n);
    }
    runFadingOut ([&] { onProcessMono (in, out, n); });
}

void LongPlateReverb::onProcessMonoToStereoBypass (double* in, double* outL, double* outR, int n)
{
    if (! isFadingOut())
    {
        settleWhileSilent();
        return AudioProcessor::onProcessMonoToStereoBypass (in, outL, outR, n);
    }
    runFadingOut ([&] { onProcessMonoToStereo (in, outL, outR, n); });
}

void LongPlateReverb::onProcessStereoBypass (double* inL, double* inR, double* outL, double* outR, int n)
{
    if (! isFadingOut())
    {
        settleWhileSilent();
        return AudioProcessor::onProcessStereoBypass (inL, inR, outL, outR, n);
    }
    runFadingOut ([&] { onProcessStereo (inL, inR, outL, outR, n); });
}

void LongPlateReverb::runFilters (VicanekFilter<double>& hpf, VicanekFilter<double>& lpf, double* samples, int n)
{
    // Filtering the whole chunk with one filter and then the other gives the same result as going
    // sample by sample, because the low-pass feeds nothing back into the high-pass.
    for (int i = 0; i < n; ++i)
        samples[i] = hpf.processSample (samples[i]);
    for (int i = 0; i < n; ++i)
        samples[i] = lpf.processSample (samples[i]);
}

void LongPlateReverb::runFilters (VicanekFilter<double>& hpfL, VicanekFilter<double>& lpfL, double* left,
                                  VicanekFilter<double>& hpfR, VicanekFilter<double>& lpfR, double* right, int n)
{
    if (FilterPairRun::suits (hpfL, hpfR) && FilterPairRun::suits (lpfL, lpfR))
    {
        // The two channels side by side in pairs: one vector recursion per filter kind.
        FilterPairRun high (hpfL, hpfR), low (lpfL, lpfR);
        for (int i = 0; i < n; ++i)
        {
            const auto y = low.step (high.step (FilterPairRun::Pair { left[i], right[i] }));
            left[i] = y[0];
            right[i] = y[1];
        }
        return;
    }
    // Both channels in one loop: the two recursions are independent, so they overlap in the pipeline.
    for (int i = 0; i < n; ++i)
    {
        left[i] = hpfL.processSample (left[i]);
        right[i] = hpfR.processSample (right[i]);
    }
    for (int i = 0; i < n; ++i)
    {
        left[i] = lpfL.processSample (left[i]);
        right[i] = lpfR.processSample (right[i]);
    }
}

void LongPlateReverb::mix (double* out, const double* dry, int n) const
{
    // The short loop below leaves the switch fade out, so it holds only while that fade rests at
    // exactly 1 and both levels stand still.
    if (enable.isGliding() || wetGlide.isGliding() || dryGlide.isGliding() || enable.getCurrent() != 1.0)
        return mixGliding (out, dry, n);
    const double wet = wetGlide.getCurrent();
    const double dryGain = dryGlide.getCurrent();
    for (int i = 0; i < n; ++i)
        out[i] = out[i] * wet + dryGain * dry[i];
}

void LongPlateReverb::mixGliding (double* out, const double* dry, int n) const
{
    SmoothGlide<double> e = enable, wet = wetGlide, dryGain = dryGlide;
    for (int i = 0; i < n; ++i)
    {
        // The switch fade blends from the plain input to the full effect, so at 0 the output is
        // the input at unity gain, whatever Dry Level says. With dry 0.5, reverb 0.2, wet level
        // 0.5 and dry level 1, the effect is 0.6; at a fade of 0.25 the output is 0.5 + 0.1 * 0.25
        // = 0.525.
        const double effect = out[i] * wet.next() + dryGain.next() * dry[i];
        out[i] = dry[i] + (effect - dry[i]) * e.next();
    }
}

// Blocks longer than the dry copies are processed in pieces of their capacity: nothing grows here.

void LongPlateReverb::onProcessMono (double* in, double* out, int n)
{
    prepareBlock();
    const int capacity = dryCopies.getCapacity();
    for (int done = 0; done < n;)
    {
        // With a capacity of 512, a block of 1200 runs as 512, 512 and 176. The capacity must be
        // at least 1, or done would never move on.
        const int k = std::min (n - done, capacity);
        double* dry = dryCopies.getBuffer (0);
        // Copied before anything is written to out, which may be the same memory as in; the mix
        // still needs the untouched input afterwards.
        std::memcpy (dry, in + done, sizeof (double) * static_cast<size_t> (k));
        reverbCrossfader.process (fadedInput (dry, dryCopies.getBuffer (2), k), out + done, k);
        runFilters (hpfLeft, lpfLeft, out + done, k);
        mix (out + done, dry, k);
        advanceGlides (k);
        done += k;
    }
}

void LongPlateReverb::onProcessMonoToStereo (double* in, double* outL, double* outR, int n)
{
    prepareBlock();
    const int capacity = dryCopies.getCapacity();
    for (int done = 0; done < n;)
    {
        const int k = std::min (n - done, capacity);
        double* dry = dryCopies.getBuffer (0);
        std::memcpy (dry, in + done, sizeof (double) * static_cast<size_t> (k));
        reverbCrossfader.process (fadedInput (dry, dryCopies.getBuffer (2), k), outL + done,
                                  outR + done, k);
        runFilters (hpfLeft, lpfLeft, outL + done, hpfRight, lpfRight, outR + done, k);
        // Both sides mix against the one mono copy, and from the same glide positions, since the
        // glides advance only after the second mix.
        mix (outL + done, dry, k);
        mix (outR + done, dry, k);
        advanceGlides (k);
        done += k;
    }
}

void LongPlateReverb::onProcessStereo (double* inL, double* inR, double* outL, double* outR, int n)
{
    prepareBlock();
    const int capacity = dryCopies.getCapacity();
    for (int done = 0; done < n;)
    {
        const int k = std::min (n - done, capacity);
        double* dryL = dryCopies.getBuffer (0);
        double* dryR = dryCopies.getBuffer (1);
        // Both inputs are saved before the crossfader writes either output, so an output may share
        // memory with either input.
        std::memcpy (dryL, inL + done, sizeof (double) * static_cast<size_t> (k));
        std::memcpy (dryR, inR + done, sizeof (double) * static_cast<size_t> (k));
        // Buffers 0 and 1 hold the dry inputs, 2 and 3 the faded ones. The two faded inputs need
        // separate scratch, as the crossfader reads both in one call.
        reverbCrossfader.process (fadedInput (dryL, dryCopies.getBuffer (2), k),
                                  fadedInput (dryR, dryCopies.getBuffer (3), k), outL + done,
                                  outR + done, k);
        runFilters (hpfLeft, lpfLeft, outL + done, hpfRight, lpfRight, outR + done, k);
        mix (outL + done, dryL, k);
        mix (outR + done, dryR, k);
        advanceGlides (k);
        done += k;
    }
}

} // namespace Corvane
