#pragma once

#include <corvane_gui_basics/ScreenSizedPicture.h>
#include <corvane_gui_basics/SliderMidiAware.h>

/** A rotary knob drawn from a vertical film strip (frame 0 at the top, every frame the strip's full width
    and height / frameCount high). It sizes itself to one frame in picture pixels, draws the frame of its
    value rescaled to its size, and is hit only where its current frame is not fully transparent (unless
    the hit test is on its bounds). The strip is drawn from a copy at the size it covers on the screen. */
class FilmStripKnob : public SliderMidiAware
{
public:
    FilmStripKnob (const juce::Image& strip, int frameCount, bool reversed, const juce::String& name,
                   bool boundsOnlyHitTest = false);

    /** Lets the knob fetch its strip again when its drawn size changes: it then keeps the strip only at
        the size it is drawn (see ScreenSizedPicture; `name` shares that copy with other knobs). */
    void setStripSource (const juce::String& name, ScreenSizedPicture::Fetch fetch, std::function<void()> released = {});

    /** Lets go of the strip's pixels while the knob is hidden (only with a strip source; see
        ScreenSizedPicture::releasePixels); the next paint brings them back. */
    void releaseStripPixels() { strip.releasePixels(); }
    /** Fetches the full strip now when the knob holds no copy (see ScreenSizedPicture::holdFullPicture). */
    void holdFullStrip() { strip.holdFullPicture(); }
    /** Gets the strip's copy at the size the knob is drawn at now (on workers while they make copies),
        without drawing; a hidden knob is then ready to show. */
    void prepareStrip() { strip.prepare (getLocalBounds().toFloat(), getApproximateScaleFactorForComponent (this)); }
    /** Whether the knob holds any of its strip's pixels. */
    bool holdsStripPixels() const { return strip.holdsPixels(); }

    /** The frame drawn for the current value, 0..frameCount - 1 (reversed strips counted from the end). */
    int getCurrentFrameIndex() const;

    int getFrameCount() const { return frameCount; }
    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }
    bool isReversed() const { return reversed; }

    void paint (juce::Graphics& g) override;
    void resized() override {}
    bool hitTest (int x, int y) override;

protected:
    const ScreenSizedPicture& getStrip() const { return strip; }

private:
    ScreenSizedPicture strip;
    int frameCount;
    int frameWidth;
    int frameHeight;
    bool reversed;
    bool boundsOnlyHitTest;
};
