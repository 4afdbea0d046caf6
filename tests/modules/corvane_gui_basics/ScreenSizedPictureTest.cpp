#include <modules/corvane_gui_basics/WidgetTestSupport.h>

#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/ScreenSizedPicture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
/** A picture with detail everywhere: a colour gradient whose alpha falls to the right. */
juce::Image detailedPicture (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 5), (juce::uint8) ((x + y) * 3),
                                                 (juce::uint8) (255 - (x * 200) / w)));
    return image;
}

/** The largest difference of any channel of any pixel. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const int d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                 p.getAlpha() - q.getAlpha() })
                largest = std::max (largest, std::abs (d));
        }
    return largest;
}

/** Peak signal-to-noise ratio of b against a over the colour channels, in dB. */
double psnr (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const int d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                sum += double (d) * d;
        }
    const double mse = sum / (3.0 * a.getWidth() * a.getHeight());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10 (255.0 * 255.0 / mse);
}

/** A canvas of the given size drawn at the given scale (as a scaled window or a widget's transform does). */
template <class Paint>
juce::Image drawn (int w, int h, float scale, Paint&& paint)
{
    juce::Image canvas (juce::Image::ARGB, w, h, true);
    juce::Graphics g (canvas);
    g.fillAll (juce::Colours::darkgrey);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return canvas;
}
} // namespace

