#include <corvane_dsp/SmoothGlide.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using Corvane::SmoothGlide;

TEST (SmoothGlide, ATurnKeepsTheSlopeAndTheRange)
{
    // A switch between two values turned round every `period` samples, faster than its 441-sample glide
    // and at the glide's pace: the path bends (its second difference never exceeds three times the largest
    // of a single glide, at its ends) and never leaves the two values. (A turn that restarted with zero slope
    // would break the path: one sample's slope change as large as the glide's steepest slope.)
    const int length = 441;
    const double endCurvature = 6.0 * 2.0 / (double (length) * length); // a glide from -1 to 1, at its ends
    for (int period : { 64, 100, 256, 300, 441, 700 })
        {
            SmoothGlide<double> glide (1.0);
            glide.setLength (length);
            double previous[2] = { 1.0, 1.0 };
            double worstCurvature = 0.0, lowest = 1.0, highest = 1.0;
            for (int i = 0; i < 20 * period; ++i)
            {
                if (i % period == 0)
                    glide.setTarget ((i / period) % 2 == 0 ? -1.0 : 1.0);
                const double v = glide.next();
                worstCurvature = std::max (worstCurvature, std::fabs (v - 2.0 * previous[1] + previous[0]));
                previous[0] = previous[1];
                previous[1] = v;
                lowest = std::min (lowest, v);
                highest = std::max (highest, v);
            }
            EXPECT_LT (worstCurvature, 3.0 * endCurvature) << period;
            EXPECT_GE (lowest, -1.0) << period;
            EXPECT_LE (highest, 1.0) << period;
        }
}
