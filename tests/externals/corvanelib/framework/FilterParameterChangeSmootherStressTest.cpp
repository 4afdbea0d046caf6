#include "TestCircuits.h"

#include <framework/FilterParameterChangeSmoother.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using CorvaneLibTests::TwoKnobNetwork;
using Smoother = CorvaneLib::FilterParameterChangeSmoother<double, TwoKnobNetwork>;

// The knob thread sets targets while the audio thread glides. Whatever the interleaving, once the
// knob thread stops, the glide must end at its last targets: no target set while a glide was
// finishing may be lost.
TEST (FilterParameterChangeSmootherStress, NoKnobChangeIsLost)
{
    for (int round = 0; round < 20; ++round)
    {
        auto filter = std::make_unique<TwoKnobNetwork> (44100.0f);
        Smoother smoother (std::move (filter), 0.001f, 0.01f);

        std::atomic<bool> stop { false };
        const float finalTarget0 = 0.1f + 0.04f * float (round), finalTarget1 = 0.9f - 0.03f * float (round);
        std::thread knobs ([&] {
            for (int i = 0; i < 3000; ++i)
            {
                // Small steps, so that glides finish often while new targets keep coming.
                smoother.setTargetValue (0, 0.5f + 0.0015f * float (i % 3));
                smoother.setTargetValue (1, 0.5f - 0.0015f * float (i % 2));
                if (i % 64 == 0)
                    std::this_thread::yield();
            }
            smoother.setTargetValue (0, finalTarget0);
            smoother.setTargetValue (1, finalTarget1);
            stop.store (true, std::memory_order_release);
        });

        double y = 0;
        while (! stop.load (std::memory_order_acquire))
            y += smoother.process (0.25);
        knobs.join();

        for (int i = 0; i < 44100 && smoother.isSmoothing(); ++i)
            y += smoother.process (0.25);

        EXPECT_FALSE (smoother.isSmoothing());
        EXPECT_NEAR (smoother.getFilter().getParameter (0), finalTarget0, 0.001f) << "round " << round;
        EXPECT_NEAR (smoother.getFilter().getParameter (1), finalTarget1, 0.001f) << "round " << round;
        EXPECT_TRUE (std::isfinite (y));
    }
}