// The copy at the drawn size gives what drawing the whole picture there gives, at the window's usual
// scales and with a widget's half-scale transform on top. Where the drawn size is no whole number of
// pixels (180 x 0.375 = 67.5) the copy is a pixel larger and drawn slightly squeezed: close (judged by
// the signal-to-noise ratio, the picture having sharp edges), not equal.
TEST (ScreenSizedPicture, DrawsWhatTheWholePictureDrawsAtThatSize)
{
    const auto full = detailedPicture (320, 180);
    const struct
    {
        float scale;
        bool exact;
    } cases[] = { { 1.0f, true }, { 0.75f, true }, { 0.5f, true }, { 0.25f, true }, { 0.375f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto scale = c.scale;
        const juce::Rectangle<float> area (0.0f, 0.0f, 320.0f, 180.0f);
        const int w = juce::roundToInt (320 * scale), h = juce::roundToInt (180 * scale);
        const auto expected = drawn (w, h, scale, [&] (juce::Graphics& g) { g.drawImage (full, area); });
        ScreenSizedPicture picture (full);
        const auto actual = drawn (w, h, scale, [&] (juce::Graphics& g) { EXPECT_TRUE (picture.draw (g, area)); });
        if (c.exact)
            EXPECT_LE (largestDifference (expected, actual), 2);
        else
            EXPECT_GT (psnr (expected, actual), 30.0);
        EXPECT_EQ (picture.getScreenCopy().getWidth(), w); // the copy has the drawn size, not the picture's
    }
}

// Painting again at one size uses the copy; the full picture is fetched again only when the drawn size
// changes, and let go each time the copy is made.
TEST (ScreenSizedPicture, FetchesTheFullPictureOnlyWhenTheDrawnSizeChanges)
{
    const auto full = detailedPicture (64, 32);
    int fetched = 0, released = 0;
    ScreenSizedPicture picture ("detail", [&] { ++fetched; return full; }, [&] { ++released; });
    EXPECT_EQ (fetched, 0); // nothing decoded before the first paint

    const juce::Rectangle<float> area (0.0f, 0.0f, 64.0f, 32.0f);
    const struct
    {
        float scale;
        int fetchedAfter;
    } paints[] = { { 0.5f, 1 }, { 0.5f, 1 }, { 0.5f, 1 }, { 0.25f, 2 }, { 0.25f, 2 }, { 0.5f, 3 } };
    for (const auto& p : paints)
    {
        drawn (64, 32, p.scale, [&] (juce::Graphics& g) { picture.draw (g, area); });
        EXPECT_EQ (fetched, p.fetchedAfter) << p.scale;
        EXPECT_EQ (released, fetched);
        EXPECT_FALSE (picture.getFullPicture().isValid()); // only the copy stays
        EXPECT_EQ (picture.getWidth(), 64);
    }
    ScreenSizedPicture::releaseUnusedCopies();
}

TEST (ScreenSizedPicture, NamedCopiesAreSharedWhileHeldAndLetGoAfterwards)
{
    const auto full = detailedPicture (40, 40);
    int fetched = 0;
    const auto fetch = [&] { ++fetched; return full; };
    const juce::Rectangle<float> area (0.0f, 0.0f, 40.0f, 40.0f);
    {
        ScreenSizedPicture a ("shared", fetch), b ("shared", fetch), other ("other", fetch);
        for (auto* p : { &a, &b, &other })
            drawn (20, 20, 0.5f, [&] (juce::Graphics& g) { p->draw (g, area); });
        EXPECT_EQ (a.getScreenCopy().getPixelData(), b.getScreenCopy().getPixelData());
        EXPECT_NE (a.getScreenCopy().getPixelData(), other.getScreenCopy().getPixelData());
        EXPECT_EQ (fetched, 3); // each holder fetched once; b found a's copy made
    }
    ScreenSizedPicture::releaseUnusedCopies();
    ScreenSizedPicture again ("shared", fetch);
    drawn (20, 20, 0.5f, [&] (juce::Graphics& g) { again.draw (g, area); });
    EXPECT_EQ (fetched, 4); // the copy was let go with its holders: made anew
    ScreenSizedPicture::releaseUnusedCopies();
}

// A hidden page lets go of its pixels: the picture then holds none (its shared copy goes with the last
// holder), and the next draw fetches the picture again and draws exactly what it drew before. Held in
// advance (decoded elsewhere), the next draw fetches nothing more. A picture that cannot be fetched again
// keeps its pixels.
TEST (ScreenSizedPicture, LetsGoOfItsPixelsAndDrawsTheSameAfterwards)
{
    const auto full = detailedPicture (64, 32);
    int fetched = 0, released = 0;
    const juce::Rectangle<float> area (0.0f, 0.0f, 64.0f, 32.0f);
    ScreenSizedPicture picture ("hidden page", [&] { ++fetched; return full; }, [&] { ++released; });
    const auto draw = [&] { return drawn (32, 16, 0.5f, [&] (juce::Graphics& g) { picture.draw (g, area); }); };
    const auto before = draw();
    EXPECT_TRUE (picture.holdsPixels());
    EXPECT_EQ (released, 1);

    picture.releasePixels();
    EXPECT_FALSE (picture.holdsPixels());
    EXPECT_FALSE (picture.getScreenCopy().isValid());
    EXPECT_EQ (released, 2);
    picture.releasePixels(); // nothing more to let go
    EXPECT_EQ (released, 2);
    ScreenSizedPicture::releaseUnusedCopies();

    EXPECT_EQ (largestDifference (draw(), before), 0);
    EXPECT_EQ (fetched, 2);
    EXPECT_TRUE (picture.holdsPixels());

    picture.releasePixels();
    ScreenSizedPicture::releaseUnusedCopies();
    picture.holdFullPicture();
    EXPECT_EQ (fetched, 3);
    EXPECT_TRUE (picture.getFullPicture().isValid());
    EXPECT_EQ (largestDifference (draw(), before), 0);
    EXPECT_EQ (fetched, 3);                              // the held picture was resampled, not fetched again
    EXPECT_FALSE (picture.getFullPicture().isValid()); // and let go once the copy was made

    ScreenSizedPicture kept (full);
    drawn (32, 16, 0.5f, [&] (juce::Graphics& g) { kept.draw (g, area); });
    kept.releasePixels();
    EXPECT_TRUE (kept.getFullPicture().isValid());
    EXPECT_TRUE (kept.getScreenCopy().isValid());
    ScreenSizedPicture::releaseUnusedCopies();
}

// A lamp drawn over a whole panel keeps only the rectangle around it, and draws the same.
TEST (ScreenSizedPicture, SinglePictureKeepsOnlyItsVisibleRectangle)
{
    juce::Image overlay (juce::Image::ARGB, 400, 200, true);
    overlay.clear ({ 120, 60, 40, 24 }, juce::Colours::orange);
    const juce::Rectangle<float> area (0.0f, 0.0f, 400.0f, 200.0f);
    const auto expected = drawn (200, 100, 0.5f, [&] (juce::Graphics& g) { g.drawImage (overlay, area); });
    ScreenSizedPicture picture (overlay);
    const auto actual = drawn (200, 100, 0.5f, [&] (juce::Graphics& g) { picture.draw (g, area); });
    EXPECT_LE (largestDifference (expected, actual), 2);
    EXPECT_LE (picture.getScreenCopy().getWidth(), 22);
    EXPECT_LE (picture.getScreenCopy().getHeight(), 14);

    const juce::Image blank (juce::Image::ARGB, 50, 50, true);
    ScreenSizedPicture nothing (blank);
    const auto untouched = drawn (25, 25, 0.5f, [&] (juce::Graphics& g) { nothing.draw (g, { 0.0f, 0.0f, 50.0f, 50.0f }); });
    EXPECT_EQ (untouched.getPixelAt (12, 12), juce::Colours::darkgrey);
}

// A picture that can be fetched again resamples only around its visible pixels: its copy, and what it draws,
// are those of the whole copy, at sizes smaller and larger than the picture.
TEST (ScreenSizedPicture, APictureFetchedAgainResamplesOnlyAroundWhatShows)
{
    // A lamp with hard edges in the middle of a panel, and one cut by the panel's corner.
    for (const auto centre : { juce::Point<float> (150.0f, 80.0f), juce::Point<float> (380.0f, 185.0f) })
    {
        juce::Image lamp (juce::Image::ARGB, 400, 200, true);
        lamp.clear (juce::Rectangle<float> (80.0f, 60.0f).withCentre (centre).toNearestInt(), juce::Colours::yellow);
        const auto name = "test/lamp" + centre.toString();
        for (const int width : { 97, 150, 200, 333, 680 })
        {
            const int height = width / 2;
            SCOPED_TRACE (name + " at " + juce::String (width));
            const auto whole = ScreenSizedPicture::resample (lamp, 1, width, height);
            ScreenSizedPicture picture (lamp, 1, name, [lamp] { return lamp; });
            const juce::Rectangle<float> area (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height));
            const auto actual = drawn (width, height, 1.0f, [&] (juce::Graphics& g) { EXPECT_TRUE (picture.draw (g, area)); });
            const auto expected = drawn (width, height, 1.0f, [&] (juce::Graphics& g) { g.drawImageAt (whole, 0, 0); });
            EXPECT_EQ (largestDifference (expected, actual), 0);
            EXPECT_EQ (picture.getScreenCopy().getBounds(), ScreenSizedPicture::findVisibleBounds (whole).withZeroOrigin());
        }
    }
}

