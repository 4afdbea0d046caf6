#pragma once

#include <corvane_gui_basics/MidiConfigurableComponent.h>

/** A plain text button with the configuration menu. */
class TextButtonMidiAware : public MidiConfigurableComponent<juce::TextButton>
{
public:
    explicit TextButtonMidiAware (const juce::String& name);
};
