#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class QRVVelmoraQJAudioApplication;

/** Stand-in for the product editor: the product name, the current bank and preset with a preset
    selector and the input level, at the reference size 1600 x 900 times the session's "GUIScalingFactor". */
class ApplicationEditorStandIn : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit ApplicationEditorStandIn (QRVVelmoraQJAudioApplication& processor);
    ~ApplicationEditorStandIn() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Shows the tuner panel when hidden, hides it when shown. */
    void changeTunerVisibility() { tunerVisible = ! tunerVisible; repaint(); }
    bool isTunerVisible() const { return tunerVisible; }

private:
    void refreshPresetList();

    QRVVelmoraQJAudioApplication& application;
    juce::Label title;
    juce::ComboBox presets;
    juce::Slider inputLevel { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Label inputLevelLabel { "inputLevelLabel", "Input Level" };
    bool tunerVisible = false;
};
