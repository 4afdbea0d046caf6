// Crossfader over a toy processor: queued changes, the fade, the swap, rate changes and long blocks.
#include <corvane_dsp/ProcessorCrossfader.h>
#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// y = gain * x + offset + memory; resets are counted.
struct Toy
{
    float gain = 1.0f, offset = 0.0f, rate = 44100.0f, memory = 0.0f;
    int resets = 0;

    void process (const float* in, float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = gain * in[i] + offset + memory;
    }
    void process (const float* in, float* left, float* right, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const float x = in[i];
            left[i] = gain * x;
            right[i] = -gain * x;
        }
    }
    void setParameter (int index, float value) { (index == 0 ? gain : offset) = value; }
    float getParameter (int index) const { return index == 0 ? gain : (index == 1 ? offset : 0.0f); }
    void resetMemory()
    {
        memory = 0.0f;
        ++resets;
    }
    void copyMemory (const Toy& other) { memory = other.memory; }
    void setSampleRate (float r) { rate = r; }
};

using Crossfader = Corvane::ProcessorCrossfader<Toy, float>;

std::unique_ptr<Crossfader> make (float millis = 10.0f, float rate = 44100.0f)
{
    auto c = std::make_unique<Crossfader> (std::make_unique<Toy>(), std::make_unique<Toy>(), millis,
                                           Corvane::ScaleType::linear, rate);
    c->registerCrossfadedParameter (0);
    return c;
}
} // namespace

TEST (ProcessorCrossfader, QueuedChangeFadesLinearlyAndSwapsAtTheBlockEnd)
{
    auto c = make();
    EXPECT_EQ (c->getCrossfadeLength(), 441);
    c->setBlockSize (512);
    c->setParameter (0, 3.0f);
    c->setParameter (0, 2.0f);                     // published twice: only the second value counts
    EXPECT_EQ (c->getActiveInstance().gain, 1.0f); // nothing reaches the instances before the block

    std::vector<float> x (512, 1.0f), y (512);
    c->process (x.data(), y.data(), 512);
    for (int i = 0; i < 512; ++i)
    {
        const float w = std::min (1.0f, (float)i / 441.0f);
        ASSERT_NEAR (y[(size_t)i], w * 2.0f + (1.0f - w) * 1.0f, 1e-5f) << i;
    }
    EXPECT_FALSE (c->isCrossfading());
    EXPECT_EQ (c->getActiveInstance().gain, 2.0f);
    EXPECT_EQ (c->getStandbyInstance().gain, 2.0f); // parameters equal again
    EXPECT_GE (c->getStandbyInstance().resets, 1);  // the new standby was cleared

    c->setParameter (0, 2.0f); // equal to the active value: consumed without a crossfade
    c->process (x.data(), y.data(), 64);
    EXPECT_FALSE (c->isCrossfading());
    EXPECT_EQ (y[0], 2.0f);
}

TEST (ProcessorCrossfader, OtherParametersReachBothInstancesAtOnceEvenDuringAFade)
{
    auto c = make();
    std::vector<float> x (100, 1.0f), y (100);
    c->setParameter (0, 0.5f);
    c->process (x.data(), y.data(), 100); // fade running (441 samples)
    ASSERT_TRUE (c->isCrossfading());
    c->setParameter (1, 0.25f);
    EXPECT_EQ (c->getActiveInstance().offset, 0.25f);
    EXPECT_EQ (c->getStandbyInstance().offset, 0.25f);

    // Changes queued during a fade wait for its end.
    c->setParameter (0, 4.0f);
    c->process (x.data(), y.data(), 100);
    EXPECT_EQ (c->getStandbyInstance().gain, 0.5f);
    for (int i = 0; i < 3; ++i)
        c->process (x.data(), y.data(), 100); // fade ends after 500 samples
    EXPECT_FALSE (c->isCrossfading());
    c->process (x.data(), y.data(), 100);
    EXPECT_TRUE (c->isCrossfading());
    EXPECT_EQ (c->getStandbyInstance().gain, 4.0f);

    // The standby copies the active instance's memory when a fade starts, if asked to.
    auto m = make();
    m->setCopyMemoryOnStart (true);
    m->getActiveInstance().memory = 5.0f;
    m->setParameter (0, 2.0f);
    m->process (x.data(), y.data(), 1);
    EXPECT_EQ (m->getStandbyInstance().memory, 5.0f);

    // With crossfades disabled every change is immediate.
    auto d = make();
    d->setCrossfadeEnabled (false);
    d->setParameter (0, 7.0f);
    EXPECT_EQ (d->getActiveInstance().gain, 7.0f);
    EXPECT_EQ (d->getStandbyInstance().gain, 7.0f);
}

