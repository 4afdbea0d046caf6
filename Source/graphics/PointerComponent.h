#pragma once

#include <corvane_gui_basics/FilmStripKnob.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The microphone pointer of a microphone position pad: a 128 × 128 component named "PointerComponent"
    whose only child is a knob drawn from the microphone film strip (45 frames). The knob's value (0..1)
    is the microphone angle and picks the frame, so the picture turns with the angle. Neither the pointer
    nor its knob takes mouse clicks: the pad underneath receives every mouse event. */
class PointerComponent : public juce::Component
{
public:
    static constexpr int size = 128;
    static constexpr int frameCount = 45;

    PointerComponent();
    ~PointerComponent() override;

    FilmStripKnob& getKnob() { return knob; }
    const FilmStripKnob& getKnob() const { return knob; }

    /** The knob fills the pointer, centred. */
    void resized() override;

private:
    FilmStripKnob knob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PointerComponent)
};
