#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/FrameCache.h>
#include <corvane_gui_basics/PictureRequestContext.h>
#include <corvane_gui_basics/ScreenSizedPicture.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
/** Four quadrants of their own colours, with a picture drawn over its middle; notes each paint's clip and scale. */
struct Quadrants : public juce::Component
{
    Quadrants()
    {
        setOpaque (true);
        juce::Image full (juce::Image::ARGB, 64, 64, false);
        full.clear (full.getBounds(), juce::Colours::white);
        picture = ScreenSizedPicture (full, 1, "test/frameCache", [full] { return full; });
    }

    void paint (juce::Graphics& g) override
    {
        clips.push_back (g.getClipBounds());
        if (onPaint != nullptr)
            onPaint();
        scales.push_back (g.getInternalContext().getPhysicalPixelScaleFactor());
        const auto r = getLocalBounds();
        const int w = r.getWidth() / 2, h = r.getHeight() / 2;
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, w, h);
        g.setColour (juce::Colours::green);
        g.fillRect (w, 0, r.getWidth() - w, h);
        g.setColour (juce::Colours::blue);
        g.fillRect (0, h, w, r.getHeight() - h);
        g.setColour (juce::Colours::yellow);
        g.fillRect (w, h, r.getWidth() - w, r.getHeight() - h);
        picture.draw (g, r.reduced (r.getWidth() / 4, r.getHeight() / 4).toFloat());
    }

    ScreenSizedPicture picture;
    std::vector<juce::Rectangle<int>> clips;
    std::vector<float> scales;
    std::function<void()> onPaint;
};

/** What the cache draws into an image of the component's size at `scale`. */
juce::Image shown (FrameCache& cache, juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (component.getWidth() * scale),
                       juce::roundToInt (component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    cache.paint (g);
    return image;
}

} // namespace