// Each frame of a strip is resampled on its own: a drawn frame shows no pixel of its neighbours, and a
// knob that let go of its full strip still draws and hit-tests its frames.
TEST (ScreenSizedPicture, StripFramesDoNotBleedAndAKnobWorksFromItsCopy)
{
    constexpr int frames = 5, side = 40;
    juce::Image strip (juce::Image::ARGB, side, side * frames, true);
    const juce::Colour colours[frames] { juce::Colours::red, juce::Colours::green, juce::Colours::blue,
                                         juce::Colours::yellow, juce::Colours::white };
    for (int f = 0; f < frames; ++f)
        strip.clear ({ 0, f * side, side, side }, colours[f]);
    strip.clear ({ 0, 3 * side, side / 2, side }, juce::Colours::transparentBlack); // frame 3: left half empty

    int fetched = 0;
    FilmStripKnob knob (strip, frames, false, "knob");
    knob.setStripSource ("strip", [&] { ++fetched; return strip; });
    knob.setRange (0.0, 1.0);
    for (int f = 0; f < frames; ++f)
    {
        SCOPED_TRACE (f);
        knob.setValue ((f + 0.5) / frames, juce::dontSendNotification);
        const auto painted = drawn (15, 15, 0.375f, [&] (juce::Graphics& g) { knob.paintEntireComponent (g, false); });
        for (const int y : { 1, 7, 13 })
        {
            const auto pixel = painted.getPixelAt (12, y);
            EXPECT_EQ (pixel, colours[f]) << "row " << y;
        }
    }
    EXPECT_EQ (fetched, 0); // the strip it was given made the copy
    knob.setValue (0.7, juce::dontSendNotification); // frame 3
    EXPECT_FALSE (knob.hitTest (5, 20));
    EXPECT_TRUE (knob.hitTest (35, 20));
    ScreenSizedPicture::releaseUnusedCopies();
}

