#pragma once

#include <corvane_gui_basics/ScreenSizedPicture.h>
#include <corvane_audio/parameters/ParameterTextToValueMapper.h>
#include <corvane_components/AudioApplicationEditor.h>
#include <corvane_gui_basics/FilmStripKnob.h>
#include <corvane_gui_basics/FilmStripToggleButton.h>
#include <corvane_gui_basics/KnobListeningValueLabel.h>

#include <utility>
#include <vector>

class QRVVelmoraQJAudioApplication;

/** One stomp box of the pedal board, 650 x 650 reference pixels: its face picture, film-strip knobs and
    switches bound to the processor's parameters (with MIDI learn), and the footswitch with its status lamp,
    the lamp being a second, smaller switch for the same status. The idle pass pulls every bound value back
    into its control without notifications. Message thread only. */
class PedalComponent : public Corvane::juce_ext::AudioApplicationEditor
{
public:
    static constexpr int referenceSize = 650;
    static constexpr int knobFrames = 111;
    /** Knobs, lamps, footswitches and the sync switch are shown at this scale of their picture... */
    static constexpr float controlScale = 0.75f;
    /** ...and the pre/post switches at this one. */
    static constexpr float prePostScale = 0.8f;

    void paint (juce::Graphics& g) override;
    void onIdle() override;

    FilmStripToggleButton& getFootswitch() { return footswitch; }
    FilmStripToggleButton& getLamp() { return lamp; }

protected:
    /** The face and lamp pictures come from the group's archive; the footswitch gets the accessible title.
        The derived pedal sets the reference size once its controls exist, so its first layout places them. */
    PedalComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name, const juce::String& group,
                    const juce::String& facePicture, const juce::String& lampPicture, int statusParameter,
                    const juce::String& footswitchTitle);

    /** The shared pedal knob strip. */
    static juce::Image knobStrip();
    /** A picture of the shared "Commons" archive. */
    static juce::Image commonPicture (const char* name);

    /** Adds a knob bound to its parameter, with MIDI learn, refreshed on idle. */
    void addKnob (FilmStripKnob& knob, int parameter);
    /** The same, with a value label (added hidden) that formats the knob's value through the mapper. */
    void addKnob (FilmStripKnob& knob, int parameter, KnobListeningValueLabel& label,
                  const Corvane::ParameterTextToValueMapper& mapper);
    /** Adds a switch bound to its parameter (on from 0.5), refreshed on idle; MIDI learn when asked. */
    void addSwitch (FilmStripToggleButton& button, int parameter, bool learn);

    /** Gives the control its scale transform and centres it at a reference point. */
    void place (juce::Component& control, float scale, int x, int y);
    /** The three knob places shared by every pedal (left, top, right) and the lamp and footswitch. */
    void placeKnobsAndStatus (juce::Component& left, juce::Component& top, juce::Component& right);

    /** A host parameter's normalised value. */
    float parameterValue (int index) const;
    /** Writes a host parameter as one change gesture. */
    void writeParameter (int index, float normalisedValue);

    QRVVelmoraQJAudioApplication& processor;
    FilmStripToggleButton footswitch;
    FilmStripToggleButton lamp;

private:
    ScreenSizedPicture face;
    std::vector<std::pair<FilmStripKnob*, int>> knobs;
    std::vector<std::pair<juce::Button*, int>> switches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalComponent)
};
