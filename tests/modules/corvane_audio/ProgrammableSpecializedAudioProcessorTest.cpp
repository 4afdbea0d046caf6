/*
 * Checks that parameter changes steer an audio processor that is also a programmable component.
 * GainBlock turns parameter 0 into its processing mode and parameter 1 into a cached gain, which
 * its audio hook then applies in double precision. The tests feed it float buffers, so a block
 * passes through the conversion path, and they destroy it through each of its two base classes.
 */
#include <corvane_audio/processors/ProgrammableSpecializedAudioProcessor.h>

#include <support/AllocationCounter.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Corvane::AudioProcessor;
using Corvane::ProgrammableComponent;
using Corvane::ProgrammableSpecializedAudioProcessor;
using Corvane::Range;
using Corvane::ScaleType;
using Mode = AudioProcessor::ProcessingMode;

namespace
{
/** A double-precision gain block whose "Status" switches its own processing mode. */
class GainBlock : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    explicit GainBlock (int* destroyed = nullptr)
        : ProgrammableSpecializedAudioProcessor<double> ("Gain Block", 2, 1, 1, 48000.0f)
        , destroyedCount (destroyed)
    {
        registerParameter (0, "Status", 1.0f, Range<float> { 0, 1, ScaleType::linear, 0, 0, true, true });
        registerParameter (1, "Gain", 0.5f, Range<float> { 0, 4, ScaleType::linear, 0, 0, true, true });
        // Sends the registered values through onParameterValueChange, which sets the mode to
        // Active and gain to 0.5 * 4 = 2. Without it gain would stay 0 until the first change. The
        // bases are complete here, so the call reaches this class's override.
        reloadProgram();
    }
    ~GainBlock() override
    {
        if (destroyedCount != nullptr)
            ++*destroyedCount;
    }

    double gain = 0.0;

protected:
    void onParameterValueChange (int index, float) override
    {
        if (index == 0)
            setProcessingMode (getParameterValue (0) >= 0.5f ? Mode::Active : Mode::Bypass);
        else
            gain = getParameterValueInRange (1);
    }
    void onProcessMono (double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * gain;
    }

private:
    // Not owned and may be null; the counter must outlive the block, since the destructor writes
    // to it.
    int* destroyedCount;
};
} // namespace

TEST (ProgrammableSpecializedAudioProcessor, ParametersDriveTheProcessor)
{
    GainBlock block;
    EXPECT_EQ (block.getName(), Corvane::String ("Gain Block"));
    EXPECT_EQ (block.getNumParameters(), 2);
    EXPECT_EQ (block.getNumInputChannels(), 1);
    EXPECT_EQ (block.gain, 2.0);

    block.setBlockSize (64);
    std::vector<float> buffer (64, 0.5f);

    // Starts after the block size is set and the vector built, so only processing is counted.
    Corvane::Testing::AllocationCounter counter;
    block.processMono (buffer.data(), buffer.data(), 64); // float through the double adapter
    EXPECT_EQ (counter.heapOperations(), 0u);
    EXPECT_EQ (buffer[0], 1.0f);

    EXPECT_TRUE (block.setParameterValue (0, 0.0f));
    EXPECT_EQ (block.getProcessingMode(), Mode::Bypass);
    block.processMono (buffer.data(), buffer.data(), 64);
    // Bypass keeps the 1.0 from the previous pass; a gain of 2 would have given 2.0.
    EXPECT_EQ (buffer[0], 1.0f);

    EXPECT_TRUE (block.setParameterValue (0, 1.0f));
    // 0.25 on the range 0 to 4 is a gain of 1.
    EXPECT_TRUE (block.setParameterValue (1, 0.25f));
    block.processMono (buffer.data(), buffer.data(), 64);
    EXPECT_EQ (buffer[0], 1.0f);
}

TEST (ProgrammableSpecializedAudioProcessor, DeletingThroughEitherFaceDeletesTheWhole)
{
    int destroyed = 0;
    {
        std::unique_ptr<AudioProcessor> asProcessor (new GainBlock (&destroyed));
        asProcessor->setBlockSize (100);
    }
    EXPECT_EQ (destroyed, 1);
    {
        std::unique_ptr<ProgrammableComponent> asComponent (new GainBlock (&destroyed));
    }
    EXPECT_EQ (destroyed, 2);
}