// A knob whose strip could not be read (a damaged picture) gets a source that gives nothing either: the
// source is asked when it is set and kept for later, and the knob draws nothing and is not hit.
TEST (ScreenSizedPicture, AKnobWhoseStripCannotBeReadDrawsNothing)
{
    int fetched = 0;
    FilmStripKnob knob (juce::Image(), 3, false, "knob");
    knob.setStripSource ("damaged strip", [&] {
        ++fetched;
        return juce::Image();
    });
    EXPECT_EQ (fetched, 1);
    knob.holdFullStrip();
    EXPECT_EQ (fetched, 2) << "the source is kept";
    knob.setBounds (0, 0, 20, 20);
    const auto painted = drawn (20, 20, 1.0f, [&] (juce::Graphics& g) { knob.paintEntireComponent (g, false); });
    EXPECT_EQ (painted.getPixelAt (10, 10), juce::Colours::darkgrey);
    EXPECT_FALSE (knob.hitTest (10, 10));
}

// Drawing a copy's rows on several threads gives exactly the pixels one pass gives, for a single picture
// and a strip, at sizes whose bands and frames do not line up.
TEST (ScreenSizedPicture, CopyDrawnInBandsEqualsOnePass)
{
    const struct
    {
        int w, h, frames, copyWidth, copyFrameHeight;
    } cases[] = { { 640, 360, 1, 481, 271 }, { 320, 180 * 7, 7, 121, 67 }, { 200, 100 * 3, 3, 200, 100 } };
    for (const auto& c : cases)
    {
        const auto full = detailedPicture (c.w, c.h);
        const auto once = ScreenSizedPicture::resample (full, c.frames, c.copyWidth, c.copyFrameHeight, 1);
        for (const int bands : { 2, 3, 4 })
        {
            const auto banded = ScreenSizedPicture::resample (full, c.frames, c.copyWidth, c.copyFrameHeight, bands);
            ASSERT_EQ (banded.getBounds(), once.getBounds());
            const juce::Image::BitmapData a (once, juce::Image::BitmapData::readOnly), b (banded, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < once.getHeight(); ++y)
                ASSERT_EQ (0, std::memcmp (a.getLinePointer (y), b.getLinePointer (y), static_cast<size_t> (once.getWidth()) * 4))
                    << c.w << "x" << c.h << " in " << bands << " bands, row " << y;
        }
    }
}

