#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The prompt shown while the application waits for the MIDI message to bind: "MIDI Learn" with one
    "Cancel" button. Escape, the button and a click outside the window all end it with result 1. While no
    MIDI input is open it says so, since no control can reach the application then. */
class MidiLearnAlertWindow : public juce::AlertWindow
{
public:
    static constexpr int cancelResult = 1;

    MidiLearnAlertWindow();

    /** Whether any MIDI input is open: without one the prompt adds that none is and where to open one. */
    void setInputOpen (bool anyInputOpen);

    void inputAttemptWhenModal() override;
};
