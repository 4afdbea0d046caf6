#pragma once

#include "graphics/popups/BasePopupComponent.h"
#include "graphics/popups/TunerNoteLabel.h"

#include <limits>

#include <corvane_gui_basics/EditOnClickField.h>
#include <corvane_gui_basics/ScreenSizedPicture.h>
#include <corvane_gui_basics/FilmStripIconButton.h>
#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/IconButton.h>
#include <corvane_gui_basics/KnobListeningValueLabel.h>
#include <corvane_gui_basics/VectorSimpleTunerMeterV2.h>

/** The modal tuner panel: the detected note, the deviation meter (-50 .. +50 cents), a switch that mutes
    the output, the sensitivity knob and the editable reference pitch of A. Mute, sensitivity and
    reference are the processor's session values "TunerMute", "TunerSensitivity" and "TunerFrequency";
    every idle pass reads them and the tuner again. The footer owns the panel, shows and hides it and
    drives its idle passes; the close button and Escape hide it. */
class TunerComponent : public BasePopupComponent
{
public:
    static constexpr int referenceWidth = 1000;
    static constexpr int referenceHeight = 331;

    explicit TunerComponent (QRVVelmoraQJAudioApplication& processor);
    ~TunerComponent() override;

    void paint (juce::Graphics& g) override;
    void onIdle() override;
    void onResize() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** Return in the reference field: a whole-number text is stored (limited to 200..600 Hz) as
        "TunerFrequency"; in every case the field then shows the tuner's reference as a whole number and
        gives the keyboard focus away. */
    void applyReferenceText();

    juce::Label& getNoteDisplay() { return noteDisplay; }
    /** The reference field: a text editor only while the player types in it. */
    EditOnClickField& getReferenceField() { return referenceField; }
    juce::Button& getMuteSwitch() { return *muteSwitch; }
    juce::Button& getCloseButton() { return *closeButton; }
    FilmStripKnob& getSensitivityKnob() { return sensitivityKnob; }
    KnobListeningValueLabel& getSensitivityValue() { return sensitivityValue; }
    VectorSimpleTunerMeterV2& getMeter() { return meter; }

private:
    void onVisibilityChanged() override;
    juce::String calibrationText();

    ScreenSizedPicture background;
    juce::Label title { "title", "Tuner" };
    std::unique_ptr<IconButton> closeButton;
    VectorSimpleTunerMeterV2 meter;
    juce::Label leftScale { "leftScale", "-50" };
    juce::Label rightScale { "rightScale", "+50" };
    TunerNoteLabel noteDisplay { "noteDisplay" };
    std::unique_ptr<FilmStripIconButton> muteSwitch;
    FilmStripKnob sensitivityKnob;
    KnobListeningValueLabel sensitivityValue;
    EditOnClickField referenceField { "referenceField" };
    double formattedFrequency = std::numeric_limits<double>::quiet_NaN(); // what formattedFrequencyText shows
    juce::String formattedFrequencyText;
    juce::Label muteCaption { "muteCaption", "MUTE" };
    juce::Label sensitivityCaption { "sensitivityCaption", "SENSITIVITY" };
    juce::Label referenceCaption { "referenceCaption", "REFERENCE" };
};
