#include <corvane_gui_basics/PictureResampler.h>

#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
    #include <emmintrin.h>
#endif

namespace
{
/** The renderer's steps from one end of a line to the other in whole 256ths of a pixel, spread evenly
    over the line's pixels (its Bresenham interpolator, step for step). */
struct Steps
{
    Steps (int from, int to, int count, int offset)
        : numSteps (count), step ((to - from) / count), remainder ((to - from) % count), modulo (remainder),
          at (from + offset)
    {
        if (modulo <= 0)
        {
            modulo += numSteps;
            remainder += numSteps;
            --step;
        }
        modulo -= numSteps;
    }

    int next()
    {
        const int now = at;
        modulo += remainder;
        at += step;
        if (modulo > 0)
        {
            modulo -= numSteps;
            ++at;
        }
        return now;
    }

    int numSteps, step, remainder, modulo, at;
};

/** Where a pixel reads along one axis: two neighbouring source pixels and the second one's weight (of
    256). Beyond the picture's first or last pixel both are that pixel. */
struct Tap
{
    int first, second, weight;
};

Tap tapAt (int position, int last)
{
    const int pixel = position >> 8;
    if (pixel >= 0 && pixel < last)
        return { pixel, pixel + 1, position & 255 };
    const int clamped = pixel < 0 ? 0 : last;
    return { clamped, clamped, 0 };
}

/** A source pixel as four bytes in the order of an ARGB pixel in memory (an RGB pixel opaque). */
template <int pixelStride>
juce::uint32 loadPixel (const juce::uint8* p)
{
    juce::uint32 v;
    if constexpr (pixelStride == 4)
        std::memcpy (&v, p, 4);
    else
        v = static_cast<juce::uint32> (p[0]) | (static_cast<juce::uint32> (p[1]) << 8) | (static_cast<juce::uint32> (p[2]) << 16)
          | 0xff000000u;
    return v;
}

struct Column
{
    int first, second; ///< byte offsets of the two source pixels in a row
    int weight;        ///< of the second, in 256ths
};

/** One output row from source rows `upper` and `lower` (the lower one weighing `weight`/256). Each channel
    is (32768 + the four pixels' channel weighted by products of the 256ths) >> 16, as the renderer has it. */
template <int pixelStride>
void drawRow (const juce::uint8* upper, const juce::uint8* lower, int weight, const std::vector<Column>& columns, juce::uint32* out)
{
    const int count = static_cast<int> (columns.size());
#if defined(__SSE2__)
    // In single-precision floats: every product and sum is a whole number below 2^24, so exact.
    const __m128i zero = _mm_setzero_si128();
    const auto toFloats = [zero] (juce::uint32 pixel) {
        __m128i v = _mm_cvtsi32_si128 (static_cast<int> (pixel));
        v = _mm_unpacklo_epi8 (v, zero);
        return _mm_cvtepi32_ps (_mm_unpacklo_epi16 (v, zero));
    };
    const __m128 lowerWeight = _mm_set1_ps (static_cast<float> (weight));
    const __m128 upperWeight = _mm_set1_ps (static_cast<float> (256 - weight));
    const __m128 half = _mm_set1_ps (32768.0f);
    for (int x = 0; x < count; ++x)
    {
        const auto& c = columns[static_cast<size_t> (x)];
        const __m128 right = _mm_set1_ps (static_cast<float> (c.weight));
        const __m128 left = _mm_set1_ps (static_cast<float> (256 - c.weight));
        const __m128 top = _mm_add_ps (_mm_mul_ps (toFloats (loadPixel<pixelStride> (upper + c.first)), left),
                                       _mm_mul_ps (toFloats (loadPixel<pixelStride> (upper + c.second)), right));
        const __m128 bottom = _mm_add_ps (_mm_mul_ps (toFloats (loadPixel<pixelStride> (lower + c.first)), left),
                                          _mm_mul_ps (toFloats (loadPixel<pixelStride> (lower + c.second)), right));
        const __m128 sum = _mm_add_ps (_mm_add_ps (_mm_mul_ps (top, upperWeight), _mm_mul_ps (bottom, lowerWeight)), half);
        const __m128i channels = _mm_srli_epi32 (_mm_cvttps_epi32 (sum), 16);
        const __m128i words = _mm_packs_epi32 (channels, channels);
        out[x] = static_cast<juce::uint32> (_mm_cvtsi128_si32 (_mm_packus_epi16 (words, words)));
    }
#else
    for (int x = 0; x < count; ++x)
    {
        const auto& c = columns[static_cast<size_t> (x)];
        const juce::uint32 p[4] = { loadPixel<pixelStride> (upper + c.first), loadPixel<pixelStride> (upper + c.second),
                                    loadPixel<pixelStride> (lower + c.first), loadPixel<pixelStride> (lower + c.second) };
        juce::uint32 pixel = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const auto channel = [&] (int i) { return (p[i] >> shift) & 0xffu; };
            const auto top = static_cast<juce::uint32> (256 - c.weight) * channel (0) + static_cast<juce::uint32> (c.weight) * channel (1);
            const auto bottom = static_cast<juce::uint32> (256 - c.weight) * channel (2) + static_cast<juce::uint32> (c.weight) * channel (3);
            const auto sum = 32768u + static_cast<juce::uint32> (256 - weight) * top + static_cast<juce::uint32> (weight) * bottom;
            pixel |= (sum >> 16) << shift;
        }
        out[x] = pixel;
    }
#endif
}

