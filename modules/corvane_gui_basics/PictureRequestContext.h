#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A graphics context that draws nothing. A component painted into it runs its paint code at the size and
    scale it has, so that the pictures it draws ask for their copies at that size, without a pixel being
    written: every area counts as inside the clip, and every fill, line, glyph and image is dropped. It keeps
    the transforms, so that a picture sees the scale it would be drawn at. */
class PictureRequestContext : public juce::LowLevelGraphicsContext
{
public:
    /** `scale`: physical pixels per unit of the component painted. */
    explicit PictureRequestContext (float scale);

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int> origin) override;
    void addTransform (const juce::AffineTransform& transform) override;
    float getPhysicalPixelScaleFactor() override;

    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override { return false; }

    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float) override { saveState(); }
    void endTransparencyLayer() override { restoreState(); }

    void setFill (const juce::FillType&) override {}
    void setOpacity (float) override {}
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}

    void fillRect (const juce::Rectangle<int>&, bool) override {}
    void fillRect (const juce::Rectangle<float>&) override {}
    void fillRectList (const juce::RectangleList<float>&) override {}
    void fillPath (const juce::Path&, const juce::AffineTransform&) override {}
    void drawImage (const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine (const juce::Line<float>&) override {}

    void setFont (const juce::Font& newFont) override;
    const juce::Font& getFont() override;
    void drawGlyph (int, const juce::AffineTransform&) override {}

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Font font;
    };
    std::vector<State> states;
};
