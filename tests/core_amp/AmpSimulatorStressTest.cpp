// Parameter, selection and stomp-box changes from a second thread while the audio thread runs blocks:
// the hand-over must keep every model change on the audio thread (ThreadSanitizer checks the races), lose
// no final value, and keep the output finite.

#include <core/amp/AmpSimulator.h>

#include <support/BuiltTogether.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

TEST (AmpSimulatorStress, ParameterChangesFromASecondThreadWhileBlocksRun)
{
    AmpSimulator block (44100.0f);
    block.setSampleRate (176400.0f);

    std::atomic<bool> writerDone{false};
    std::vector<float> lastWritten (AmpSimulator::numParameters, -1.0f);

    std::thread writer ([&] {
        std::mt19937 random (1234);
        std::uniform_int_distribution<int> index (0, AmpSimulator::numParameters - 1);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        for (int i = 0; i < 20000; ++i)
        {
            const int k = index (random);
            const float v = value (random);
            block.setParameterValue (k, v);
            lastWritten[(size_t) k] = v;
            if (i % 97 == 0)
                block.setStompBoxesStatus ((i / 97) % 2 == 0);
        }
        block.setStompBoxesStatus (true);
        writerDone.store (true, std::memory_order_release);
    });

    std::vector<double> buffer (64);
    int blocks = 0;
    bool finite = true;
    while (! writerDone.load (std::memory_order_acquire) || blocks < 100)
    {
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = 0.2 * std::sin (0.03 * (double) (blocks * 64 + (int) i));
        block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
        for (double x : buffer)
            finite = finite && std::isfinite (x);
        ++blocks;
    }
    writer.join();
    // Drains what came last: a model selection waiting for a fade takes its turn after it, the playing
    // model's knobs glide to their values, and each other model takes its knobs in one of the blocks
    // after the next (one model a block).
    const int drain = AmpSimulator::numAmplifierModels + 2
                      + (int) std::ceil ((AmpSimulator::glideSeconds + 2.0 * AmpSimulator::fadeSeconds) * 176400.0 / 64.0);
    for (int i = 0; i <= drain; ++i)
        block.processMono (buffer.data(), buffer.data(), (int) buffer.size());

    EXPECT_TRUE (finite);
    // The last value written to each model-driving index is the one its model row holds.
    for (int m = 0; m < AmpSimulator::numAmplifierModels; ++m)
    {
        const auto& binder = block.getAmplifierBinder (m);
        for (int index = 7; index < AmpSimulator::numParameters; ++index)
            if (binder.hasForwardBinding (index) && lastWritten[(size_t) index] >= 0.0f)
            {
                EXPECT_EQ (block.getAmplifierModel (m).getModel().getParameterValue (binder.getForwardBinding (index)),
                           lastWritten[(size_t) index])
                    << "block index " << index;
            }
    }
    EXPECT_EQ (block.getOverdrive (0).getMasterStatus(), AudioProcessorLite<double>::statusActive);
}

// Two blocks built at the same time (each builds its models at the same time, sharing power-stage
// curves) sound exactly like one built alone: every amplifier model, with the overdrive on.
TEST (AmpSimulatorStress, BlocksBuiltAtTheSameTimeSoundLikeOneBuiltAlone)
{
    const auto together = Corvane::Testing::buildTwoAtOnce<AmpSimulator> (44100.0f);
    AmpSimulator alone (44100.0f);

    auto render = [] (AmpSimulator& block, int model) {
        block.setSampleRate (176400.0f);
        block.setParameterValue (AmpSimulator::AmpModel, (static_cast<float> (model) + 0.5f) / AmpSimulator::numAmplifierModels);
        block.setParameterValue (AmpSimulator::OdStatus, 1.0f);
        block.setStompBoxesStatus (true);
        block.resetMemory();
        std::vector<double> out;
        std::vector<double> buffer (256);
        for (int b = 0; b < 8; ++b)
        {
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = 0.3 * std::sin (0.011 * (double) (b * 256 + (int) i));
            block.processMono (buffer.data(), buffer.data(), (int) buffer.size());
            out.insert (out.end(), buffer.begin(), buffer.end());
        }
        return out;
    };
    std::vector<double> previous;
    for (int model = 0; model < AmpSimulator::numAmplifierModels; ++model)
    {
        const auto reference = render (alone, model);
        EXPECT_NE (reference, previous) << "model " << model << " sounds like the one before: not selected";
        EXPECT_EQ (render (*together[0], model), reference) << "model " << model;
        EXPECT_EQ (render (*together[1], model), reference) << "model " << model;
        previous = reference;
    }
}
