// The oversampler around pass-through sub-processors: factors, rates, latency measured on a sine,
// block-size independence, long blocks in pieces and real-time safety.
#include <corvane_audio/dsp/PolyphaseIIROversamplerWrapper.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Corvane;

namespace
{
// Copies its input to its output untouched, so every delay, gain change or difference seen at the
// wrapper's output comes from the wrapper itself. It also counts its calls and resets, which lets
// the tests see which channel ran.
class PassThrough : public SpecializedAudioProcessor<double>
{
public:
    explicit PassThrough (float rate, float ownLatency = 0.0f)
        : SpecializedAudioProcessor<double> (1, 1, rate)
        , latency (ownLatency)
    {
    }
    // Kept only for comparing addresses: it tells whether the wrapper passed the caller's own
    // buffer or an internal one.
    const double* lastInput = nullptr;
    int calls = 0;
    int resets = 0;

protected:
    void onProcessMono (double* in, double* out, int n) override
    {
        lastInput = in;
        ++calls;
        // An in-place call has in == out, and std::copy does not permit a destination that starts
        // inside its source range.
        if (in != out)
            std::copy (in, in + n, out);
    }
    float onLatencyRequested() const override { return latency; }
    void onMemoryReset() override { ++resets; }

private:
    float latency;
};

using Oversampler = PolyphaseIIROversamplerWrapper<double>;

// Three halfband prototypes give 2 * 2 * 2 = 8 as the highest factor. One sub-processor is
// inserted per channel: index 0 for left and mono, index 1 for right.
std::unique_ptr<Oversampler> makeOversampler (float rate = 44100.0f, float subLatency = 0.0f)
{
    Array<PolyphaseIIRPrototype<double>> prototypes;
    prototypes.insertLast ({0.01, 0.0, 8});
    prototypes.insertLast ({0.025, 0.0, 4});
    prototypes.insertLast ({0.05, 0.0, 2});
    auto o = std::make_unique<Oversampler> (prototypes, rate);
    for (int i = 0; i < 2; ++i)
        o->getProcessors().insertLast (new PassThrough (rate * o->getOversamplingFactor(), subLatency));
    return o;
}

// The cast is unchecked; it holds because makeOversampler inserts nothing but PassThrough objects.
PassThrough& sub (Oversampler& o, int i)
{
    return static_cast<PassThrough&> (*o.getProcessors()[i]);
}

// Least-squares fit of y[n] to p * sin (w n) + q * cos (w n), returning amplitude and delay in
// samples. A delayed sine A * sin (w (n - d)) has p = A cos (w d) and q = -A sin (w d), hence the
// negated atan2. The delay is unambiguous only within half a period either way. Samples before
// from are skipped to leave out the filters' settling.
std::pair<double, double> fitSine (const std::vector<double>& y, double w, size_t from)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t n = from; n < y.size(); ++n)
    {
        const double s = std::sin (w * (double)n), c = std::cos (w * (double)n);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[n] * s;
        yc += y[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double p = (ys * cc - yc * sc) / det, q = (yc * ss - ys * sc) / det;
    return {std::hypot (p, q), -std::atan2 (q, p) / w};
}

std::vector<double> signal (size_t n, double a, double b)
{
    std::vector<double> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = 0.5 * std::sin (a * (double)i) + 0.2 * std::sin (b * (double)i);
    return x;
}

// Runs a stereo signal through in calls whose sizes cycle through the pattern.
void runStereo (Oversampler& o, const std::vector<double>& l, const std::vector<double>& r, std::vector<double>& outL,
                std::vector<double>& outR, std::vector<int> pattern)
{
    outL.assign (l.size(), 0.0);
    outR.assign (r.size(), 0.0);
    auto inL = l, inR = r;
    size_t pos = 0, p = 0;
    while (pos < l.size())
    {
        // The last call is cut to what remains: 3000 samples with {7, 1, 333, 64} take seven full
        // rounds of 405, then 7, 1 and 157. The pattern needs at least one positive entry, or the
        // loop would not advance.
        const int n = (int)std::min<size_t> ((size_t)pattern[p++ % pattern.size()], l.size() - pos);
        o.processStereo (inL.data() + pos, inR.data() + pos, outL.data() + pos, outR.data() + pos, n);
        pos += (size_t)n;
    }
}
} // namespace

