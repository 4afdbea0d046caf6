#pragma once

#include <corvane_audio/parameters/ParameterTextToValueMapper.h>
#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_gui_basics/AutoResizableLabel.h>
#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/FilmStripToggleButton.h>
#include <corvane_gui_basics/IconButton.h>
#include <corvane_gui_basics/KnobListeningValueLabel.h>
#include <corvane_gui_basics/MidiLearnAlertWindow.h>
#include <corvane_gui_basics/VectorVerticalMeter.h>
#include "graphics/popups/InputLevelListenerComponent.h"
#include "graphics/popups/MidiSettingsComponent.h"
#include "graphics/popups/TunerComponent.h"
#include "graphics/popups/TunerMiniComponent.h"

#include <array>
#include <memory>

class QRVVelmoraQJAudioApplication;

/** The strip along the bottom of the window: module buttons that switch the view (and, on the view shown,
    the module), the tuner, MIDI-settings and input-level buttons, the cabinet-follows-amplifier lock, the
    input, gate and output knobs with value labels, four level meters, and the prompt shown while a MIDI
    binding is learned. It covers the whole editor but takes clicks only on its own controls.

    It owns the pop-up panels (input level, tuner, mini tuner, MIDI settings), runs their idle passes while
    they show, and lets their visibility drive the tuner module. Message thread only. */
class FooterComponent : public Corvane::juce_ext::AudioApplicationEditor
{
public:
    /** Reads the editor's shown view and asks it to show another. */
    struct ViewHost
    {
        virtual ~ViewHost() = default;
        virtual int getShownView() const = 0;
        virtual void showView (int view) = 0;
    };

    FooterComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name, ViewHost& host);
    ~FooterComponent() override;

    void paint (juce::Graphics&) override {}
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    void updateLockedCabinet();
    void changeTunerVisibility();

    /** The meters' display curve: lifts low levels (0.1 shows 0.5, 0.5 shows 0.9, 1 shows 1). */
    static float meterLevel (float peak);
    /** The width of the input, gate and output value labels, wider than a knob's usual label: their texts
        carry a sign, a decimal and a unit ("-24.0 dB"). */
    static constexpr int valueLabelWidth = 72;
    static Corvane::ParameterTextToValueMapper inputMapper();
    static Corvane::ParameterTextToValueMapper outputMapper();
    static Corvane::ParameterTextToValueMapper gateMapper();

    // For tests and the end-to-end driver.
    juce::Button& getStompsButton() { return stompsButton; }
    juce::Button& getAmpButton() { return ampButton; }
    juce::Button& getCabButton() { return cabButton; }
    juce::Button& getTunerButton() { return tunerButton; }
    juce::Button& getCabinetLock() { return cabinetLock; }
    juce::Slider& getInputKnob() { return inputKnob; }
    juce::Slider& getGateKnob() { return gateKnob; }
    juce::Slider& getOutputKnob() { return outputKnob; }
    juce::Label& getInputLabel() { return inputLabel; }
    juce::Label& getGateLabel() { return gateLabel; }
    juce::Label& getOutputLabel() { return outputLabel; }
    VectorVerticalMeter& getMeter (int i) { return *meters[static_cast<size_t> (i)]; }
    juce::Component& getTunerPopup() { return tunerPopup; }
    juce::Component& getMiniTuner() { return miniTuner; }
    juce::Label& getCaption (int i) { return *captions[static_cast<size_t> (i)]; }
    /** The learning prompt; null until the first MIDI learn (an alert window needs a display). */
    MidiLearnAlertWindow* getMidiLearnWindow() { return midiLearnWindow.get(); }

private:
    void flipParameter (int index);

    QRVVelmoraQJAudioApplication& processor;
    ViewHost& host;
    std::array<std::unique_ptr<AutoResizableLabel>, 8> captions;
    IconButton inputLevelButton;
    FilmStripToggleButton tunerButton, stompsButton, ampButton, cabButton, midiButton, cabinetLock;
    FilmStripKnob inputKnob, outputKnob, gateKnob;
    std::array<std::unique_ptr<VectorVerticalMeter>, 4> meters;
    KnobListeningValueLabel inputLabel, outputLabel, gateLabel;
    InputLevelListenerComponent inputLevelPopup;
    TunerComponent tunerPopup;
    TunerMiniComponent miniTuner;
    MidiSettingsComponent midiSettingsPopup;
    std::unique_ptr<MidiLearnAlertWindow> midiLearnWindow;
    bool wasLearning = false;
};
