#include <corvane_gui_basics/MidiLearnAlertWindow.h>

MidiLearnAlertWindow::MidiLearnAlertWindow()
    : juce::AlertWindow ("MIDI Learn", "Press or move the MIDI control to bind to this feature",
                         juce::MessageBoxIconType::NoIcon, nullptr)
{
    addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    setEscapeKeyCancels (true);
    toFront (false);
    setAlwaysOnTop (true);
}

void MidiLearnAlertWindow::inputAttemptWhenModal()
{
    exitModalState (cancelResult);
}
