#pragma once

#include <corvane_gui_basics/MidiConfigurableComponent.h>

/** A toggle button drawn from a two-frame strip (off above, on below), sized to one frame and hit only
    where the shown frame is not fully transparent (unless the hit test is on its bounds). With `inverted`
    the frames swap; with `momentary` the button shows its pressed state instead of its toggle state. */
class FilmStripToggleButton : public MidiConfigurableComponent<juce::ToggleButton>
{
public:
    FilmStripToggleButton (const juce::Image& strip, bool inverted, const juce::String& name,
                           bool boundsOnlyHitTest = false);

    /** Push-button use: the pressed frame shows only while the button is held. */
    bool momentary = false;

    /** True when the lower (on) frame is shown. */
    bool isShowingOnFrame() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool hitTest (int x, int y) override;

private:
    juce::Image strip;
    int frameWidth;
    int frameHeight;
    bool inverted;
    bool boundsOnlyHitTest;
};
