#include "ConstantProcessor.h"

#include <corvane_audio/dsp/SpecializedAudioProcessorCrossfader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

using Crossfader = Corvane::SpecializedAudioProcessorCrossfader<float>;

namespace
{
std::unique_ptr<Crossfader> makeCrossfader()
{
    auto crossfader = std::make_unique<Crossfader> (std::make_unique<ConstantProcessor> (0.0f),
                                                    std::make_unique<ConstantProcessor> (0.0f), 200.0f,
                                                    Corvane::ScaleType::linear);
    crossfader->addCrossfadedParameter (0);
    crossfader->setBlockSize (512);
    return crossfader;
}

ConstantProcessor& active (Crossfader& c) { return static_cast<ConstantProcessor&> (c.getActiveProcessor()); }
ConstantProcessor& standby (Crossfader& c) { return static_cast<ConstantProcessor&> (c.getStandbyProcessor()); }
} // namespace

TEST (SpecializedAudioProcessorCrossfader, FadesLinearlyAndSwapsAtTheEndOfTheBlockThatReachesTheLength)
{
    auto c = makeCrossfader();
    EXPECT_EQ (c->getCrossfadeLength(), 8820);
    EXPECT_EQ (c->getParameterName (0).toStdString(), "Gain");

    c->setParameterValue (0, 0.3f); // gain 3 queued for the standby processor
    c->setParameterValue (0, 0.2f); // only the latest counts: gain 2
    std::vector<float> ones (512, 1.0f), out (512);
    c->processMono (ones.data(), out.data(), 512);
    EXPECT_TRUE (c->isCrossfading());
    EXPECT_FLOAT_EQ (out[0], 1.0f);                     // first sample: the active processor alone
    EXPECT_NEAR (out[511], 1.0f + 511.0f / 8820.0f, 1e-4f); // weight grows by 1 / length per sample
    const auto* before = &c->getActiveProcessor();
    for (int block = 2; block <= 17; ++block)
        c->processMono (ones.data(), out.data(), 512);
    EXPECT_TRUE (c->isCrossfading()); // 17 blocks make 8704 samples
    c->processMono (ones.data(), out.data(), 512);
    EXPECT_FALSE (c->isCrossfading()); // the 18th reaches 8820
    EXPECT_FLOAT_EQ (out[511], 2.0f);
    EXPECT_NE (&c->getActiveProcessor(), before);
    EXPECT_FLOAT_EQ (active (*c).gain, 2.0f);
    EXPECT_FLOAT_EQ (standby (*c).gain, 2.0f); // both hold the same values again
    EXPECT_EQ (standby (*c).resets, 1);        // and the new standby waits cleared

    // A change equal to the active value starts nothing.
    c->setParameterValue (0, 0.2f);
    c->processMono (ones.data(), out.data(), 512);
    EXPECT_FALSE (c->isCrossfading());
}

TEST (SpecializedAudioProcessorCrossfader, OtherCallsReachBothProcessorsAndRateKeepsTheDuration)
{
    auto c = std::make_unique<Crossfader> (std::make_unique<ConstantProcessor> (0.0f),
                                           std::make_unique<ConstantProcessor> (0.0f), 200.0f, Corvane::ScaleType::linear);
    c->setParameterValue (0, 0.5f); // not crossfaded: both at once
    EXPECT_FLOAT_EQ (active (*c).gain, 5.0f);
    EXPECT_FLOAT_EQ (standby (*c).gain, 5.0f);
    c->setSampleRate (48000.0f);
    EXPECT_EQ (c->getCrossfadeLength(), 9600);
    EXPECT_EQ (active (*c).getSampleRate(), 48000.0f);
    EXPECT_EQ (standby (*c).getSampleRate(), 48000.0f);
    c->setProcessingMode (Corvane::AudioProcessor::ProcessingMode::Bypass);
    EXPECT_EQ (standby (*c).getProcessingMode(), Corvane::AudioProcessor::ProcessingMode::Bypass);
}

TEST (SpecializedAudioProcessorCrossfader, InPlaceEqualsSeparateBuffersDuringAFade)
{
    auto separate = makeCrossfader();
    auto inPlace = makeCrossfader();
    separate->setParameterValue (0, 0.4f);
    inPlace->setParameterValue (0, 0.4f);
    for (int block = 0; block < 20; ++block)
    {
        std::vector<float> input (512), output (512), shared (512);
        for (int i = 0; i < 512; ++i)
            input[size_t (i)] = shared[size_t (i)] = float ((i + block) % 7) - 3.0f;
        separate->processMono (input.data(), output.data(), 512);
        inPlace->processMono (shared.data(), shared.data(), 512);
        ASSERT_EQ (output, shared) << block;
    }
}

