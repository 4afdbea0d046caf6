/*
 * Couples a slider and an editable text in both directions. A slider change is reduced to 0..1 and
 * turned into text by the callback, or by the mapper when no callback is set; typed text goes back
 * through applyTypedText. Return, Escape and loss of focus differ in whether the typed text is
 * applied, then meet in closeEditorAndHide, which discards what the editor still holds, since a
 * value taken reaches the label through the slider.
 */
#include <corvane_gui_basics/KnobListeningValueLabel.h>

#include <corvane_core/text/JuceStringConversion.h>

KnobListeningValueLabel::KnobListeningValueLabel (juce::Slider* sliderToFollow)
    : juce::Label ({}, {}), mapper (0.0f, 1.0f, Corvane::ScaleType::linear, 2, Corvane::String (""))
{
    setJustificationType (juce::Justification::centred);
    auto& lf = getLookAndFeel();
    setColour (juce::Label::backgroundColourId, lf.findColour (juce::Slider::textBoxBackgroundColourId));
    setColour (juce::Label::outlineColourId, lf.findColour (juce::Slider::textBoxOutlineColourId));
    setColour (juce::Label::textColourId, lf.findColour (juce::Slider::textBoxTextColourId));
    setSize (48, 20);
    setMinimumHorizontalScale (0.5f);
    // One click opens the editor; JUCE is told to discard on loss of focus, because
    // textEditorFocusLost decides what is taken.
    setEditable (true, false, true);
    setSlider (sliderToFollow);
    onEditorHide = [this] { setVisible (stayVisible); };
}

KnobListeningValueLabel::~KnobListeningValueLabel()
{
    // The slider is still called here, so one destroyed before the label must first have been
    // replaced through setSlider.
    setSlider (nullptr);
}

void KnobListeningValueLabel::setSlider (juce::Slider* newSlider)
{
    if (slider != nullptr)
        slider->removeListener (this);
    slider = newSlider;
    if (slider != nullptr)
        slider->addListener (this);
}

void KnobListeningValueLabel::setMapper (const Corvane::ParameterTextToValueMapper& newMapper)
{
    mapper = newMapper;
}

float KnobListeningValueLabel::getNormalisedSliderValue() const
{
    if (slider == nullptr)
        return 0.0f;
    const auto minimum = (float) slider->getMinimum();
    const auto span = (float) slider->getMaximum() - minimum;
    if (!(span > 0.0f))
        return 0.0f;
    // In a range of -12 to 12, the value 6 gives 18 / 24 = 0.75.
    return juce::jlimit (0.0f, 1.0f, ((float) slider->getValue() - minimum) / span);
}

void KnobListeningValueLabel::sliderValueChanged (juce::Slider*)
{
    const float v = getNormalisedSliderValue();
    setText (valueToText ? valueToText (v) : Corvane::juce_ext::toJuceString (mapper.getFullTextValueFor (v)),
             juce::dontSendNotification);
}

void KnobListeningValueLabel::sliderDragStarted (juce::Slider* s)
{
    if (!stayVisible)
        setVisible (true);
    // A value set without notification may not have reached the text, so it is refreshed as the
    // label appears.
    sliderValueChanged (s);
}

void KnobListeningValueLabel::sliderDragEnded (juce::Slider*)
{
    if (!stayVisible)
        setVisible (false);
}

juce::TextEditor* KnobListeningValueLabel::createEditorComponent()
{
    if (slider != nullptr)
    {
        const float v = getNormalisedSliderValue();
        // JUCE fills the new editor from the label's text, so this is both what the user edits and
        // what textEditorFocusLost compares with.
        setText (valueToText ? valueToText (v) : Corvane::juce_ext::toJuceString (mapper.getValueAsStringFor (v)),
                 juce::dontSendNotification);
    }
    auto* editor = juce::Label::createEditorComponent();
    editor->setJustification (juce::Justification::centred);
    return editor;
}

void KnobListeningValueLabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    applyTypedText (editor.getText());
    closeEditorAndHide();
}

void KnobListeningValueLabel::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    closeEditorAndHide();
}

void KnobListeningValueLabel::textEditorFocusLost (juce::TextEditor& editor)
{
    // A click elsewhere takes what was typed, as a text field does; a value left as it was shown is not
    // taken (the shown text is rounded, and would move the knob).
    if (&editor == getCurrentTextEditor() && editor.getText() != getText())
        applyTypedText (editor.getText());
    closeEditorAndHide();
}

void KnobListeningValueLabel::inputAttemptWhenModal()
{
    // A click elsewhere while a value is typed: the editor loses the focus.
    if (auto* editor = getCurrentTextEditor())
        textEditorFocusLost (*editor);
}

void KnobListeningValueLabel::textEditorTextChanged (juce::TextEditor&)
{
}

void KnobListeningValueLabel::applyTypedText (const juce::String& typed)
{
    if (slider == nullptr || typed.isEmpty())
        return;

    if (textToValue)
    {
        // The callback's result goes to the slider unchanged, in the slider's own range rather
        // than as 0..1.
        slider->setValue (textToValue (typed), juce::sendNotificationAsync);
        return;
    }

    float normalised = 0.0f;
    // "2,5" is read as "2.5"; text the mapper rejects leaves the slider as it was.
    if (!mapper.getNormalizedValueFromString (Corvane::juce_ext::fromJuceString (typed.replaceCharacter (',', '.')), normalised))
        return;

    const auto minimum = (float) slider->getMinimum();
    const auto maximum = (float) slider->getMaximum();
    // When the value changes, sliderValueChanged sets the label's text before this returns, and
    // JUCE closes an open editor on setText, so callers must not touch the editor afterwards.
    slider->setValue (minimum + (maximum - minimum) * normalised, juce::sendNotificationSync);
}

void KnobListeningValueLabel::closeEditorAndHide()
{
    hideEditor (true);
    setVisible (stayVisible);
}
