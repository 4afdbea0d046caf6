/*
 * Keeps the attached listeners and passes each binding change to the hook for the binding's scope,
 * on the caller's thread.
 */
#include <corvane_audio/midi/MidiBindingChangeBroadcaster.h>

namespace Corvane
{

void MidiBindingChangeBroadcaster::attachListener (MidiBindingChangeListener* listener)
{
    // Null is turned away here because notifyListeners() calls through each stored pointer without
    // a check.
    if (listener != nullptr)
        listeners.add (listener);
}

void MidiBindingChangeBroadcaster::detachListener (MidiBindingChangeListener* listener)
{
    listeners.removeFirstOccurence (listener);
}

void MidiBindingChangeBroadcaster::notifyListeners (const MidiBinding& binding, MidiBindingChangeType::Value changeType)
{
    for (int i = 0; i < listeners.size(); ++i)
    {
        if (binding.type == MidiBinding::Type::Preset)
            listeners[i]->onPresetMidiBindingChanged (this, binding, changeType);
        else
            listeners[i]->onGlobalMidiBindingChanged (this, binding, changeType);
    }
}

} // namespace Corvane