TEST (SpecializedAudioProcessorCrossfader, PresentsTheMetadataOfTheProcessorsItWraps)
{
    struct WithMetadata : ConstantProcessor
    {
        WithMetadata() : ConstantProcessor (0.0f)
        {
            registerMetadata ("IRPath", Corvane::Variant ("first.wav"));
            reloadProgram();
        }
    };
    Crossfader c (std::make_unique<WithMetadata>(), std::make_unique<WithMetadata>(), 200.0f, Corvane::ScaleType::linear);
    EXPECT_TRUE (c.getMetadataValue ("IRPath") == Corvane::Variant ("first.wav"));

    // Registered, so a change is taken and reaches both processors.
    EXPECT_TRUE (c.setMetadataValue ("IRPath", Corvane::Variant ("second.wav")).isOK());
    EXPECT_TRUE (c.getActiveProcessor().getMetadataValue ("IRPath") == Corvane::Variant ("second.wav"));
    EXPECT_TRUE (c.getStandbyProcessor().getMetadataValue ("IRPath") == Corvane::Variant ("second.wav"));
}

namespace
{
/** A processor with memory: out = gain x the input 100 samples earlier; a reset clears the line. */
class DelayProcessor : public ConstantProcessor
{
public:
    DelayProcessor() : ConstantProcessor (0.0f) {}

protected:
    void onProcessMono (float* in, float* out, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            const float delayed = line[position];
            line[position] = in[i];
            position = (position + 1) % 100;
            out[i] = delayed * gain;
        }
    }
    void onMemoryReset() override
    {
        std::fill (std::begin (line), std::end (line), 0.0f);
        position = 0;
    }

private:
    float line[100] = {};
    int position = 0;
};
} // namespace

// A processor with memory faded in from silence starts with a gap of its own (here 100 samples of
// nothing); warmed up first, it is heard with its full history and a rise of the gain never dips.
TEST (SpecializedAudioProcessorCrossfader, AWarmedUpStandbyIsFadedInWithItsFullHistory)
{
    for (const double warmUpMillis : { 0.0, 5.0 })
    {
        Crossfader c (std::make_unique<DelayProcessor>(), std::make_unique<DelayProcessor>(), 10.0f,
                      Corvane::ScaleType::linear);
        c.addCrossfadedParameter (0);
        c.setBlockSize (64);
        c.setWarmUpMillis (warmUpMillis);
        EXPECT_EQ (c.getWarmUpLength(), warmUpMillis > 0.0 ? 221 : 0);
        std::vector<float> ones (64, 1.0f), out (64);
        for (int block = 0; block < 4; ++block)
            c.processMono (ones.data(), out.data(), 64);
        c.setParameterValue (0, 0.2f); // gain 1 -> 2: faded, the output only rises
        float lowest = 1.0f;
        int blocks = 0;
        do
        {
            ones.assign (64, 1.0f);
            c.processMono (ones.data(), out.data(), 64);
            lowest = std::min (lowest, *std::min_element (out.begin(), out.end()));
        } while (c.isCrossfading() && ++blocks < 100);
        EXPECT_FALSE (c.isCrossfading());
        if (warmUpMillis > 0.0)
            EXPECT_GE (lowest, 1.0f);
        else
            EXPECT_LT (lowest, 0.99f); // the gap the warm-up closes
    }
}

// A warm-up dropped before it is heard leaves the output as it was; the next change warms up afresh for
// the whole warm-up time and is faded in with its full history. Once the fade is heard, nothing is dropped.
TEST (SpecializedAudioProcessorCrossfader, AnAbandonedWarmUpIsNeverHeardAndTheNextOneStartsAfresh)
{
    Crossfader c (std::make_unique<DelayProcessor>(), std::make_unique<DelayProcessor>(), 10.0f, Corvane::ScaleType::linear);
    c.addCrossfadedParameter (0);
    c.setBlockSize (64);
    c.setWarmUpMillis (5.0); // 221 samples
    std::vector<float> ones (64, 1.0f), out (64);
    auto play = [&] {
        ones.assign (64, 1.0f);
        c.processMono (ones.data(), out.data(), 64);
        return std::make_pair (*std::min_element (out.begin(), out.end()), *std::max_element (out.begin(), out.end()));
    };
    for (int block = 0; block < 4; ++block)
        play();
    EXPECT_FALSE (c.abandonWarmUp()); // nothing to drop

    c.setParameterValue (0, 0.2f); // gain 2
    EXPECT_EQ (play(), std::make_pair (1.0f, 1.0f));
    ASSERT_TRUE (c.isWarmingUp());
    EXPECT_TRUE (c.abandonWarmUp());
    EXPECT_FALSE (c.isCrossfading());
    for (int block = 0; block < 8; ++block)
        ASSERT_EQ (play(), std::make_pair (1.0f, 1.0f)) << block;

    c.setParameterValue (0, 0.3f); // gain 3, warmed up from the start again
    for (int block = 0; block < 3; ++block)
        ASSERT_EQ (play(), std::make_pair (1.0f, 1.0f)) << block; // 192 of the 221 samples
    float lowest = 1.0f;
    int blocks = 0;
    do
    {
        lowest = std::min (lowest, play().first);
        if (! c.isWarmingUp() && c.isCrossfading())
            EXPECT_FALSE (c.abandonWarmUp()); // heard: kept
    } while (c.isCrossfading() && ++blocks < 100);
    EXPECT_GE (lowest, 1.0f);
    EXPECT_EQ (play(), std::make_pair (3.0f, 3.0f));
}
