/*
 * Routes mouse input on a slider between its base class, JUCE's own slider handling and an
 * optional value label. A press is offered to the configuration check first, then tested for the
 * label-editor keys, and only then reaches the slider. Wheel and exit events go to JUCE first and
 * then show or hide the label. Until a label is attached, the pointer is null and the label steps
 * are skipped.
 */
#include <corvane_gui_basics/SliderMidiAware.h>

#include <corvane_gui_basics/KnobListeningValueLabel.h>

int SliderMidiAware::defaultMouseDragSensitivity = 250;
juce::ModifierKeys SliderMidiAware::defaultValueEditorMenuModifierKeys { juce::ModifierKeys::rightButtonModifier
                                                                         | juce::ModifierKeys::ctrlModifier };

SliderMidiAware::SliderMidiAware (juce::Slider::SliderStyle style, const juce::String& name)
    : MidiConfigurableComponent<juce::Slider> (name)
{
    setSliderStyle (style);
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (defaultMouseDragSensitivity);
    setRange (0.0, 1.0, 0.0);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setDoubleClickReturnValue (true, doubleClickValue, juce::ModifierKeys::altModifier);
    setPopupMenuEnabled (false);
}

void SliderMidiAware::attachValueLabel (KnobListeningValueLabel* label, const Corvane::ParameterTextToValueMapper& mapper)
{
    jassert (label != nullptr);
    if (label == nullptr)
        return;

    // The bare pointer is used by later mouse events, so the label must outlive them.
    valueLabel = label;
    label->setSlider (this);
    // The slider and mapper are handed over before the refresh, so the first text can use both.
    label->setMapper (mapper);
    label->sliderValueChanged (this);
    label->setValueToTextCallback (nullptr);
}

void SliderMidiAware::mouseDown (const juce::MouseEvent& e)
{
    if (swallowsConfigurationPress (e))
        return;

    // The match is exact: with shift held as well, the flags differ and the press goes on to the
    // slider.
    if (e.mods.getRawFlags() == defaultValueEditorMenuModifierKeys.getRawFlags())
    {
        if (valueLabel != nullptr)
        {
            valueLabel->setVisible (true);
            valueLabel->showEditor();
        }
        // Returns even without a label, so these keys never start a drag.
        return;
    }

    juce::Slider::mouseDown (e);
}

void SliderMidiAware::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.getRawFlags() == defaultValueEditorMenuModifierKeys.getRawFlags())
        return;
    MidiConfigurableComponent<juce::Slider>::mouseDrag (e);
}

void SliderMidiAware::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Keeps a right-button double click from resetting the value to 0.5.
    if (e.mods.isRightButtonDown())
        return;
    juce::Slider::mouseDoubleClick (e);
}

void SliderMidiAware::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Slider::mouseWheelMove (e, wheel);
    if (valueLabel != nullptr && !valueLabel->isVisible())
        valueLabel->setVisible (true);
}

void SliderMidiAware::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    // The value editor that ctrl + right button opens shows over the knob's neighbourhood: the pointer
    // leaves the knob for it at once, and hiding the label then would close the editor just opened.
    if (valueLabel != nullptr && valueLabel->isVisible() && !valueLabel->isStayingVisible() && !valueLabel->isBeingEdited())
        valueLabel->setVisible (false);
}