// While copies are made on workers, a draw at a size it holds no copy of resamples nothing on the drawing
// thread: it draws nothing the first time, the copy it holds stretched after that, and once the workers
// delivered (the window then asked to paint, unless the draw asked quietly) the next draw gives what a copy
// made in place gives. Copies asked for before a change of size that have not started yet are skipped.
TEST (ScreenSizedPicture, CopiesMadeOnWorkersArriveWithoutResamplingOnTheDrawingThread)
{
    const auto full = detailedPicture (400, 200);
    const juce::Rectangle<float> small (0.0f, 0.0f, 100.0f, 50.0f), large (0.0f, 0.0f, 200.0f, 100.0f);
    ScreenSizedPicture inPlace (full);
    const auto expectedSmall = drawn (100, 50, 1.0f, [&] (juce::Graphics& g) { inPlace.draw (g, small); });

    int paintsAsked = 0, fetches = 0;
    ScreenSizedPicture::makeCopiesOnWorkers (2, [&paintsAsked] { ++paintsAsked; });
    ScreenSizedPicture picture ("test/onWorkers", [&full, &fetches] { ++fetches; return full; });
    const int madeHere = ScreenSizedPicture::getCopiesMadeOnMessageThread();
    const auto arrived = [] { return Corvane::Testing::pumpMessagesUntil ([] { return ScreenSizedPicture::getCopiesInTheMaking() == 0; }, 1000); };
    const auto draw = [&picture] (juce::Rectangle<float> area) {
        bool drew = false;
        const auto shot = drawn (juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()), 1.0f,
                                 [&] (juce::Graphics& g) { drew = picture.draw (g, area); });
        return std::make_pair (drew, shot);
    };

    EXPECT_FALSE (draw (small).first); // nothing held yet
    EXPECT_EQ (ScreenSizedPicture::getCopiesInTheMaking(), 1);
    EXPECT_FALSE (draw (small).first); // asked once, not twice
    ASSERT_TRUE (arrived());
    EXPECT_EQ (paintsAsked, 1);
    const auto [drewSmall, shotSmall] = draw (small);
    EXPECT_TRUE (drewSmall);
    EXPECT_EQ (largestDifference (shotSmall, expectedSmall), 0);

    EXPECT_TRUE (draw (large).first); // the small copy stretched while the large one is made
    ASSERT_TRUE (arrived());
    EXPECT_EQ (paintsAsked, 2);
    EXPECT_EQ (picture.getScreenCopy().getWidth(), 100);
    draw (large);
    EXPECT_EQ (picture.getScreenCopy().getWidth(), 200);

    {
        const ScreenSizedPicture::QuietRequests quiet;
        ScreenSizedPicture other ("test/onWorkersQuiet", [&full] { return full; });
        drawn (150, 75, 1.0f, [&] (juce::Graphics& g) { other.draw (g, { 0.0f, 0.0f, 150.0f, 75.0f }); });
    }
    ASSERT_TRUE (arrived());
    EXPECT_EQ (paintsAsked, 2); // arrived without asking for a paint

    EXPECT_EQ (ScreenSizedPicture::getCopiesMadeOnMessageThread(), madeHere);
    EXPECT_EQ (fetches, 2); // each on a worker
    ScreenSizedPicture::makeCopiesOnWorkers (0);

    // Without workers the copy is made in place again.
    draw ({ 0.0f, 0.0f, 120.0f, 60.0f });
    EXPECT_EQ (picture.getScreenCopy().getWidth(), 120);
    EXPECT_EQ (ScreenSizedPicture::getCopiesMadeOnMessageThread(), madeHere + 1);
}

// While the window's size changes, each new size is resampled from the full picture a worker fetched for an
// earlier one (decoding a page's pictures again for every size left the final picture a second behind); a
// size after the window rested fetches it again.
TEST (ScreenSizedPicture, SizesWhileTheWindowChangesSizeFetchThePictureOnce)
{
    const auto full = detailedPicture (400, 200);
    ScreenSizedPicture::makeCopiesOnWorkers (2);
    int fetches = 0;
    ScreenSizedPicture picture ("test/whileResizing", [&full, &fetches] { ++fetches; return full; });
    const auto drawAt = [&picture] (float width) {
        const juce::Rectangle<float> area (0.0f, 0.0f, width, width / 2.0f);
        drawn (juce::roundToInt (width), juce::roundToInt (width / 2.0f), 1.0f, [&] (juce::Graphics& g) { picture.draw (g, area); });
        ASSERT_TRUE (Corvane::Testing::pumpMessagesUntil ([] { return ScreenSizedPicture::getCopiesInTheMaking() == 0; }, 1000));
        drawn (juce::roundToInt (width), juce::roundToInt (width / 2.0f), 1.0f, [&] (juce::Graphics& g) { picture.draw (g, area); });
        EXPECT_EQ (picture.getScreenCopy().getWidth(), juce::roundToInt (width));
    };

    constexpr int restMs = 100;
    for (const float width : { 100.0f, 120.0f, 150.0f, 180.0f })
    {
        ScreenSizedPicture::forgetUntakenCopies();
        ScreenSizedPicture::holdFullPicturesWhileSizesChange (restMs);
        drawAt (width);
    }
    EXPECT_EQ (fetches, 1);
    EXPECT_FALSE (picture.getFullPicture().isValid()) << "the picture itself holds only its copy";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * restMs);
    drawAt (90.0f);
    EXPECT_EQ (fetches, 2) << "let go once the size rested";
    ScreenSizedPicture::makeCopiesOnWorkers (0);
}
