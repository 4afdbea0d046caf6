/*
 * Runs a mono signal through a cabinet response that depends on a four-value position, then three
 * peak filters and, for stereo output, a pan. Two Cores sit in a crossfader: while one is heard,
 * position or filter changes are rendered into the standby one. A change is stored as a wish and
 * counted; renderPendingChanges() renders it and sets handOver to ready, and the audio thread then
 * starts the crossfade in takeReadyRendering() and sets it back to idle. renderLock serialises the
 * rendering, while the audio path here shares only atomics and data published through handOver.
 */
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

// Starts a filter as a neutral peak: gain is a linear factor, so 1.0 means 0 dB. Callers then
// overwrite frequency, gain and Q and must call updateCoefficients() again.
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

// Used by both Talvik4 and its Cores, so an index and a normalised value mean the same in each and
// can be forwarded unchanged.
void Talvik4::registerParameters (ProgrammableComponent& c)
{
    // Defaults are normalised, not in the range's units: 0.5 on -18..18 is 0 dB, and 0.045 on
    // 0.1..20 is a Q of about 0.1 + 0.045 * 19.9 = 0.996.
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
    // Tested before the range lookup, so an index outside the parameters is ignored instead of
    // being looked up.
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
            // The pad takes both coordinates at once, so a change of either passes the stored
            // pair. Once the owner renders positions, a new value is only stored, which lets the
            // audio thread set it without rendering anything.
            if (! positionRenderedByOwner)
                radialProcessor.setPadPosition (getParameterValueInRange (X), getParameterValueInRange (Y));
            break;
        case Z:
            if (! positionRenderedByOwner)
                radialProcessor.setZ (normalised);
            break;
        case W:
            if (! positionRenderedByOwner)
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
        case Peak1Gain:
        case Peak2Gain:
        case Peak3Gain:
        case Peak1Q:
        case Peak2Q:
        case Peak3Q:
        {
            // Kept as words the audio thread turns into coefficients at its next block start.
            const int band = (index - Peak1Freq) / 3;
            // Relies on the nine peak parameters being numbered in a row as frequency, gain, Q per
            // band. Peak2Gain is 4 past Peak1Freq, giving band 4 / 3 = 1 and field 4 % 3 = 1.
            const int field = (index - Peak1Freq) % 3;
            // Only the gain field is converted, from decibels to a linear factor: 6 dB is stored
            // as about 1.995 and 0 dB as exactly 1, the value onProcessMono() compares with.
            peakSettings[band][field].store (field == 1 ? std::pow (10.0f, v / 20.0f) : v, std::memory_order_relaxed);
            // Raised after the setting is stored, with release order, so a thread that sees the
            // new count also sees the new setting.
            peakChanges.fetch_add (1, std::memory_order_release);
            // Any gain change switches the stage on, even one to 0 dB; from then on
            // onProcessMono() decides per band whether to filter.
            if (field == 1)
                peakStageActive.store (true, std::memory_order_relaxed);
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

// Takes normalised X, Y, Z, W. X and Y are mapped to their ranges (0.75 on -1..1 becomes 0.5), Z
// and W are passed as they are. The stored parameter values are neither read nor changed.
void Talvik4::Core::renderPosition (const float* p)
{
    radialProcessor.setPosition (getParameterRange (X).getValueFor (p[0]), getParameterRange (Y).getValueFor (p[1]), p[2],
                                 p[3]);
}

void Talvik4::Core::onSampleRateChange (float rate)
{
    radialProcessor.setSampleRate (rate);
    for (auto& filter : peakFilters)
        filter.sampleRate = rate;
    // Coefficients depend on the rate, so they are rebuilt even though no setting has changed and
    // the counter stands still.
    takePeakSettings (true);
}

// Builds a fresh filter from the stored settings instead of copying the one in peakFilters, which
// the audio thread may be updating. The result can therefore be ahead of what is heard until the
// next block starts.
VicanekFilter<float> Talvik4::Core::getPeakFilter (int i) const
{
    VicanekFilter<float> filter;
    setUpPeak (filter, getSampleRate());
    filter.frequency = peakSettings[i][0].load (std::memory_order_relaxed);
    filter.gain = peakSettings[i][1].load (std::memory_order_relaxed);
    filter.q = peakSettings[i][2].load (std::memory_order_relaxed);
    filter.updateCoefficients();
    return filter;
}

void Talvik4::Core::takePeakSettings (bool always)
{
    // Read before the settings: a change that lands while they are being copied raises the counter
    // beyond the value noted here, so the next block reads them again.
    const int changes = peakChanges.load (std::memory_order_acquire);
    if (! always && changes == peakChangesTaken)
        return;
    peakChangesTaken = changes;
    for (int band = 0; band < 3; ++band)
    {
        auto& filter = peakFilters[band];
        filter.frequency = peakSettings[band][0].load (std::memory_order_relaxed);
        filter.gain = peakSettings[band][1].load (std::memory_order_relaxed);
        filter.q = peakSettings[band][2].load (std::memory_order_relaxed);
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
    takePeakSettings (false);
    radialProcessor.processMono (input, output, n);
    // The peaks work in place on the cabinet's output. An empty block must stop here, because the
    // code below reads output[n - 1].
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
        // Must follow the line for x2, which needs the old x1 when the block has one sample: with
        // n = 1 the old x1 moves to x2 and output[0] becomes x1.
        filter.x1 = filter.y1 = static_cast<double> (output[n - 1]);
    }
}

void Talvik4::Core::onProcessMonoToStereo (float* input, float* left, float* right, int n)
{
    onProcessMono (input, left, n);
    // A negative n would turn into a huge size when cast, so it is replaced by 0.
    std::memcpy (right, left, sizeof (float) * static_cast<size_t> (n > 0 ? n : 0));
    const float pan = panning.load (std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        // A linear pan: 0 leaves only the left side, 1 only the right, and 0.5 gives each side
        // half the amplitude. The value is read once per block, so both sides use the same one.
        left[i] *= 1.0f - pan;
        right[i] *= pan;
    }
}

//==============================================================================
namespace
{
// Ownership goes to the caller, while keep holds a plain pointer. This gives each core a fixed
// index, whichever one is active at the moment.
std::unique_ptr<Talvik4::Core> makeCore (const Talvik4::IRHandler* grid, float rate, Talvik4::Core*& keep)
{
    auto core = std::make_unique<Talvik4::Core> (grid, rate);
    keep = core.get();
    return core;
}
} // namespace

// The filter is compared by address and length, not by content, so new coefficients written into
// the same buffer do not count as a change.
bool Talvik4::Rendering::operator== (const Rendering& other) const
{
    for (int k = 0; k < 4; ++k)
        if (! (position[k] == other.position[k]))
            return false;
    return filter == other.filter && filterLength == other.filterLength;
}

Talvik4::Talvik4 (const IRHandler* grid, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<float> ("Talvik4", NumParameters, 1, 2, sampleRate)
    , cores (makeCore (grid, sampleRate, coreAt[0]), makeCore (grid, sampleRate, coreAt[1]), 200.0f, ScaleType::linear)
{
    for (auto& p : wantedPosition)
        p.store (0.0f, std::memory_order_relaxed);
    registerParameters (*this);
    for (int index : { X, Y, Z, W })
        cores.addCrossfadedParameter (index);
    // The standby core hears the input for about a cabinet response's length before it is faded in, so
    // its convolution is full when it is heard (from silence it would start with an onset of its own).
    cores.setWarmUpMillis (warmUpMillis);
    // Both cores rendered the default position when they were built; from now on the worker renders.
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < 4; ++k)
            rendered[c].position[k] = coreAt[c]->getParameterValue (X + k);
        coreAt[c]->setPositionRenderedByOwner (true);
    }
    reloadProgram();
    // Comes last because the worker may use this object from here on, so the cores and their
    // rendered records must be complete.
    MicrophoneRenderThread::add (*this);
}

Talvik4::~Talvik4()
{
    // Runs before the members are destroyed, as the worker uses the cores and renderLock.
    MicrophoneRenderThread::remove (*this);
}

// The range must match in both places: this class forwards normalised values and each core
// converts them with its own range.
void Talvik4::setParameterRange (int index, const Range<float>& range)
{
    ProgrammableSpecializedAudioProcessor<float>::setParameterRange (index, range);
    cores.setParameterRange (index, range);
}

// Sets the filter on both cores at once, without a crossfade. Rendered and wanted records are
// updated together, so the worker finds no filter difference left to render.
void Talvik4::setPostProcessingFilter (const float* kernel, int length)
{
    const std::lock_guard<std::mutex> guard (renderLock);
    for (int c = 0; c < 2; ++c)
    {
        coreAt[c]->getRadialProcessor().setPostProcessingFilter (kernel, length);
        rendered[c].filter = kernel;
        rendered[c].filterLength = length;
    }
    wantedFilter = kernel;
    wantedFilterLength = length;
}

// Only notes the wish. The pointer is kept and read later by the worker, so the caller's buffer
// must stay valid and unchanged until then.
void Talvik4::setPostProcessingFilterCrossfaded (const float* kernel, int length)
{
    {
        const std::lock_guard<std::mutex> guard (renderLock);
        // Asking for the same filter again must not raise the count, since a higher count makes
        // takeReadyRendering() drop a warm-up in progress.
        if (wantedFilter != kernel || wantedFilterLength != length)
            wantedChanges.fetch_add (1, std::memory_order_release);
        wantedFilter = kernel;
        wantedFilterLength = length;
    }
    // Called after the lock is released, so the woken worker does not have to wait for it.
    MicrophoneRenderThread::wake();
}

int Talvik4::activeCoreIndex()
{
    return &getActiveCore() == coreAt[0] ? 0 : 1;
}

// Returns true only if it rendered something and left it for the audio thread.
bool Talvik4::renderPendingChanges()
{
    const std::lock_guard<std::mutex> guard (renderLock);
    // A rendering waiting for the audio thread, or a crossfade still running, keeps both cores as they
    // are: the standby core is in use either way.
    if (handOver.load (std::memory_order_acquire) != idle || cores.isCrossfading())
        return false;

    // The count is read before the wish. A change arriving in between may already be rendered, but
    // it leaves the count higher than noted, so it is looked at once more and not lost.
    const unsigned changes = wantedChanges.load (std::memory_order_acquire);
    const Rendering wanted = wantedRendering();
    const int active = activeCoreIndex();
    // The heard core already matches, for instance on the first pass after a crossfade to it has
    // ended. Only here and in renderNow() is a wish marked as settled.
    if (rendered[active] == wanted)
    {
        settledChanges.store (changes, std::memory_order_release);
        return false;
    }
    renderCore (1 - active, wanted);
    for (int k = 0; k < 4; ++k)
        readyPosition[k] = wanted.position[k];
    readyChanges = changes;
    // The release order publishes readyPosition and readyChanges, which are plain members; they
    // must be written before this and left alone until the audio thread sets idle.
    handOver.store (ready, std::memory_order_release);
    return true;
}

// The caller must hold renderLock, because the filter pointer and its length are plain members
// that have to be read as a pair.
Talvik4::Rendering Talvik4::wantedRendering() const
{
    Rendering wanted;
    for (int k = 0; k < 4; ++k)
        wanted.position[k] = wantedPosition[k].load (std::memory_order_relaxed);
    wanted.filter = wantedFilter;
    wanted.filterLength = wantedFilterLength;
    return wanted;
}

// Does nothing if the core already holds this rendering. Otherwise a changed filter is loaded
// first and the position is rendered after it, even if only the filter differs.
void Talvik4::renderCore (int index, const Rendering& wanted)
{
    if (rendered[index] == wanted)
        return;
    Core& core = *coreAt[index];
    if (rendered[index].filter != wanted.filter || rendered[index].filterLength != wanted.filterLength)
        core.getRadialProcessor().loadPostProcessingFilter (wanted.filter, wanted.filterLength);
    core.renderPosition (wanted.position);
    rendered[index] = wanted;
}

// Brings both cores to the wish directly, with no crossfade. It takes renderLock itself, so the
// caller must not hold it.
void Talvik4::renderNow()
{
    const std::lock_guard<std::mutex> guard (renderLock);
    const unsigned changes = wantedChanges.load (std::memory_order_acquire);
    const Rendering wanted = wantedRendering();
    for (int c = 0; c < 2; ++c)
    {
        renderCore (c, wanted);
        for (int k = 0; k < 4; ++k)
            coreAt[c]->setParameterValue (X + k, wanted.position[k]);
    }
    settledChanges.store (changes, std::memory_order_release);
    // Drops a rendering still waiting for the audio thread; both cores now hold the newest wish,
    // so there is nothing to fade to.
    handOver.store (idle, std::memory_order_release);
}

// Covers the stages of a change in turn: wished but not settled, rendered and waiting, and being
// faded in. It takes no lock.
bool Talvik4::isChangeOnItsWay() const
{
    return cores.isCrossfading() || handOver.load (std::memory_order_acquire) == ready
           || wantedChanges.load (std::memory_order_acquire) != settledChanges.load (std::memory_order_acquire);
}

void Talvik4::takeReadyRendering()
{
    // A newer wish than the core warming up unheard: the warm-up is dropped, and the worker (which looks
    // every millisecond after a rendering) renders the newer one into the standby core.
    if (cores.isWarmingUp() && wantedChanges.load (std::memory_order_acquire) != warmingChanges)
        cores.abandonWarmUp();
    if (handOver.load (std::memory_order_acquire) != ready || cores.isCrossfading())
        return;
    // The standby core's kernel is already published to its cabinet; its stored position values follow
    // (they render nothing), so that after the swap both cores report the same values.
    auto& standby = cores.getStandbyProcessor();
    for (int k = 0; k < 4; ++k)
        standby.setParameterValue (X + k, readyPosition[k]);
    // Remembers which wish is being warmed up, so that a later count reveals a newer one.
    warmingChanges = readyChanges;
    cores.beginCrossfade();
    // Must come after beginCrossfade(). If idle were set first, the worker could see neither a
    // waiting rendering nor a crossfade and render into the core about to be heard.
    handOver.store (idle, std::memory_order_release);
}

void Talvik4::getPostProcessingFilterToMatchKernelAtNormalizedPosition (float* output, const float* target,
                                                                       int targetLength, float x, float y, float z,
                                                                       float w)
{
    // Keeps the worker from rendering or changing the wanted filter while the active core is being
    // used for the match.
    const std::lock_guard<std::mutex> guard (renderLock);
    Core& core = getActiveCore();
    const float px = core.getParameterRange (X).getValueFor (x);
    const float py = core.getParameterRange (Y).getValueFor (y);
    core.getRadialProcessor().getPostProcessingFilterToMatchKernelAtNormalizedPosition (output, target, targetLength, px,
                                                                                       py, z, w);
}

void Talvik4::onSampleRateChange (float rate)
{
    {
        const std::lock_guard<std::mutex> guard (renderLock);
        cores.setSampleRate (rate);
    }
    // Outside the block above because renderNow() locks renderLock again, and a std::mutex locked
    // twice by one thread would deadlock.
    renderNow();
}

void Talvik4::onBlockSizeChange (int n)
{
    const std::lock_guard<std::mutex> guard (renderLock);
    cores.setBlockSize (n);
}

void Talvik4::onMemoryReset()
{
    cores.resetMemory();
}

void Talvik4::onProcessMono (float* input, float* output, int n)
{
    takeReadyRendering();
    cores.processMono (input, output, n);
}

void Talvik4::onProcessMonoToStereo (float* input, float* left, float* right, int n)
{
    takeReadyRendering();
    cores.processMonoToStereo (input, left, right, n);
}

// Positions become a wish for the worker; the other parameters go straight to the cores and are
// not crossfaded through a rendering.
void Talvik4::onParameterValueChange (int index, float value)
{
    if (index >= X && index <= W)
    {
        // Positions are normalised; anything else (from a damaged preset or state) is held at the pad's edge.
        const float limited = value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
        // The limit turns 1.2 into 1 and NaN into 0, as NaN fails the first comparison; a NaN
        // would never compare equal and so never settle. exchange() returns the earlier value, so
        // only a real change is counted, after the new value is stored.
        if (wantedPosition[index - X].exchange (limited, std::memory_order_relaxed) != limited)
            wantedChanges.fetch_add (1, std::memory_order_release);
        MicrophoneRenderThread::wake();
        return;
    }
    if (index >= 0 && index < NumParameters)
        cores.setParameterValue (index, value);
}

} // namespace Corvane
