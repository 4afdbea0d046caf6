#include "SyntheticGrid.h"

#include <models/Talvik4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Corvane::Talvik4;

namespace
{
void block (Talvik4& engine, std::vector<float>& in, std::vector<float>& left, std::vector<float>& right)
{
    engine.processMonoToStereo (in.data(), left.data(), right.data(), static_cast<int> (in.size()));
}
} // namespace

TEST (Talvik4, DefaultsSplitThePadCentreEquallyAndMicrophoneMovesCrossfadeOnce)
{
    SyntheticGrid g (false);
    Talvik4 engine (&g.grid, 44100.0f);
    engine.setBlockSize (512);
    std::vector<float> in (512, 0.0f), left (512), right (512);
    in[0] = 1.0f;
    std::vector<float> mono (512);
    engine.processMono (in.data(), mono.data(), 512);
    EXPECT_FALSE (engine.getCores().isCrossfading()); // the defaults queued at construction equal the cores'
    // Pad centre: radius 0, so all the weight is on the centre cell (entry 0, z = w = 0), whose first
    // sample is 1; both outputs carry half of the mono response.
    EXPECT_NEAR (engine.getActiveCore().getRadialProcessor().getRenderBuffer()[0], 1.0f, 1e-6f);
    engine.resetMemory();
    block (engine, in, left, right);
    for (int i = 0; i < 512; i += 37)
    {
        EXPECT_NEAR (left[size_t (i)], 0.5f * mono[size_t (i)], 1e-6f);
        EXPECT_NEAR (right[size_t (i)], left[size_t (i)], 1e-6f);
    }

    engine.setParameterValue (Talvik4::X, 1.0f);
    engine.setParameterValue (Talvik4::Y, 0.75f);
    std::fill (in.begin(), in.end(), 0.0f);
    // The move is rendered off the audio thread (here on the test's thread, in the worker's stead); the
    // crossfade starts at the first block that finds the rendering ready.
    engine.renderPendingChanges();
    EXPECT_TRUE (engine.isRenderingReady());
    EXPECT_FALSE (engine.renderPendingChanges()); // nothing more to render until the audio thread takes it
    block (engine, in, left, right);
    EXPECT_FALSE (engine.isRenderingReady());
    EXPECT_TRUE (engine.getCores().isCrossfading());
    EXPECT_EQ (engine.getCores().getCrossfadeLength(), 8820);
    EXPECT_EQ (engine.getCores().getWarmUpLength(), 2205); // the standby core first runs 50 ms unheard
    // One common warm-up and crossfade takes 22 blocks. The process-wide render worker runs beside this
    // thread and may have taken the X move before Y was set (then a second crossfade follows the first on
    // a loaded machine), so the blocks run until the engine settles, for at most three crossfades.
    int blocks = 1;
    for (; blocks < 66 && engine.getCores().isCrossfading(); ++blocks)
        block (engine, in, left, right);
    EXPECT_FALSE (engine.getCores().isCrossfading());
    EXPECT_GE (blocks, 22);
    EXPECT_FLOAT_EQ (engine.getActiveCore().getParameterValue (Talvik4::X), 1.0f);
    EXPECT_FLOAT_EQ (engine.getStandbyCore().getParameterValue (Talvik4::Y), 0.75f);
    EXPECT_NEAR (engine.getActiveCore().getRadialProcessor().getRadius(), 1.0f, 1e-6f);
}

TEST (Talvik4, LevelPhasePanningAndLateReflections)
{
    SyntheticGrid g (false);
    Talvik4 engine (&g.grid, 44100.0f);
    auto& cabinet = engine.getActiveCore().getRadialProcessor().getCabinet();
    engine.setParameterValue (Talvik4::Level, 1.0f);
    EXPECT_NEAR (cabinet.getOutputGain(), 7.943f, 1e-3f);
    engine.setParameterValue (Talvik4::Phase, 1.0f);
    engine.setParameterValue (Talvik4::Phase, 1.0f);
    EXPECT_LT (cabinet.getInputGain(), 0.0f);
    engine.setParameterValue (Talvik4::Phase, 0.0f);
    EXPECT_GT (cabinet.getInputGain(), 0.0f);

    std::vector<float> in (256, 0.0f), left (256), right (256), reference (256);
    in[0] = 1.0f;
    engine.setParameterValue (Talvik4::Level, 0.5f);
    engine.resetMemory();
    engine.processMono (in.data(), reference.data(), 256);
    engine.setParameterValue (Talvik4::LateReflections, 0.7f);
    engine.resetMemory();
    engine.processMono (in.data(), left.data(), 256);
    EXPECT_EQ (left, reference);

    for (float pan : { 0.0f, 1.0f })
    {
        engine.setParameterValue (Talvik4::Panning, pan);
        engine.resetMemory();
        engine.processMonoToStereo (in.data(), left.data(), right.data(), 256);
        EXPECT_NEAR (pan == 0.0f ? left[0] : right[0], reference[0], 1e-6f);
        EXPECT_EQ (pan == 0.0f ? right[0] : left[0], 0.0f);
    }
}
