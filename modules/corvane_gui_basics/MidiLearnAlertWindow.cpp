/*
 * Builds the cancel-only MIDI learn prompt and matches its message to whether an input is open.
 */
#include <corvane_gui_basics/MidiLearnAlertWindow.h>

namespace
{
const char* const waitingText = "Press or move the MIDI control to bind to this feature";
}

MidiLearnAlertWindow::MidiLearnAlertWindow()
    : juce::AlertWindow ("MIDI Learn", waitingText, juce::MessageBoxIconType::NoIcon, nullptr)
{
    addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    setEscapeKeyCancels (true);
    toFront (false);
    setAlwaysOnTop (true);
}

void MidiLearnAlertWindow::setInputOpen (bool anyInputOpen)
{
    // The message is rebuilt from waitingText each time, so repeated calls do not pile up the
    // hint.
    setMessage (anyInputOpen ? juce::String (waitingText)
                             : juce::String (waitingText)
                                   + ".\n\nNo MIDI input is open: open one under \"I/O Setup\", or press Escape to cancel.");
}

void MidiLearnAlertWindow::inputAttemptWhenModal()
{
    // A click outside presses no button, so the modal state is ended here.
    exitModalState (cancelResult);
}
