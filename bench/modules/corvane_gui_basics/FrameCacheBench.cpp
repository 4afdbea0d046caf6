// A resizing window's paint: the last frame (the window's size before) shown stretched over the new size. The
// frame cache stretches it with the nearest pixels and draws the result at its own size; next to it, JUCE's
// transformed draw of the same frame at its lowest resampling quality, the reference.
#include <corvane_gui_basics/FrameCache.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int frameWidth = 1200, frameHeight = 705; // the window's size before
constexpr int shownWidth = 1495, shownHeight = 871; // the size it paints at meanwhile

struct Rig
{
    Rig()
    {
        juce::Random random (11);
        juce::Image::BitmapData data (frame, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
                data.setPixelColour (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt()) | 0xff000000u));
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Image frame { juce::Image::ARGB, frameWidth, frameHeight, false, juce::SoftwareImageType() };
    juce::Image window { juce::Image::ARGB, shownWidth, shownHeight, true, juce::SoftwareImageType() };
};

Rig& rig()
{
    static Rig shared;
    return shared;
}

void BM_FrameStretchedNearest (benchmark::State& state)
{
    auto& r = rig();
    // Into an image kept from size to size, as the cache does.
    juce::Image stretched (juce::Image::ARGB, shownWidth, shownHeight, false, juce::SoftwareImageType());
    for (auto _ : state)
    {
        FrameCache::stretchInto (r.frame, stretched);
        juce::Graphics g (r.window);
        g.drawImageAt (stretched, 0, 0);
        benchmark::DoNotOptimize (r.window.getPixelData());
    }
}

void BM_FrameStretchedTransformedLowQuality (benchmark::State& state)
{
    auto& r = rig();
    const auto toWindow = juce::AffineTransform::scale (static_cast<float> (shownWidth) / frameWidth,
                                                        static_cast<float> (shownHeight) / frameHeight);
    for (auto _ : state)
    {
        juce::Graphics g (r.window);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (r.frame, toWindow);
        benchmark::DoNotOptimize (r.window.getPixelData());
    }
}
} // namespace

BENCHMARK (BM_FrameStretchedNearest)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FrameStretchedTransformedLowQuality)->Unit (benchmark::kMillisecond);
