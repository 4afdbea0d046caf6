/*
 * Turns a position on a four-dimensional grid of impulse responses into one convolution kernel and
 * gives it to the cabinet. A position change runs refreshState(), which finds the surrounding
 * cell, then refreshWeights(), then refreshIR(), which blends, filters, resamples and installs the
 * kernel. A new correction filter or sample rate leaves the cell alone and enters at refreshIR().
 * All renderings share renderBuffer, resampleBuffer and the two filter convolvers, so two must not
 * run at once. Audio blocks go straight to the cabinet.
 */
#include <models/RadialIR4DCabinetProcessor.h>

#include <corvane_dsp/ImpulseResponseFunctions.h>

#include <algorithm>
#include <cmath>

namespace Corvane
{

namespace
{
// Rounds up, so 5 gives 8, and anything below 2 gives 1. The bound of 2^30 stops the doubling
// before p overflows an int.
int powerOfTwoAtLeast (int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

/** Length of a kernel without its trailing samples below 1e-6, never below 64 (nor above length). */
int trimmedLength (const float* kernel, int length)
{
    int kept = length;
    while (kept > 64 && std::fabs (kernel[kept - 1]) < 1.0e-6f)
        --kept;
    return kept;
}

/** The value limited to [low, high]; not-a-number becomes low. Positions arrive from stored presets and
    states, so nothing outside the grid may ever reach the table indices. */
float limited (float value, float low, float high)
{
    // Written as a negated comparison because every comparison with not-a-number is false, so this
    // branch catches it.
    if (! (value >= low))
        return low;
    return value > high ? high : value;
}
} // namespace

RadialIR4DCabinetProcessor::IRHandler::IRHandler (int c, int a, int d, int r, int s, float rate)
    : nc (c), na (a), nd (d), nr (r), ns (s), sampleRate (rate)
{
    // Widened before multiplying so that large dimensions cannot overflow an int. Outside the
    // accepted range the table stays null and tableSize 0.
    const long long size = static_cast<long long> (na) * nc * nd * nr;
    if (na > 0 && nc > 0 && nd > 0 && nr > 0 && size >= 1 && size < (1 << 20))
    {
        tableSize = static_cast<int> (size);
        // The trailing parentheses set every entry to null, which refreshIR() takes as a missing
        // response.
        table = new const float*[static_cast<size_t> (tableSize)]();
    }
}

RadialIR4DCabinetProcessor::IRHandler::~IRHandler()
{
    delete[] table;
}

// The grid is kept by pointer and its table and samples are read at each rendering, so both must
// outlive the processor. The start position is the pad centre, which gives radius 0.
RadialIR4DCabinetProcessor::RadialIR4DCabinetProcessor (const IRHandler& g, float sampleRate, float size, float originX,
                                                        float originY)
    : SpecializedAudioProcessor<float> (1, 1, sampleRate)
    , padSize (size)
    , padOriginX (originX)
    , padOriginY (originY)
    , padX (originX + size / 2.0f)
    , padY (originY + size / 2.0f)
    , grid (&g)
    , cabinet (sampleRate)
{
    bufferCapacity = powerOfTwoAtLeast (std::max (1, grid->ns));
    renderBuffer.assign (static_cast<size_t> (bufferCapacity), 0.0f);
    // Room for host rates up to about 16 times the grid rate before refreshIR() has to enlarge it:
    // 1000 samples give a capacity of 1024 and 16384 entries here.
    resampleBuffer.assign (static_cast<size_t> (bufferCapacity) * 16u, 0.0f);
    copyRenderSettings();
    resampler.prepare (grid->sampleRate, sampleRate);
    cabinet.setDelayReadMode (DelayMixer<float>::ReadMode::fractional);
    setGridFilter();
    refreshState();
}

RadialIR4DCabinetProcessor::~RadialIR4DCabinetProcessor() = default;

void RadialIR4DCabinetProcessor::copyRenderSettings()
{
    // Copied once, at construction: later changes to these grid fields do not reach this
    // processor, whereas the table and ns are read from the grid each time.
    distanceDelay = grid->distanceDelay;
    zRange = Range<float> { grid->zMin, grid->zMax, ScaleType::linear, 0.0f, 0.0f, true, true };
    radiusGainSlope = grid->radiusGainSlope;
    zGainSlope = grid->zGainSlope;
    wGainSlope = grid->wGainSlope;
    gainOffset = grid->gainOffset;
}

void RadialIR4DCabinetProcessor::setGridFilter()
{
    // Without a grid filter a unit impulse takes its place, so refreshIR() can run the same steps
    // either way.
    if (grid->postFilter != nullptr && grid->ns > 0)
        gridFilterConvolver.setKernelAndBlockSize (grid->postFilter, trimmedLength (grid->postFilter, grid->ns), 64, 0.0f);
    else
        gridFilterConvolver.setKernelAndBlockSize (FFTConvolver<float>::dirac, 64, 64, 0.0f);
}

void RadialIR4DCabinetProcessor::setPadPosition (float x, float y)
{
    // With a pad of size 200 at origin 0, x = 0.5 gives padX 150. The y axis is flipped, so y =
    // 0.5 gives padY 50.
    padX = padOriginX + padSize * (limited (x, -1.0f, 1.0f) + 1.0f) / 2.0f;
    padY = padOriginY + padSize * (1.0f - limited (y, -1.0f, 1.0f)) / 2.0f;
    refreshState();
}

void RadialIR4DCabinetProcessor::setZ (float value)
{
    z = value;
    refreshState();
}

void RadialIR4DCabinetProcessor::setW (float value)
{
    w = value;
    refreshState();
}

// Sets all four coordinates before a single rendering; separate setters would render once per
// call, at positions in between.
void RadialIR4DCabinetProcessor::setPosition (float x, float y, float zValue, float wValue)
{
    padX = padOriginX + padSize * (limited (x, -1.0f, 1.0f) + 1.0f) / 2.0f;
    padY = padOriginY + padSize * (1.0f - limited (y, -1.0f, 1.0f)) / 2.0f;
    z = zValue;
    w = wValue;
    refreshState();
}

void RadialIR4DCabinetProcessor::refreshState()
{
    // Inverts the mapping of setPadPosition(): padX 150 on the pad of size 200 gives 0.5 again.
    // The limits absorb rounding at the edges.
    const float x = limited (((padX - padOriginX) / padSize - 0.5f) * 2.0f, -1.0f, 1.0f);
    const float y = limited (((padY - padOriginY) / padSize - 0.5f) * -2.0f, -1.0f, 1.0f);
    z = limited (z, 0.0f, 1.0f);
    w = limited (w, 0.0f, 1.0f);

    // The pad's corners lie outside the unit circle; (1, 1) has length 1.41 and is treated as
    // radius 1.
    radius = limited (std::sqrt (x * x + y * y), 0.0f, 1.0f);
    {
        // With nc = 5, radius 0.6 lands at 2.4 and picks rings 2 and 3. Radius 1 lands on the last
        // ring, so the cell steps back to 3 and 4 and the weight falls entirely on ring 4.
        const int h = grid->nc - 1;
        const int l = static_cast<int> (radius * static_cast<float> (h));
        radiusIndex0 = l < h ? l : l - 1;
        radiusIndex1 = l < h ? l + 1 : l;
    }

    constexpr float twoPi = 6.2831855f;
    float a = std::atan2 (y, x);
    if (a < 0.0f)
        a += twoPi;
    angle = a / twoPi;
    {
        // Sides form a circle, so the last one neighbours side 0: with na = 8, angle 0.9 lands at
        // 7.2 and picks sides 7 and 0. An angle rounded up to exactly 1 picks the same pair.
        const int na = grid->na;
        int o = static_cast<int> (angle * static_cast<float> (na));
        o = std::min (std::max (o, 0), na);
        if (o < na)
            o += 1;
        sideIndex0 = o - 1;
        sideIndex1 = o == na ? 0 : o;
    }
    {
        const int h = grid->nd - 1;
        const int b = static_cast<int> (z * static_cast<float> (h));
        zIndex0 = b < h ? b : b - 1;
        zIndex1 = b < h ? b + 1 : b;
    }
    {
        const int h = grid->nr - 1;
        const int b = static_cast<int> (w * static_cast<float> (h));
        wIndex0 = b < h ? b : b - 1;
        wIndex1 = b < h ? b + 1 : b;
    }
    refreshWeights();
    refreshIR();
}

void RadialIR4DCabinetProcessor::refreshWeights()
{
    // How far the value lies between its two grid lines: 0.6 with index 2 and step 0.25 gives 0.4.
    // The clamp removes rounding errors, so no weight turns negative.
    auto fraction = [] (float value, int index, float step) {
        const float f = (value - static_cast<float> (index) * step) / step;
        return std::min (std::max (f, 0.0f), 1.0f);
    };
    const float fr = fraction (radius, radiusIndex0, 1.0f / static_cast<float> (grid->nc - 1));
    const float fa = fraction (angle, sideIndex0, 1.0f / static_cast<float> (grid->na));
    const float fz = fraction (z, zIndex0, 1.0f / static_cast<float> (grid->nd - 1));
    const float fw = fraction (w, wIndex0, 1.0f / static_cast<float> (grid->nr - 1));
    // Each set bit of k takes the upper neighbour on one axis, in the bit order of
    // getCornerIndices(); the two must stay in step. The 16 products add up to 1.
    for (int k = 0; k < 16; ++k)
        weights[k] = ((k & 1) ? fr : 1.0f - fr) * ((k & 2) ? fa : 1.0f - fa) * ((k & 4) ? fz : 1.0f - fz)
                     * ((k & 8) ? fw : 1.0f - fw);
}

void RadialIR4DCabinetProcessor::getCornerIndices (int k, int& r, int& s, int& zi, int& wi) const
{
    r = (k & 1) ? radiusIndex1 : radiusIndex0;
    s = (k & 2) ? sideIndex1 : sideIndex0;
    zi = (k & 4) ? zIndex1 : zIndex0;
    wi = (k & 8) ? wIndex1 : wIndex0;
}

// The position's level is worked out in decibels at the end: with a zGainSlope of 6, z = 0.5 and
// the other terms zero it is -3 dB, a factor of about 0.71.
void RadialIR4DCabinetProcessor::refreshIR()
{
    const int ns = grid->ns;
    std::fill (renderBuffer.begin(), renderBuffer.begin() + ns, 0.0f);
    for (int k = 0; k < 16; ++k)
    {
        if (weights[k] == 0.0f)
            continue;
        int r, s, zi, wi;
        getCornerIndices (k, r, s, zi, wi);
        const float* ir = grid->table[IRHandler::indexOf (r, s, zi, wi, grid->na, grid->nd, grid->nr)];
        // A missing response adds nothing and the other weights are not rescaled, so the blend
        // gets quieter near it.
        if (ir == nullptr)
            continue;
        const float weight = weights[k];
        for (int i = 0; i < ns; ++i)
            renderBuffer[static_cast<size_t> (i)] += weight * ir[i];
    }

    // Clears what the previous rendering left in the convolvers, which would otherwise leak into
    // the start of this one. Both work in place and keep ns samples, cutting any longer tail.
    postProcessingConvolver.resetMemory();
    postProcessingConvolver.process (renderBuffer.data(), renderBuffer.data(), ns);
    gridFilterConvolver.resetMemory();
    gridFilterConvolver.process (renderBuffer.data(), renderBuffer.data(), ns);

    const float hostRate = getSampleRate();
    const float gridRate = grid->sampleRate;
    if (hostRate != gridRate && hostRate > 0.0f && gridRate > 0.0f)
    {
        // 1000 samples from 44.1 kHz to 48 kHz give m = 1088 and a kernel of 1089 samples.
        // getLongestKernel() repeats this arithmetic and must change with it.
        const int m = static_cast<int> (static_cast<float> (ns) * (hostRate / gridRate));
        if (static_cast<size_t> (m) + 1u > resampleBuffer.size())
            resampleBuffer.assign (static_cast<size_t> (powerOfTwoAtLeast (m + 1)), 0.0f);
        resampler.resample (renderBuffer.data(), ns, resampleBuffer.data(), m + 1, gridRate, hostRate);
        // Keeps the kernel's gain: at twice the rate there are twice as many samples, so each
        // counts half.
        const float scale = gridRate / hostRate;
        for (int i = 0; i <= m; ++i)
            resampleBuffer[static_cast<size_t> (i)] *= scale;
        // Points into this object's own buffer, so the contents last only until the next
        // rendering.
        lastKernel = resampleBuffer.data();
        lastKernelLength = m + 1;
    }
    else
    {
        lastKernel = renderBuffer.data();
        lastKernelLength = ns;
    }
    cabinet.setKernel (lastKernel, lastKernelLength);

    if (distanceDelay)
    {
        // The two factors of 44100 cancel out: a distance of 0.3431 gives 1 ms. Negative distances
        // give no delay.
        const float distance = zRange.getValueFor (z);
        lastDelayMillis = std::max (0.0f, distance / 343.1f * 44100.0f) * 1000.0f / 44100.0f;
        cabinet.setDelayInMillis (lastDelayMillis);
    }
    else
    {
        lastDelayMillis = 0.0f;
        cabinet.setDelayInMillis (0.0f);
    }

    // The cabinet applies the polarity itself.
    cabinet.setInputGain (std::pow (10.0f, (gainOffset - (radiusGainSlope * radius + zGainSlope * z + wGainSlope * w)) * 0.05f));
}

void RadialIR4DCabinetProcessor::setPostProcessingFilter (const float* kernel, int length)
{
    loadPostProcessingFilter (kernel, length);
    refreshIR();
}

void RadialIR4DCabinetProcessor::loadPostProcessingFilter (const float* kernel, int length)
{
    const int n = std::min (length, grid->ns);
    // No kernel, or an empty one, removes the correction by putting a unit impulse in its place.
    if (kernel == nullptr || n <= 0)
        postProcessingConvolver.setKernelAndBlockSize (FFTConvolver<float>::dirac, 64, 64, 0.0f);
    else
        postProcessingConvolver.setKernelAndBlockSize (kernel, trimmedLength (kernel, n), 64, 0.0f);
}

void RadialIR4DCabinetProcessor::getPostProcessingFilterToMatchKernelAtNormalizedPosition (
    float* output, const float* target, int targetLength, float x, float y, float zValue, float wValue)
{
    const float savedX = padX, savedY = padY, savedZ = z, savedW = w;
    // The reference rendering must be free of any correction, or the new filter would be computed
    // on top of the old one.
    postProcessingConvolver.setKernelAndBlockSize (FFTConvolver<float>::dirac, 64, 64, 0.0f);
    setPosition (x, y, zValue, wValue);

    const int ns = grid->ns;
    std::vector<float> padded (static_cast<size_t> (ns), 0.0f);
    std::copy (target, target + std::max (0, std::min (ns, targetLength)), padded.begin());
    // Compares at the grid's rate, before resampling, because that is where refreshIR() later
    // applies the resulting filter. The grid's own filter is already part of renderBuffer.
    ImpulseResponseFunctions::compensateToMinimumPhase (output, renderBuffer.data(), padded.data(), ns);

    padX = savedX;
    padY = savedY;
    z = savedZ;
    w = savedW;
    refreshState();
}

void RadialIR4DCabinetProcessor::onSampleRateChange (float rate)
{
    cabinet.setSampleRate (rate);
    resampler.prepare (grid->sampleRate, rate);
    // The cell and weights do not depend on the rate, so only the rendering is repeated.
    refreshIR();
    cabinet.reserveKernelLength (getLongestKernel());
}

int RadialIR4DCabinetProcessor::getLongestKernel() const
{
    const float hostRate = getSampleRate();
    if (hostRate == grid->sampleRate || ! (hostRate > 0.0f) || ! (grid->sampleRate > 0.0f))
        return grid->ns;
    return static_cast<int> (static_cast<float> (grid->ns) * (hostRate / grid->sampleRate)) + 1;
}

void RadialIR4DCabinetProcessor::onBlockSizeChange (int n)
{
    cabinet.setBlockSize (n);
    cabinet.reserveKernelLength (getLongestKernel());
}

void RadialIR4DCabinetProcessor::onMemoryReset()
{
    // The rendering does not change with a reset (the kernel in use already starts from silence), so
    // only the cabinet's memory is cleared: a reset on the audio thread then costs no rendering.
    cabinet.resetMemory();
}

void RadialIR4DCabinetProcessor::onProcessMono (float* input, float* output, int n)
{
    cabinet.processMono (input, output, n);
}

} // namespace Corvane