TEST (ProcessorCrossfader, InPlaceLongBlocksAndStereoGiveTheSameOutput)
{
    std::vector<float> x (3000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.01f * (float)i);

    // Reference: separate arrays, buffers large enough for the whole block.
    auto ref = make (50.0f);
    ref->setBlockSize (4096);
    ref->setParameter (0, -1.0f);
    std::vector<float> expected (x.size());
    ref->process (x.data(), expected.data(), (int)x.size());

    // In place, with standby buffers far shorter than the block: processed in pieces, no allocation.
    auto c = make (50.0f);
    EXPECT_EQ (c->getStandbyBuffersSize(), 512);
    c->setParameter (0, -1.0f);
    std::vector<float> y (x);
    {
        Corvane::Testing::AllocationCounter counter;
        c->process (y.data(), y.data(), (int)y.size());
        EXPECT_EQ (counter.heapOperations(), 0u);
    }
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], expected[i], 1e-4f) << i; // weights restart exactly per piece

    // Mono to stereo: both output channels are faded.
    auto s = make (50.0f);
    s->setParameter (0, 3.0f);
    std::vector<float> l (x.size()), r (x.size());
    s->process (x.data(), l.data(), r.data(), (int)x.size());
    const float w = 1000.0f / (float)s->getCrossfadeLength();
    EXPECT_NEAR (l[1000], (w * 3.0f + (1.0f - w)) * x[1000], 1e-5f);
    EXPECT_NEAR (r[1000], -l[1000], 1e-5f);
}

TEST (ProcessorCrossfader, RateChangeKeepsDurationAndZeroLengthFadesAtFullWeight)
{
    auto c = make();
    c->setSampleRate (96000.0f);
    EXPECT_EQ (c->getCrossfadeLength(), 960);
    EXPECT_EQ (c->getActiveInstance().rate, 96000.0f);

    auto z = make (0.0f);
    EXPECT_EQ (z->getCrossfadeLength(), 0);
    z->setParameter (0, 5.0f);
    std::vector<float> x (8, 1.0f), y (8);
    z->process (x.data(), y.data(), 8);
    EXPECT_EQ (y[0], 5.0f);
    EXPECT_FALSE (z->isCrossfading());
    EXPECT_EQ (z->getActiveInstance().gain, 5.0f);
}

// With a standby input fade, the standby instance takes up the input from silence at the start of each
// crossfade, flat at both ends (p - sin(2 pi p) / (2 pi) over the fade's length), then whole; the active
// instance's input is untouched. Mono and mono to stereo, with the fade spread over several blocks.
TEST (ProcessorCrossfader, TheStandbyInputRisesFromSilenceAtTheStartOfACrossfade)
{
    const int fade = 100;
    auto rise = [fade] (int i) {
        const double p = std::min (1.0, (double) i / fade);
        return (float) (p - std::sin (2.0 * M_PI * p) / (2.0 * M_PI));
    };
    for (bool stereo : { false, true })
    {
        SCOPED_TRACE (stereo ? "mono to stereo" : "mono");
        auto c = make();
        c->setStandbyInputFadeLength (fade);
        c->setParameter (0, 2.0f);
        std::vector<float> x (64, 1.0f), left (64), right (64);
        for (int block = 0; block < 8; ++block)
        {
            if (stereo)
                c->process (x.data(), left.data(), right.data(), 64);
            else
                c->process (x.data(), left.data(), 64);
            for (int k = 0; k < 64; ++k)
            {
                const int i = block * 64 + k;
                const float w = std::min (1.0f, (float) i / 441.0f);
                const float l = w * 2.0f * rise (i) + (1.0f - w) * 1.0f;
                ASSERT_NEAR (left[(size_t) k], l, 1e-5f) << i;
                if (stereo)
                    ASSERT_NEAR (right[(size_t) k], -l, 1e-5f) << i;
            }
        }
        EXPECT_FALSE (c->isCrossfading());
        EXPECT_EQ (x, std::vector<float> (64, 1.0f)); // the caller's input is not written
    }
}
