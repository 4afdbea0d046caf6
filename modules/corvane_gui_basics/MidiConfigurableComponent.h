#pragma once

#include <corvane_gui_basics/MidiConfigurableControl.h>

#include <utility>

/** A JUCE control joined with MidiConfigurableControl, with the configuration-menu mouse routing: a press
    or drag with the configuration keys is swallowed, a release with them opens the menu; everything
    else reaches the JUCE control as usual. */
template <class JuceControl>
class MidiConfigurableComponent : public JuceControl, public MidiConfigurableControl
{
public:
    template <typename... Args>
    explicit MidiConfigurableComponent (Args&&... args) : JuceControl (std::forward<Args> (args)...)
    {
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (!swallowsConfigurationPress (e))
            JuceControl::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (!swallowsConfigurationPress (e))
            JuceControl::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (!opensConfigurationMenuOnRelease (e))
            JuceControl::mouseUp (e);
    }
};
