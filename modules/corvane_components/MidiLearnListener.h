#pragma once

#include <corvane_components/MidiLearnRequest.h>

/** Receives the MIDI-learn requests of the controls, on the message thread. */
class MidiLearnListener
{
public:
    virtual ~MidiLearnListener() = default;
    virtual void onMidiLearn (const MidiLearnRequest& request) = 0;
};