/** The transform the renderer draws `picture` with to fill `width` x `height` at (0, `top`): the one
    Graphics::drawImage makes for a source and a target rectangle. */
juce::AffineTransform placement (int pictureWidth, int pictureHeight, int top, int width, int height)
{
    return juce::AffineTransform::scale (static_cast<float> (width) / static_cast<float> (pictureWidth),
                                         static_cast<float> (height) / static_cast<float> (pictureHeight))
        .translated (0.0f, static_cast<float> (top));
}
} // namespace

bool PictureResampler::canScale (const juce::Image& picture, int width, int height)
{
    if (! picture.isValid() || width <= 0 || height <= 0
        || (picture.getFormat() != juce::Image::ARGB && picture.getFormat() != juce::Image::RGB))
        return false;
    // The renderer copies instead of resampling at a scale within this of 1.
    const auto t = placement (picture.getWidth(), picture.getHeight(), 0, width, height);
    constexpr float copies = 0.002f;
    return ! (std::abs (t.mat00 - 1.0f) < copies && std::abs (t.mat11 - 1.0f) < copies);
}

void PictureResampler::draw (const juce::Image::BitmapData& picture, int width, int height, int top, juce::Rectangle<int> part,
                             const juce::Image::BitmapData& target, juce::Point<int> origin)
{
    jassert (picture.pixelStride == 4 || picture.pixelStride == 3);
    jassert (target.pixelStride == 4);
    part = part.getIntersection ({ 0, top, width, height });
    jassert (part.translated (-origin.x, -origin.y).getRight() <= target.width
             && part.translated (-origin.x, -origin.y).getBottom() <= target.height);
    if (part.isEmpty())
        return;
    const auto inverse = placement (picture.width, picture.height, top, width, height).inverted();
    const int lastColumn = picture.width - 1, lastRow = picture.height - 1;

    // Each run of pixels is interpolated between the source positions of its first pixel's centre and of
    // the point a run's length beyond it, in 256ths, less half a pixel. Along a line of a scale only y stays
    // put, and the columns are the same on every line.
    float x1, y1, x2, y2;
    std::vector<Column> columns (static_cast<size_t> (part.getWidth()));
    const auto setColumns = [&] (int first, int count) {
        // The run from `first`, `count` pixels long; only its columns within the part are kept.
        x1 = static_cast<float> (first) + 0.5f;
        y1 = static_cast<float> (part.getY()) + 0.5f;
        x2 = x1 + static_cast<float> (count);
        y2 = y1;
        inverse.transformPoints (x1, y1, x2, y2);
        Steps across (static_cast<int> (x1 * 256.0f), static_cast<int> (x2 * 256.0f), count, -128);
        for (int x = first; x < first + count; ++x)
        {
            const auto tap = tapAt (across.next(), lastColumn);
            if (x >= part.getX() && x < part.getRight())
                columns[static_cast<size_t> (x - part.getX())] = { tap.first * picture.pixelStride, tap.second * picture.pixelStride,
                                                                   tap.weight };
        }
    };
    // The renderer draws each line as its first pixel on its own, a run of those between, and its last pixel
    // on its own (it clips the scaled picture's right edge a 256th inside the area).
    setColumns (0, 1);
    if (width > 2)
        setColumns (1, width - 2);
    if (width > 1)
        setColumns (width - 1, 1);

    for (int row = part.getY(); row < part.getBottom(); ++row)
    {
        x1 = 0.5f;
        y1 = static_cast<float> (row) + 0.5f;
        x2 = x1 + 1.0f;
        y2 = y1;
        inverse.transformPoints (x1, y1, x2, y2);
        const auto tap = tapAt (static_cast<int> (y1 * 256.0f) - 128, lastRow);
        const juce::uint8* upper = picture.getLinePointer (tap.first);
        const juce::uint8* lower = picture.getLinePointer (tap.second);
        auto* out = reinterpret_cast<juce::uint32*> (target.getPixelPointer (part.getX() - origin.x, row - origin.y));
        if (picture.pixelStride == 4)
            drawRow<4> (upper, lower, tap.weight, columns, out);
        else
            drawRow<3> (upper, lower, tap.weight, columns, out);
    }
}
