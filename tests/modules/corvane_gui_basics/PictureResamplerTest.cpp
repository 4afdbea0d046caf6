#include <corvane_gui_basics/PictureResampler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
/** A picture with detail everywhere and every alpha (premultiplied, as JUCE keeps ARGB pixels). */
juce::Image noisyPicture (juce::Image::PixelFormat format, int w, int h, int seed)
{
    juce::Image image (format, w, h, false, juce::SoftwareImageType());
    juce::Random random (seed);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data.setPixelColour (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt())));
    return image;
}

/** The strip scaled frame by frame as the renderer draws it (each frame clipped to its own rows). */
juce::Image drawnByTheRenderer (const juce::Image& picture, int frames, int width, int frameHeight)
{
    juce::Image out (juce::Image::ARGB, width, frameHeight * frames, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    const int sourceFrameHeight = picture.getHeight() / frames;
    for (int f = 0; f < frames; ++f)
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, f * frameHeight, width, frameHeight);
        g.drawImage (picture, 0, f * frameHeight, width, frameHeight, 0, f * sourceFrameHeight, picture.getWidth(), sourceFrameHeight);
    }
    return out;
}

juce::Image drawnByTheResampler (const juce::Image& picture, int frames, int width, int frameHeight)
{
    juce::Image out (juce::Image::ARGB, width, frameHeight * frames, true, juce::SoftwareImageType());
    const juce::Image::BitmapData target (out, juce::Image::BitmapData::readWrite);
    const int sourceFrameHeight = picture.getHeight() / frames;
    for (int f = 0; f < frames; ++f)
    {
        const juce::Image::BitmapData source (picture, 0, f * sourceFrameHeight, picture.getWidth(), sourceFrameHeight);
        // In two halves, as two threads draw it.
        const int top = f * frameHeight, middle = top + frameHeight / 2;
        PictureResampler::draw (source, width, frameHeight, top, { 0, top, width, middle - top }, target);
        PictureResampler::draw (source, width, frameHeight, top, { 0, middle, width, top + frameHeight - middle }, target);
    }
    return out;
}
} // namespace

// The resampler gives the renderer's pixels: the window's pictures at the sizes a window takes (halved, to
// odd sizes, a few pixels larger or smaller than the picture, enlarged), knob strips frame by frame, a
// picture one pixel wide or high, from ARGB and from RGB pixels; only the renderer's faint last column is
// drawn whole.
TEST (PictureResampler, GivesTheRenderersPixels)
{
    const struct
    {
        int w, h, frames, width, frameHeight;
    } cases[] = {
        { 640, 360, 1, 320, 180 }, { 640, 360, 1, 299, 168 }, { 640, 360, 1, 304, 171 }, { 640, 360, 1, 631, 355 },
        { 640, 360, 1, 650, 371 }, { 320, 180, 1, 1000, 563 }, { 140, 140 * 9, 9, 87, 87 }, { 120, 120 * 7, 7, 43, 43 },
        { 33, 17 * 5, 5, 7, 5 },   { 1, 40, 1, 3, 17 },        { 40, 1, 1, 17, 3 },        { 3200, 1800, 1, 1495, 841 },
    };
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h) + " -> " + juce::String (c.width) + "x"
                          + juce::String (c.frameHeight) + " x" + juce::String (c.frames)
                          + (format == juce::Image::RGB ? " RGB" : " ARGB"));
            const auto picture = noisyPicture (format, c.w, c.h, c.w + c.width);
            ASSERT_TRUE (PictureResampler::canScale (picture.getClippedImage ({ 0, 0, c.w, c.h / c.frames }), c.width, c.frameHeight));
            const auto expected = drawnByTheRenderer (picture, c.frames, c.width, c.frameHeight);
            const auto actual = drawnByTheResampler (picture, c.frames, c.width, c.frameHeight);
            // Compared as stored (premultiplied): the renderer draws the last column 254/256 as strong.
            const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly), a (actual, juce::Image::BitmapData::readOnly);
            int differing = 0;
            for (int y = 0; y < expected.getHeight(); ++y)
                for (int x = 0; x < expected.getWidth(); ++x)
                    for (int channel = 0; channel < 4; ++channel)
                    {
                        const int ours = a.getPixelPointer (x, y)[channel];
                        differing += e.getPixelPointer (x, y)[channel] != (x == c.width - 1 ? (ours * 254) >> 8 : ours);
                    }
            EXPECT_EQ (differing, 0);
        }
}

// A part of the scaled picture drawn into an image of its own size has the pixels of that part of the whole.
TEST (PictureResampler, DrawsAPartAsItIsInTheWhole)
{
    const auto picture = noisyPicture (juce::Image::ARGB, 640, 360, 3);
    const auto whole = drawnByTheResampler (picture, 1, 299, 168);
    for (const auto part : { juce::Rectangle<int> (0, 0, 299, 168), { 17, 9, 120, 61 }, { 200, 100, 99, 68 }, { 298, 0, 1, 168 } })
    {
        juce::Image out (juce::Image::ARGB, part.getWidth(), part.getHeight(), true, juce::SoftwareImageType());
        const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly), target (out, juce::Image::BitmapData::readWrite);
        PictureResampler::draw (source, 299, 168, 0, part, target, part.getPosition());
        int differing = 0;
        for (int y = 0; y < part.getHeight(); ++y)
            for (int x = 0; x < part.getWidth(); ++x)
                differing += out.getPixelAt (x, y) != whole.getPixelAt (part.getX() + x, part.getY() + y);
        EXPECT_EQ (differing, 0) << part.toString();
    }
}

// Scales the renderer only copies at, and pixels of one channel, are left to the renderer.
TEST (PictureResampler, LeavesCopiesAndSingleChannelPicturesToTheRenderer)
{
    const juce::Image argb (juce::Image::ARGB, 1000, 500, true), alpha (juce::Image::SingleChannel, 1000, 500, true);
    EXPECT_FALSE (PictureResampler::canScale (argb, 1000, 500));
    EXPECT_FALSE (PictureResampler::canScale (argb, 1001, 500)); // within 0.002 of the same size
    EXPECT_TRUE (PictureResampler::canScale (argb, 1003, 500));
    EXPECT_FALSE (PictureResampler::canScale (alpha, 500, 250));
    EXPECT_FALSE (PictureResampler::canScale (juce::Image(), 500, 250));
}