TEST (PolyphaseIIROversamplerWrapper, FactorsRatesAndLatency)
{
    auto o = makeOversampler();
    EXPECT_EQ (o->getMaxOversamplingFactor(), 8);
    EXPECT_EQ (o->getOversamplingFactor(), 8);
    EXPECT_EQ (o->getActiveStageCount(), 3);

    struct Case
    {
        int requested, effective, stages;
        float latency;
    };
    // Requests between powers of two round down, so 6 runs as 4 and 3 as 2. Each further stage
    // adds less host-rate latency because it runs at a higher rate: the third adds 1.9833 samples
    // at four times the host rate, about 0.496.
    const Case cases[] = {
        {4, 4, 2, 6.8595f},
        {6, 4, 2, 6.8595f},
        {3, 2, 1, 5.2424f},
        {2, 2, 1, 5.2424f},
        {8, 8, 3, 6.8595f + 1.9833f / 4.0f},
        {1, 1, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        o->setOversamplingFactor (c.requested);
        EXPECT_EQ (o->getEffectiveOversamplingFactor(), c.effective) << c.requested;
        EXPECT_EQ (o->getActiveStageCount(), c.stages) << c.requested;
        EXPECT_EQ (sub (*o, 0).getSampleRate(), 44100.0f * (float)c.effective);
        EXPECT_EQ (sub (*o, 1).getSampleRate(), 44100.0f * (float)c.effective);
        EXPECT_NEAR (o->getLatency(), c.latency, 2e-4f) << c.requested;
    }

    o->setOversamplingFactor (4);
    o->setBlockSize (256);
    EXPECT_EQ (sub (*o, 0).getBlockSize(), 1024);
    o->setSampleRate (48000.0f);
    EXPECT_EQ (sub (*o, 1).getSampleRate(), 192000.0f);
    // No new setBlockSize call is made: the factor change alone must pass on 256 * 2 = 512.
    o->setOversamplingFactor (2);
    EXPECT_EQ (sub (*o, 0).getBlockSize(), 512);

    // The first sub-processor's latency counts in host-rate samples.
    auto withLatency = makeOversampler (44100.0f, 8.0f);
    withLatency->setOversamplingFactor (4);
    // Both sub-processors report 8 samples at the fourfold rate, yet only 8 / 4 = 2 are added,
    // since the channels run side by side.
    EXPECT_NEAR (withLatency->getLatency(), 6.8595f + 2.0f, 2e-4f);

    o->resetMemory();
    // The count runs from construction, so exactly 1 also demands that the factor, rate and block
    // size changes above reset nothing.
    EXPECT_EQ (sub (*o, 0).resets, 1);
}

TEST (PolyphaseIIROversamplerWrapper, MeasuredRoundTripAt100HzShowsTheLatencyAtUnityGain)
{
    auto o = makeOversampler();
    o->setOversamplingFactor (4);
    o->setBlockSize (512);
    const double w = 2.0 * M_PI * 100.0 / 44100.0;
    std::vector<double> l (44100), r (44100, 0.25), outL, outR;
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = std::sin (w * (double)i);
    runStereo (*o, l, r, outL, outR, {512});
    // One period is 441 samples, so the fit skips ten periods and a delay near 7 is far from the
    // half-period limit.
    const auto [amplitude, delay] = fitSine (outL, w, 4410);
    EXPECT_NEAR (delay, o->getLatency(), 2e-3);
    // Checked against a fixed number too, so the filters and the reported latency cannot drift
    // together unnoticed.
    EXPECT_NEAR (delay, 6.8595, 2e-3);
    EXPECT_NEAR (amplitude, 1.0, 1e-4);
    EXPECT_NEAR (outR.back(), 0.25, 1e-9); // a constant passes at unity gain
}

TEST (PolyphaseIIROversamplerWrapper, BlockSizesIncludingOneOddAndOverlongGiveTheSameOutput)
{
    const auto l = signal (3000, 0.03, 0.7), r = signal (3000, 0.11, 1.9);
    auto reference = makeOversampler();
    reference->setBlockSize (4096);
    std::vector<double> refL, refR;
    runStereo (*reference, l, r, refL, refR, {3000});

    // The first element names its type because the loop deduces the list's element type from it;
    // bare braces offer nothing to deduce from.
    for (const std::vector<int>& pattern : {std::vector<int>{1}, {7, 1, 333, 64}, {1500}})
    {
        auto o = makeOversampler(); // scratch for 512 samples: 1500 arrives in pieces
        ASSERT_EQ (o->getScratchCapacity(), 512);
        std::vector<double> outL, outR;
        runStereo (*o, l, r, outL, outR, pattern);
        // Exact equality is intended: filter state lost or repeated at a call or piece boundary
        // would change samples.
        EXPECT_EQ (outL, refL) << pattern.size();
        EXPECT_EQ (outR, refR) << pattern.size();
    }

    // Factor 1: the sub-processors work on the caller's buffers directly.
    auto direct = makeOversampler();
    direct->setOversamplingFactor (1);
    std::vector<double> a (16, 0.5), b (16);
    direct->processMono (a.data(), b.data(), 16);
    EXPECT_EQ (sub (*direct, 0).lastInput, a.data());
    EXPECT_EQ (b, a);
}

TEST (PolyphaseIIROversamplerWrapper, MonoContinuesTheLeftChannelAndProcessingAllocatesNothing)
{
    const auto l = signal (800, 0.05, 0.9), r = signal (800, 0.02, 2.1);
    auto stereoOnly = makeOversampler();
    std::vector<double> refL, refR;
    runStereo (*stereoOnly, l, r, refL, refR, {100});

    auto mixed = makeOversampler();
    std::vector<double> inL (l), inR (r), outL (800), outR (800), laterL (800), laterR (800);
    // Counting starts after all buffers exist, so only the processing calls are measured.
    Corvane::Testing::AllocationCounter counter;
    mixed->processStereo (inL.data(), inR.data(), outL.data(), outR.data(), 500);
    mixed->processMono (inL.data() + 500, outL.data() + 500, 300);
    EXPECT_EQ (sub (*mixed, 1).calls, 1); // the right sub-processor did not run for the mono block
    mixed->processStereo (inL.data(), inR.data(), laterL.data(), laterR.data(), 800); // longer than the scratch
    EXPECT_EQ (counter.heapOperations(), 0u);

    // Only the mono part is compared; its 300 samples must match a run that stayed stereo in
    // blocks of 100.
    for (size_t i = 500; i < 800; ++i)
        ASSERT_EQ (outL[i], refL[i]) << i; // mono continued the left channel's state
}
