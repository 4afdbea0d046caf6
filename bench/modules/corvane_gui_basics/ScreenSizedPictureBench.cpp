// Painting a window-sized picture while the window's size changes: the copy held (made for the size before)
// is stretched over the new area. Next to it, the same stretch at JUCE's default resampling quality, which
// every paint of a resizing window used to pay, and the copy drawn at its own size (the window at rest). Last,
// the exact copy at the new size that workers make meanwhile.
#include <corvane_gui_basics/ScreenSizedPicture.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int fullWidth = 3200, fullHeight = 1800; // the pictures' stored size: twice the reference
constexpr int heldWidth = 1200, heldHeight = 675;  // the copy held: the window's size before
constexpr int shownWidth = 1520, shownHeight = 855; // the size the window paints at meanwhile

juce::Image detailedPicture()
{
    juce::Image image (juce::Image::ARGB, fullWidth, fullHeight, false, juce::SoftwareImageType());
    juce::Random random (7);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < fullHeight; ++y)
        for (int x = 0; x < fullWidth; ++x)
            data.setPixelColour (x, y, juce::Colour (static_cast<juce::uint32> (random.nextInt()) | 0xff000000u));
    return image;
}

struct Rig
{
    Rig()
    {
        // The picture holds its copy at the size before, made in place.
        juce::Image target (juce::Image::ARGB, heldWidth, heldHeight, true, juce::SoftwareImageType());
        juce::Graphics g (target);
        picture.draw (g, heldArea);
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::Image full = detailedPicture();
    ScreenSizedPicture picture { full, 1, "bench/window", [this] { return full; } };
    juce::Image window { juce::Image::ARGB, shownWidth, shownHeight, true, juce::SoftwareImageType() };
    const juce::Rectangle<float> heldArea { 0.0f, 0.0f, static_cast<float> (heldWidth), static_cast<float> (heldHeight) };
    const juce::Rectangle<float> shownArea { 0.0f, 0.0f, static_cast<float> (shownWidth), static_cast<float> (shownHeight) };
};

Rig& rig()
{
    static Rig shared;
    return shared;
}

// With workers on, a draw at the new size asks them for the copy once and meanwhile stretches what it holds
// (the message loop never runs here, so the copy is never delivered: every draw stretches).
void BM_StretchHeldCopy (benchmark::State& state)
{
    auto& r = rig();
    ScreenSizedPicture::makeCopiesOnWorkers (1);
    for (auto _ : state)
    {
        juce::Graphics g (r.window);
        r.picture.draw (g, r.shownArea);
        benchmark::DoNotOptimize (r.window.getPixelData());
    }
    ScreenSizedPicture::makeCopiesOnWorkers (0);
}

void BM_StretchHeldCopyDefaultQuality (benchmark::State& state)
{
    auto& r = rig();
    const auto copy = r.picture.getScreenCopy();
    const auto toArea = juce::AffineTransform::scale (r.shownArea.getWidth() / static_cast<float> (copy.getWidth()),
                                                      r.shownArea.getHeight() / static_cast<float> (copy.getHeight()));
    for (auto _ : state)
    {
        juce::Graphics g (r.window);
        g.drawImageTransformed (copy, toArea);
        benchmark::DoNotOptimize (r.window.getPixelData());
    }
}

void BM_DrawCopyAtItsSize (benchmark::State& state)
{
    auto& r = rig();
    for (auto _ : state)
    {
        juce::Graphics g (r.window);
        r.picture.draw (g, r.heldArea);
        benchmark::DoNotOptimize (r.window.getPixelData());
    }
}

// The exact copy at the new size, which the window's final picture waits for: drawn by one thread, and in
// bands on two and four (as a worker draws it on a machine of that many cores). The reference is the same
// copy drawn by JUCE's renderer on one thread, as every copy was made before the resampler.
void BM_MakeCopyAtNewSize (benchmark::State& state)
{
    auto& r = rig();
    const int bands = static_cast<int> (state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (ScreenSizedPicture::resample (r.full, 1, shownWidth, shownHeight, bands));
}

void BM_MakeCopyAtNewSizeWithTheRenderer (benchmark::State& state)
{
    auto& r = rig();
    for (auto _ : state)
    {
        juce::Image made (juce::Image::ARGB, shownWidth, shownHeight, true, juce::SoftwareImageType());
        juce::Graphics g (made);
        g.drawImage (r.full, 0, 0, shownWidth, shownHeight, 0, 0, fullWidth, fullHeight);
        benchmark::DoNotOptimize (made.getPixelData());
    }
}
} // namespace

BENCHMARK (BM_MakeCopyAtNewSize)->Arg (1)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_MakeCopyAtNewSizeWithTheRenderer)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_StretchHeldCopy)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StretchHeldCopyDefaultQuality)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DrawCopyAtItsSize)->Unit (benchmark::kMillisecond);