// Each pixel of the stretched frame is the source pixel its centre falls in, growing or shrinking, along
// either axis.
TEST (FrameCache, StretchTakesTheNearestPixel)
{
    juce::Image source (juce::Image::ARGB, 3, 2, false);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.setPixelAt (x, y, juce::Colour (static_cast<juce::uint8> (10 * x), static_cast<juce::uint8> (100 * y), 7, static_cast<juce::uint8> (255)));
    struct Case
    {
        int width, height;
        std::vector<int> columns, rows; // the source column and row of each pixel
    };
    const Case cases[] {
        { 6, 4, { 0, 0, 1, 1, 2, 2 }, { 0, 0, 1, 1 } },
        { 2, 1, { 0, 2 }, { 1 } }, // centres at 0.75 and 2.25 of 3; row centre at 1 of 2
        { 3, 2, { 0, 1, 2 }, { 0, 1 } },
        { 4, 3, { 0, 1, 1, 2 }, { 0, 1, 1 } },
    };
    for (const auto& c : cases)
    {
        const auto out = FrameCache::stretch (source, c.width, c.height);
        ASSERT_EQ (out.getWidth(), c.width);
        ASSERT_EQ (out.getHeight(), c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ (out.getPixelAt (x, y), source.getPixelAt (c.columns[static_cast<size_t> (x)], c.rows[static_cast<size_t> (y)]))
                    << c.width << "x" << c.height << " at " << x << "," << y;
    }
}

// At a size that stays, the cache paints the component once and then only what was repainted; after a change
// of size it shows the last frame stretched without painting the component, asks for the pictures at the new
// size without drawing, waits for them, then paints the new frame in bands (one per turn of the loop, each
// clipped to its band) and shows it whole: the same pixels as the component painted straight at that size.
TEST (FrameCache, ShowsTheLastFrameStretchedUntilTheNewOneIsPaintedInBands)
{
    ScreenSizedPicture::makeCopiesOnWorkers (1);
    Quadrants component;
    component.setSize (200, 120);
    int awaited = 0;
    FrameCache cache (component, [&] { return awaited + ScreenSizedPicture::getCopiesAwaited(); }, { 5, 5000, 0 });

    // The picture's copy arrives first (the workers make it), then the frame is whole.
    shown (cache, component);
    ASSERT_TRUE (Corvane::Testing::pumpMessagesUntil ([] { return ScreenSizedPicture::getCopiesAwaited() == 0; }, 1000));
    cache.invalidateAll();
    const auto first = shown (cache, component);
    EXPECT_TRUE (Corvane::Testing::samePixels (first, Corvane::Testing::paintOf (component)));
    component.clips.clear();
    shown (cache, component);
    EXPECT_TRUE (component.clips.empty()); // nothing repainted: the frame is drawn
    cache.invalidate ({ 10, 10, 20, 20 });
    shown (cache, component);
    ASSERT_EQ (component.clips.size(), 1u);
    EXPECT_EQ (component.clips[0], juce::Rectangle<int> (10, 10, 20, 20));

    // A new size: the old frame stretched, the component not painted.
    component.clips.clear();
    component.setSize (300, 180);
    awaited = 1;
    const auto stretchedFrame = shown (cache, component);
    EXPECT_TRUE (component.clips.empty());
    EXPECT_FALSE (cache.showsExactFrame());
    EXPECT_TRUE (Corvane::Testing::samePixels (stretchedFrame, FrameCache::stretch (first, 300, 180)));

    // Once the size rests the pictures are asked for without a pixel drawn; nothing more while they are awaited.
    ASSERT_TRUE (Corvane::Testing::pumpMessagesUntil ([&] { return ! component.clips.empty(); }, 200));
    EXPECT_EQ (component.clips.size(), 1u);
    EXPECT_TRUE (Corvane::Testing::samePixels (shown (cache, component), stretchedFrame));
    Corvane::Testing::pumpMessages();
    EXPECT_EQ (component.clips.size(), 1u);

    // They arrive: the new frame is painted in several bands, each its own part, and then shown.
    awaited = 0;
    ASSERT_TRUE (Corvane::Testing::pumpMessagesUntil ([&] { return cache.showsExactFrame(); }, 1000));
    ASSERT_GE (component.clips.size(), 3u);
    int rows = 0;
    for (size_t i = 1; i < component.clips.size(); ++i)
    {
        EXPECT_LT (component.clips[i].getHeight(), 180);
        rows += component.clips[i].getHeight();
    }
    EXPECT_EQ (rows, 180);
    component.clips.clear();
    const auto exact = shown (cache, component);
    EXPECT_TRUE (component.clips.empty());
    EXPECT_TRUE (Corvane::Testing::samePixels (exact, Corvane::Testing::paintOf (component)));
    ScreenSizedPicture::makeCopiesOnWorkers (0);
}

// A size the window manager gives asks for the pictures at once, before the window paints; the paint then
// only stretches the last frame, and the new frame follows as after any change of size.
TEST (FrameCache, AChangedSizeAsksForItsPicturesBeforeThePaint)
{
    ScreenSizedPicture::makeCopiesOnWorkers (1);
    Quadrants component;
    component.setSize (200, 120);
    FrameCache cache (component, [] { return ScreenSizedPicture::getCopiesAwaited(); }, { 5, 5000, 0 });
    cache.sizeChanged(); // nothing shown yet
    EXPECT_TRUE (component.clips.empty());
    cache.paintAhead (1.0f);
    ASSERT_TRUE (Corvane::Testing::pumpMessagesUntil ([&] { return ScreenSizedPicture::getCopiesAwaited() == 0; }, 1000));

    component.clips.clear();
    component.setSize (333, 200);
    cache.sizeChanged();
    EXPECT_EQ (component.clips.size(), 1u); // painted without drawing: the copy at the new size is asked for
    EXPECT_EQ (ScreenSizedPicture::getCopiesAwaited(), 1);
    cache.sizeChanged();
    shown (cache, component);
    EXPECT_EQ (component.clips.size(), 1u); // not asked again, nor painted
    ASSERT_TRUE (Corvane::Testing::pumpMessagesUntil ([&] { return cache.showsExactFrame(); }, 1000));
    EXPECT_TRUE (Corvane::Testing::samePixels (shown (cache, component), Corvane::Testing::paintOf (component)));
    ScreenSizedPicture::makeCopiesOnWorkers (0);
}

// Pictures that arrive at an unchanged size are painted into a new frame in bands while the old frame shows;
// a part repainted meanwhile is painted again before the new frame shows.
TEST (FrameCache, RepaintsInBandsWhenPicturesArrive)
{
    Quadrants component;
    component.setSize (160, 100);
    FrameCache cache (component, [] { return 0; }, { 5, 5000, 0 });
    cache.paintAhead (1.0f);
    EXPECT_EQ (component.clips.size(), 1u);
    component.clips.clear();

    // A control repaints the top of the window while the first band is painted.
    component.onPaint = [&] {
        if (component.clips.size() == 1)
            cache.invalidate ({ 0, 0, 160, 10 });
    };
    cache.repaintInBands();
    EXPECT_TRUE (component.clips.empty()); // nothing before the loop turns
    ASSERT_TRUE (Corvane::Testing::pumpMessagesUntil ([&] { return cache.showsExactFrame() && component.clips.size() >= 2; }, 200));
    Corvane::Testing::pumpMessages();
    ASSERT_GE (component.clips.size(), 2u);
    EXPECT_EQ (component.clips[0].getY(), 0);
    EXPECT_LT (component.clips[0].getHeight(), 100);
    bool topAgain = false;
    for (size_t i = 1; i < component.clips.size(); ++i)
        topAgain = topAgain || component.clips[i].getY() == 0;
    EXPECT_TRUE (topAgain);
    component.onPaint = nullptr;
    component.clips.clear();
    EXPECT_TRUE (Corvane::Testing::samePixels (shown (cache, component), Corvane::Testing::paintOf (component)));
}

// A component painted into the request context asks for its pictures at the scale given and writes nothing.
TEST (PictureRequestContext, AsksForPicturesAtTheScaleWithoutDrawing)
{
    ScreenSizedPicture::makeCopiesOnWorkers (1);
    Quadrants component;
    component.setSize (240, 160);
    {
        PictureRequestContext context (2.0f);
        juce::Graphics g (context);
        component.paintEntireComponent (g, true);
    }
    ASSERT_EQ (component.scales.size(), 1u);
    EXPECT_FLOAT_EQ (component.scales[0], 2.0f);
    EXPECT_EQ (ScreenSizedPicture::getCopiesAwaited(), 1);
    ASSERT_TRUE (Corvane::Testing::pumpMessagesUntil ([] { return ScreenSizedPicture::getCopiesAwaited() == 0; }, 1000));
    // The copy made is the one a draw at twice the size takes: 120 x 80 units at 2 pixels each.
    juce::Image image (juce::Image::ARGB, 480, 320, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    component.paintEntireComponent (g, true);
    EXPECT_EQ (component.picture.getScreenCopy().getWidth(), 240);
    EXPECT_EQ (ScreenSizedPicture::getCopiesAwaited(), 0);
    ScreenSizedPicture::makeCopiesOnWorkers (0);
}
