/*
 * Paints material textures one pixel at a time from a seeded random generator. Leather, metal and
 * enamel build a list of brightness offsets and hand it to a shared step that adds them to one
 * base colour, while cloth and tweed mix two colours and write their pixels directly. Broad, slow
 * variation comes from a lattice noise helper, and fine grain comes from fresh draws per pixel.
 * Each texture creates its own generator and passes it by reference to the noise helper, so the
 * order of draws is part of the result: moving or adding one changes the picture for the same
 * seed.
 */
#include "ArtTextures.h"

#include <cmath>
#include <vector>

namespace
{
// Clamps before the cast, because converting an out-of-range float to a byte is undefined. For
// example, 250 + 30 becomes 255.
juce::uint8 clampByte (float v)
{
    return static_cast<juce::uint8> (juce::jlimit (0.0f, 255.0f, v));
}

/** Adds a brightness offset per pixel (offsets in 0..255 units) to a base colour. */
juce::Image shade (int w, int h, juce::Colour base, const std::vector<float>& offset)
{
    // The image starts uncleared, which is fine only because the loop writes every pixel.
    juce::Image img (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData data (img, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float o = offset[static_cast<size_t> (y * w + x)];
            data.setPixelColour (x, y,
                                 juce::Colour (clampByte (base.getRed() + o), clampByte (base.getGreen() + o),
                                               clampByte (base.getBlue() + o)));
        }
    return img;
}

/** Smooth value noise in 0..1 on a lattice of `cell` pixels. */
std::vector<float> valueNoise (int w, int h, int cell, juce::Random& random)
{
    // Two extra lattice points leave room for the right and lower neighbours. With w = 100 and
    // cell = 9, gw is 13; x = 99 falls in cell 11 and reads points 11 and 12, the last one.
    const int gw = w / cell + 2, gh = h / cell + 2;
    std::vector<float> grid (static_cast<size_t> (gw * gh));
    for (auto& v : grid)
        v = random.nextFloat();
    std::vector<float> out (static_cast<size_t> (w * h));
    for (int y = 0; y < h; ++y)
    {
        const float fy = static_cast<float> (y) / static_cast<float> (cell);
        const int iy = static_cast<int> (fy);
        const float ty = fy - static_cast<float> (iy);
        // Smoothstep easing flattens the slope at lattice points, so cell borders show no creases.
        // For example, 0.25 becomes about 0.156.
        const float sy = ty * ty * (3.0f - 2.0f * ty);
        for (int x = 0; x < w; ++x)
        {
            const float fx = static_cast<float> (x) / static_cast<float> (cell);
            const int ix = static_cast<int> (fx);
            const float tx = fx - static_cast<float> (ix);
            const float sx = tx * tx * (3.0f - 2.0f * tx);
            auto at = [&] (int gx, int gy) { return grid[static_cast<size_t> (gy * gw + gx)]; };
            const float a = at (ix, iy) + (at (ix + 1, iy) - at (ix, iy)) * sx;
            const float b = at (ix, iy + 1) + (at (ix + 1, iy + 1) - at (ix, iy + 1)) * sx;
            out[static_cast<size_t> (y * w + x)] = a + (b - a) * sy;
        }
    }
    return out;
}
} // namespace

juce::Image ArtTextures::tolex (int w, int h, juce::Colour base, juce::int64 seed)
{
    juce::Random random (seed);
    auto blotch = valueNoise (w, h, 9, random);
    auto large = valueNoise (w, h, 61, random);
    std::vector<float> offset (static_cast<size_t> (w * h));
    for (size_t i = 0; i < offset.size(); ++i)
    {
        const float grain = (random.nextFloat() - 0.5f) * 14.0f;
        // pebbled leather: little bright bumps with darker valleys
        const float pebble = blotch[i] > 0.62f ? 9.0f : (blotch[i] < 0.3f ? -7.0f : 0.0f);
        // The sum stays between -19 and 21: grain gives up to 7 either way, pebble -7 to 9, and
        // the large blotches up to 5 either way.
        offset[i] = grain + pebble + (large[i] - 0.5f) * 10.0f;
    }
    return shade (w, h, base, offset);
}

juce::Image ArtTextures::brushedMetal (int w, int h, juce::Colour base, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> offset (static_cast<size_t> (w * h));
    auto drift = valueNoise (w, h, 180, random);
    for (int y = 0; y < h; ++y)
    {
        // one streak value per row, smoothed along x with a running mean of fresh noise
        float streak = (random.nextFloat() - 0.5f) * 16.0f;
        float run = 0.0f;
        for (int x = 0; x < w; ++x)
        {
            // The weights add up to 1, so the run can never leave -30..30 and usually stays within
            // a few units. It restarts at 0 on each row, keeping rows independent.
            run = 0.96f * run + 0.04f * (random.nextFloat() - 0.5f) * 60.0f;
            const size_t i = static_cast<size_t> (y * w + x);
            offset[i] = streak + run + (drift[i] - 0.5f) * 18.0f;
        }
    }
    return shade (w, h, base, offset);
}

juce::Image ArtTextures::grilleCloth (int w, int h, juce::Colour warp, juce::Colour weft, int pitch, juce::int64 seed)
{
    juce::Random random (seed);
    juce::Image img (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData data (img, juce::Image::BitmapData::writeOnly);
    const float p = static_cast<float> (pitch);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The pitch must be above zero, since it divides here. With pitch 4, pixel (5, 2) lies
            // in cell (1, 0), an odd sum, so the weft is on top.
            const int cx = x / pitch, cy = y / pitch;
            const bool over = ((cx + cy) & 1) == 0; // which thread lies on top in this cell
            const float u = static_cast<float> (x % pitch) / p, v = static_cast<float> (y % pitch) / p;
            const float roundU = std::sin (u * juce::MathConstants<float>::pi);
            const float roundV = std::sin (v * juce::MathConstants<float>::pi);
            const juce::Colour c = over ? warp.withMultipliedBrightness (0.55f + 0.55f * roundV)
                                        : weft.withMultipliedBrightness (0.55f + 0.55f * roundU);
            const float n = (random.nextFloat() - 0.5f) * 0.12f;
            data.setPixelColour (x, y, c.withMultipliedBrightness (1.0f + n));
        }
    return img;
}

juce::Image ArtTextures::tweed (int w, int h, juce::Colour light, juce::Colour dark, juce::int64 seed)
{
    juce::Random random (seed);
    auto stain = valueNoise (w, h, 47, random);
    juce::Image img (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData data (img, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // diagonal twill: bands along x + y, alternating direction every 6 pixels of y
            const int d = ((y / 6) & 1) == 0 ? (x + y) : (x - y + 4096);
            // The sine repeats about every 7 steps of d, which sets the width of the twill bands.
            const float band = 0.5f + 0.5f * std::sin (static_cast<float> (d) * 0.9f);
            juce::Colour c = dark.interpolatedWith (light, 0.35f + 0.6f * band);
            const size_t i = static_cast<size_t> (y * w + x);
            c = c.withMultipliedBrightness (0.86f + 0.22f * stain[i] + (random.nextFloat() - 0.5f) * 0.1f);
            data.setPixelColour (x, y, c);
        }
    return img;
}

juce::Image ArtTextures::enamel (int w, int h, juce::Colour base, juce::int64 seed)
{
    juce::Random random (seed);
    auto cloud = valueNoise (w, h, 35, random);
    std::vector<float> offset (static_cast<size_t> (w * h));
    for (size_t i = 0; i < offset.size(); ++i)
        offset[i] = (random.nextFloat() - 0.5f) * 8.0f + (cloud[i] - 0.5f) * 12.0f
                    + (random.nextFloat() > 0.995f ? 30.0f : 0.0f); // metal flake
    return shade (w, h, base, offset);
}
