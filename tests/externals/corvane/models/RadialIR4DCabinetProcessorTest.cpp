/*
 * Checks how a cabinet position becomes a radius, an angle and sixteen weighted grid corners, and
 * how the response rendered from them becomes the kernel at the host rate. Position setters and
 * the correction filter render at once, so each test reads weights, render buffer or kernel
 * straight after the call. The weights must sum to 1 and the corner indices must stay inside the
 * grid, whatever position is given.
 */
#include "SyntheticGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numeric>

using Corvane::RadialIR4DCabinetProcessor;

TEST (RadialIR4DCabinetProcessor, CellsAndWeightsOfPositions)
{
    SyntheticGrid g;
    RadialIR4DCabinetProcessor p (g.grid, 44100.0f, 400.0f, 0.0f, 0.0f);
    struct Case
    {
        float x, y, z, w;
        // The angle is a fraction of a full turn, so (1, 1) gives 0.125 and (-1, 0) gives 0.5.
        float radius, angle;
        int fullRadius, fullSide; // the corner indices that carry all the weight, -1 when shared
        // The lower and upper z neighbours, read from corners 0 and 4, whose numbers differ just
        // in the bit that selects z.
        int z0, z1;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, -1, 0, 1 },       // centre: all weight on radius 0
        { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 6, 0, 0, 1 },        // right edge: side 0, outermost
        { -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 6, 1, 0, 1 },       // left edge: side 1
        { 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.125f, 6, -1, 1, 2 },     // corner: radius limited to 1; z = 1
        { 0.0f, 1.0f, 0.3f, 0.7f, 1.0f, 0.25f, 6, -1, 0, 1 },      // top edge: halfway between the sides
    };
    for (const auto& c : cases)
    {
        p.setPosition (c.x, c.y, c.z, c.w);
        EXPECT_NEAR (p.getRadius(), c.radius, 1e-6f);
        EXPECT_NEAR (p.getAngle(), c.angle, 1e-6f);
        const float* weights = p.getWeights();
        EXPECT_NEAR (std::accumulate (weights, weights + 16, 0.0f), 1.0f, 1e-5f);
        float onRadius = 0.0f, onSide = 0.0f;
        for (int k = 0; k < 16; ++k)
        {
            int r, s, z, w;
            p.getCornerIndices (k, r, s, z, w);
            // Several corners can share a radius index while the other axes split the weight, so
            // their weights are added up before the check.
            if (r == c.fullRadius)
                onRadius += weights[k];
            if (s == c.fullSide)
                onSide += weights[k];
            if (k == 4)
            {
                EXPECT_EQ (z, c.z1);
            }
            if (k == 0)
            {
                EXPECT_EQ (z, c.z0);
            }
        }
        EXPECT_NEAR (onRadius, 1.0f, 1e-5f) << c.x << "," << c.y;
        // With -1 no corner matches and the sum stays 0, so a position between the sides is not
        // checked here.
        if (c.fullSide >= 0)
        {
            EXPECT_NEAR (onSide, 1.0f, 1e-5f) << c.x << "," << c.y;
        }
    }
    // Many positions: the weights always sum to 1.
    for (float x = -1.0f; x <= 1.0f; x += 0.13f)
        for (float y = -1.0f; y <= 1.0f; y += 0.17f)
        {
            // The square's corners lie outside the unit circle, so this sweep also covers
            // positions whose radius is limited.
            p.setPosition (x, y, std::fabs (x), std::fabs (y));
            EXPECT_NEAR (std::accumulate (p.getWeights(), p.getWeights() + 16, 0.0f), 1.0f, 1e-5f);
        }
}

TEST (RadialIR4DCabinetProcessor, KernelAtTheHostRateKeepsTheLevel)
{
    SyntheticGrid g (true, true);
    RadialIR4DCabinetProcessor same (g.grid, 44100.0f, 400.0f, 0.0f, 0.0f);
    EXPECT_EQ (same.getLastKernelLength(), 2048);
    // This compares addresses: when the host runs at the grid's rate the kernel is the render
    // buffer itself, with no resampled copy.
    EXPECT_EQ (same.getLastKernel(), same.getRenderBuffer());

    RadialIR4DCabinetProcessor other (g.grid, 48000.0f, 400.0f, 0.0f, 0.0f);
    // 2048 x 48000 / 44100 = 2229.1, rounded up to 2230. The assertion stops the test on a
    // mismatch because the sums below read exactly that many samples.
    ASSERT_EQ (other.getLastKernelLength(), 2230);
    // The response keeps its level: at frequencies in the pass band the kernel's gain at 48 kHz equals the
    // rendering's at 44.1 kHz (direct DFTs as the oracle).
    auto gainAt = [] (const float* x, int n, double f, double rate) {
        // One DFT bin at f hertz; dividing by the rate lets responses of different lengths and
        // rates be compared at the same frequency.
        std::complex<double> acc = 0.0;
        for (int i = 0; i < n; ++i)
            acc += double (x[i]) * std::polar (1.0, -2.0 * M_PI * f * i / rate);
        return std::abs (acc);
    };
    // Resampling must also scale the samples: 48 kHz packs in 1.088 times as many, so an unscaled
    // kernel would come out about 9% too loud and miss the 1% limit.
    for (double f : { 200.0, 1000.0, 5000.0, 12000.0 })
        EXPECT_NEAR (gainAt (other.getLastKernel(), 2230, f, 48000.0) / gainAt (other.getRenderBuffer(), 2048, f, 44100.0),
                     1.0, 0.01)
            << f;
}

