#pragma once

#include "graphics/popups/MidiBindingsTableBase.h"

/** The table of the special-feature bindings ("Preset - Next", "Preset - Previous", "Preset - User
    selected", "Tuner - Show/Hide", "Tap Tempo"): "Feature", "Message", "Content" and "Action". In the
    global scope every feature but "Preset - User selected" has a row even while unbound, so that it can
    be learned from its message button. */
class MidiSettingsSpecialBindingsTableListBox : public MidiBindingsTableBase
{
public:
    enum ColumnId
    {
        featureColumn = 1,
        messageColumn,
        contentColumn,
        actionColumn
    };

    MidiSettingsSpecialBindingsTableListBox (QRVVelmoraQJAudioApplication& processor, bool global, int referenceWidth,
                                             int referenceHeight);

    /** " -", or Bank + " : " + Preset when the data is an object whose "Bank" and "Preset" are texts. */
    static juce::String getContentText (const Corvane::Variant& data);

    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void buttonClicked (juce::Button* button) override;

protected:
    void loadData (Corvane::MidiLearnHandler& handler) override;
};
