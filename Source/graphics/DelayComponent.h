#pragma once

#include "application/ApplicationParameters.h"
#include "graphics/PedalComponent.h"

#include <corvane_gui_basics/AutoResizableLabel.h>
#include <corvane_gui_basics/TextButtonMidiAware.h>

#include <functional>

/** The delay pedal: time (or, following the tempo, note value), mix and feedback knobs, the tempo sync
    switch, the pre/post switch, the footswitch and its lamp, a tap button, and editable read-outs of the
    delay time in milliseconds and of the note value ("1/4 D"), one shown at a time.

    Taps go to one tap calculator shared by every delay pedal of the process (three taps, 3 s time-out).
    A typed read-out that does not parse restores the shown text and changes nothing. */
class DelayComponent : public PedalComponent
{
public:
    static constexpr int statusParameter = ApplicationParameters::DelayStatus,
                         timeParameter = ApplicationParameters::DelayTime,
                         tempoParameter = ApplicationParameters::DelayTempo,
                         syncParameter = ApplicationParameters::DelayBpmSync,
                         feedbackParameter = ApplicationParameters::DelayFeedback,
                         mixParameter = ApplicationParameters::DelayMix,
                         positionParameter = ApplicationParameters::DelayPosition;
    static constexpr int tapHistory = 3;
    static constexpr long long tapTimeoutMillis = 3000;

    /** Milliseconds on the clock that stamps taps. */
    using Clock = std::function<long long()>;

    DelayComponent (QRVVelmoraQJAudioApplication& processor, const juce::String& name);

    void buttonClicked (juce::Button* button) override;
    void onIdle() override;
    void onResize() override;

    /** Replaces the clock of every delay pedal's taps (the wall clock when empty); for tests. */
    static void setTapClock (Clock clock);

    /** The signature index a normalised tempo value selects: value x 21, 20 at the top. */
    static int signatureIndex (float normalisedTempo);
    /** A delay time in milliseconds as a normalised value over [minimum, maximum]: 0 at or below the
        minimum, 1 at or above the maximum, linear between. */
    static float normalisedDelayTime (double millis, float minimum, float maximum);
    /** A typed delay time: a number alone (leading blanks allowed), nothing after it. */
    static bool parseDelayTime (const juce::String& text, double& millis);

    FilmStripKnob& getTimeKnob() { return timeKnob; }
    FilmStripKnob& getTempoKnob() { return tempoKnob; }
    FilmStripKnob& getMixKnob() { return mixKnob; }
    FilmStripKnob& getFeedbackKnob() { return feedbackKnob; }
    FilmStripToggleButton& getSyncSwitch() { return syncSwitch; }
    FilmStripToggleButton& getPrePostSwitch() { return prePost; }
    TextButtonMidiAware& getTapButton() { return tapButton; }
    juce::Label& getMillisecondReadout() { return millisecondReadout; }
    juce::Label& getNoteValueReadout() { return noteValueReadout; }
    juce::Label& getCaption() { return caption; }
    KnobListeningValueLabel& getMixLabel() { return mixLabel; }
    KnobListeningValueLabel& getFeedbackLabel() { return feedbackLabel; }

private:
    void tap();
    void millisecondTextChanged();
    void noteValueTextChanged();
    /** The first delay processor's time in whole milliseconds (truncated), with " ms". */
    juce::String currentTimeText();
    juce::String currentSignatureText() const;

    FilmStripKnob timeKnob, tempoKnob, mixKnob, feedbackKnob;
    FilmStripToggleButton syncSwitch, prePost;
    TextButtonMidiAware tapButton { "TAP" };
    AutoResizableLabel millisecondReadout { "millisecondReadout", {} };
    AutoResizableLabel noteValueReadout { "noteValueReadout", {} };
    AutoResizableLabel caption { "caption", "BPM SYNC" };
    KnobListeningValueLabel mixLabel, feedbackLabel;
};
