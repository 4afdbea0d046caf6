/*
 * Forwards the name to a JUCE text button wrapped by MidiConfigurableComponent.
 */
#include <corvane_gui_basics/TextButtonMidiAware.h>

TextButtonMidiAware::TextButtonMidiAware (const juce::String& name) : MidiConfigurableComponent<juce::TextButton> (name)
{
}
