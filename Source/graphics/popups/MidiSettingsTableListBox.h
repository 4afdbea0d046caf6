#pragma once

#include "graphics/popups/MidiBindingsTableBase.h"

/** The table of one scope's parameter bindings: "Parameter", "Message", "Min", "Max" and "Action".
    A message button re-learns the binding's message, the sliders set its range when a drag or a typed
    value ends, Remove deletes it. Bindings of the special features are left to the features table. */
class MidiSettingsTableListBox : public MidiBindingsTableBase
{
public:
    enum ColumnId
    {
        parameterColumn = 1,
        messageColumn,
        minColumn,
        maxColumn,
        actionColumn
    };

    MidiSettingsTableListBox (QRVVelmoraQJAudioApplication& processor, bool global, int referenceWidth,
                              int referenceHeight);

    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

protected:
    void loadData (Corvane::MidiLearnHandler& handler) override;
};