TEST (RadialIR4DCabinetProcessor, DistanceDelayAndCorrectionFilterRestoresThePosition)
{
    SyntheticGrid g;
    RadialIR4DCabinetProcessor p (g.grid, 44100.0f, 400.0f, 0.0f, 0.0f);
    EXPECT_EQ (p.getLastDelayMillis(), 0.0f);
    p.setZ (1.0f);
    // At z = 1 the source is 0.04 m further away, which sound covers in about 0.117 ms.
    EXPECT_NEAR (p.getLastDelayMillis(), 0.04f / 343.1f * 1000.0f, 1e-5f); // about 5.1 samples

    p.setPosition (0.4f, -0.2f, 0.5f, 0.5f);
    // Copied because the render buffer is rewritten by later renderings; both the restore check
    // and the filter check compare against it.
    std::vector<float> before (p.getRenderBuffer(), p.getRenderBuffer() + 2048);
    std::vector<float> target (1000, 0.0f), filter (2048);
    target[0] = 1.0f;
    p.getPostProcessingFilterToMatchKernelAtNormalizedPosition (filter.data(), target.data(), 1000, -0.4f, 0.0f, 0.0f, 0.0f);
    // The call was given x = -0.4 and z = 0, yet the processor must still stand at x = 0.4, which
    // is (0.4 + 1) / 2 x 400 = 280 on the pad, and at z = 0.5.
    EXPECT_NEAR (p.getPadX(), 400.0f * 1.4f / 2.0f, 1e-3f);
    EXPECT_NEAR (p.getZ(), 0.5f, 1e-6f);
    for (int i = 0; i < 2048; i += 111)
        EXPECT_NEAR (p.getRenderBuffer()[i], before[size_t (i)], 1e-5f) << i;
    for (float s : filter)
        ASSERT_TRUE (std::isfinite (s));

    // A correction filter convolves every rendering at the grid's rate.
    std::vector<float> halfGain (64, 0.0f);
    // A single tap of 0.5 followed by zeros halves every sample without shifting it, so the
    // earlier copy still serves as the reference.
    halfGain[0] = 0.5f;
    p.setPostProcessingFilter (halfGain.data(), 64);
    for (int i = 0; i < 2048; i += 111)
        EXPECT_NEAR (p.getRenderBuffer()[i], 0.5f * before[size_t (i)], 1e-5f) << i;
}

TEST (RadialIR4DCabinetProcessor, PositionsOutsideThePadStayOnTheGrid)
{
    // Stored presets and states can carry any number; the table indices must stay inside the grid.
    SyntheticGrid g;
    RadialIR4DCabinetProcessor p (g.grid, 44100.0f, 400.0f, 0.0f, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // Squaring 1.0e30f already overflows a float to infinity, and converting infinity or NaN to an
    // int is undefined in C++, so limiting has to come before the index conversion.
    const float values[] = { 2.0f, -2.0f, -3.0f, 1.0e30f, -1.0e30f, 3.4e38f, inf, -inf, std::nanf ("") };
    for (float v : values)
    {
        for (int axis = 0; axis < 4; ++axis)
        {
            float position[4] = { 0.2f, -0.3f, 0.5f, 0.5f };
            // One axis at a time takes the extreme value while the others stay ordinary, so a
            // failure names the axis at fault.
            position[axis] = v;
            p.setPosition (position[0], position[1], position[2], position[3]);
            // Comparisons with NaN are false, so these two bounds reject a NaN radius as well.
            EXPECT_GE (p.getRadius(), 0.0f);
            EXPECT_LE (p.getRadius(), 1.0f);
            EXPECT_NEAR (std::accumulate (p.getWeights(), p.getWeights() + 16, 0.0f), 1.0f, 1e-5f) << v;
            for (int k = 0; k < 16; ++k)
            {
                int r, s, z, w;
                p.getCornerIndices (k, r, s, z, w);
                EXPECT_TRUE (r >= 0 && r < g.grid.nc && s >= 0 && s < g.grid.na && z >= 0 && z < g.grid.nd && w >= 0
                             && w < g.grid.nr)
                    << "axis " << axis << " value " << v;
            }
            for (int i = 0; i < p.getLastKernelLength(); ++i)
                ASSERT_TRUE (std::isfinite (p.getLastKernel()[i])) << "axis " << axis << " value " << v;
        }
        // The single setters take the same values through their own entry points; the next round's
        // setPosition replaces all four coordinates again.
        p.setZ (v);
        p.setW (v);
        p.setPadPosition (v, v);
        EXPECT_TRUE (std::isfinite (p.getRadius()));
    }
}
