#pragma once

#include <corvane_audio/parameters/ParameterTextToValueMapper.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small label beside a knob: it follows one slider's value, formats it through the parameter's text
    mapper (or a value-to-text callback), shows itself while the knob is dragged, wheeled or edited, and
    turns typed text (decimal comma or point, with or without the unit, or a setting's label) back into
    the slider's value, on Return or when the editor loses the keyboard focus (Escape leaves the value).
    The stay-visible flag overrides every hiding. Message thread only. */
class KnobListeningValueLabel : public juce::Label, public juce::Slider::Listener
{
public:
    using ValueToTextCallback = std::function<juce::String (float normalisedValue)>;
    using TextToValueCallback = std::function<float (const juce::String& text)>;

    /** Listens to the slider when one is given (not owned). */
    explicit KnobListeningValueLabel (juce::Slider* slider = nullptr);
    ~KnobListeningValueLabel() override;

    /** Stops listening to the previous slider and listens to this one (not owned; may be null). */
    void setSlider (juce::Slider* slider);
    juce::Slider* getSlider() const { return slider; }

    void setMapper (const Corvane::ParameterTextToValueMapper& mapper);
    const Corvane::ParameterTextToValueMapper& getMapper() const { return mapper; }

    void setValueToTextCallback (ValueToTextCallback callback) { valueToText = std::move (callback); }
    void setTextToValueCallback (TextToValueCallback callback) { textToValue = std::move (callback); }

    void setStayVisible (bool shouldStayVisible) { stayVisible = shouldStayVisible; }
    bool isStayingVisible() const { return stayVisible; }

    /** The slider's value as 0..1 over its range (single precision, limited to 0..1). */
    float getNormalisedSliderValue() const;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    /** A click outside the open editor: as the editor losing the focus. */
    void inputAttemptWhenModal() override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    void applyTypedText (const juce::String& text);
    void closeEditorAndHide();

    ValueToTextCallback valueToText;
    TextToValueCallback textToValue;
    bool stayVisible = false;
    juce::Slider* slider = nullptr;
    Corvane::ParameterTextToValueMapper mapper;
};
