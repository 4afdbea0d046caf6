#pragma once

#include <corvane_audio/midi/MidiBinding.h>

namespace Corvane
{

class MidiBindingChangeBroadcaster;

/** Told of every added, changed or removed binding, synchronously on the thread that made the change:
    preset bindings to the first hook, global ones to the second. */
class MidiBindingChangeListener
{
public:
    virtual ~MidiBindingChangeListener() = default;
    virtual void onPresetMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding& binding,
                                             MidiBindingChangeType::Value changeType) = 0;
    virtual void onGlobalMidiBindingChanged (MidiBindingChangeBroadcaster* broadcaster, const MidiBinding& binding,
                                             MidiBindingChangeType::Value changeType) = 0;
};

} // namespace Corvane
