#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/DeferredCornerResizer.h>

#include <gtest/gtest.h>

using namespace Corvane::Testing;

namespace
{
struct CountedResizes : public juce::Component
{
    void resized() override { ++layouts; }
    int layouts = 0;
};
} // namespace

// Motions that arrive between two turns of the message loop give the component one new size, the latest,
// constrained; the release gives the last one at once.
TEST (DeferredCornerResizer, AppliesOnlyTheLatestSizeOncePerTurnAndTheLastAtTheRelease)
{
    CountedResizes target;
    target.setSize (400, 225);
    juce::ComponentBoundsConstrainer constrainer;
    constrainer.setSizeLimits (200, 112, 800, 450);
    constrainer.setFixedAspectRatio (16.0 / 9.0);
    DeferredCornerResizer corner (target, &constrainer);
    corner.setSize (16, 16);
    target.layouts = 0;

    const juce::Point<float> down (8.0f, 8.0f);
    corner.mouseDown (mouseAt (corner, down, mods (left)));
    for (const auto step : { 1.0f, 2.0f, 3.0f })
        corner.mouseDrag (mouseAt (corner, down + juce::Point<float> (32.0f, 18.0f) * step, mods (left), 1, down));
    EXPECT_EQ (target.getBounds(), juce::Rectangle<int> (0, 0, 400, 225)); // nothing before the loop turns
    pumpMessages();
    EXPECT_EQ (target.getBounds(), juce::Rectangle<int> (0, 0, 496, 279));
    EXPECT_EQ (target.layouts, 1);

    // Far beyond the limits, released before the loop turns: the largest size of the shape, at once.
    corner.mouseDrag (mouseAt (corner, down + juce::Point<float> (900.0f, 506.0f), mods (left), 1, down));
    corner.mouseUp (mouseAt (corner, down + juce::Point<float> (900.0f, 506.0f), mods (0), 1, down));
    EXPECT_EQ (target.getBounds(), juce::Rectangle<int> (0, 0, 800, 450));
    EXPECT_EQ (target.layouts, 2);
    pumpMessages();
    EXPECT_EQ (target.layouts, 2);
}
