#pragma once

#include <corvane_gui_basics/MidiConfigurableComponent.h>

#include <corvane_audio/parameters/ParameterTextToValueMapper.h>

class KnobListeningValueLabel;

/** A slider with the configuration menu and an optional value label: range 0..1 without a step, no text
    box, no JUCE pop-up menu, 250 pixels of drag for the whole range, a double click or an alt-click
    returns 0.5. Ctrl with the right button opens the attached label's text editor; the mouse wheel shows
    the label and leaving the slider hides it again (unless it stays visible). */
class SliderMidiAware : public MidiConfigurableComponent<juce::Slider>
{
public:
    /** Pixels of vertical (or horizontal) mouse travel for the whole range. Read when a slider is built. */
    static int defaultMouseDragSensitivity;

    /** Ctrl with the right button: opens the value label's editor. */
    static juce::ModifierKeys defaultValueEditorMenuModifierKeys;

    static constexpr double doubleClickValue = 0.5;

    SliderMidiAware (juce::Slider::SliderStyle style, const juce::String& name);

    /** Joins the label (not owned, must not be null) to this slider: it listens to this slider only, takes
        a copy of the mapper, refreshes its text, and from then on formats values through the mapper. */
    void attachValueLabel (KnobListeningValueLabel* label, const Corvane::ParameterTextToValueMapper& mapper);

    KnobListeningValueLabel* getValueLabel() const { return valueLabel; }

    void mouseDown (const juce::MouseEvent& e) override;
    /** A drag with the value-editor keys never moves the slider (its press did not start a drag). */
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    KnobListeningValueLabel* valueLabel = nullptr;
};
