#pragma once

#include <corvane_audio/midi/MidiBindingChangeListener.h>

#include <corvane_core/containers/Set.h>

namespace Corvane
{

/** Keeps the binding listeners (not owned, each once, in the order of attachment) and tells them of
    binding changes. */
class MidiBindingChangeBroadcaster
{
public:
    MidiBindingChangeBroadcaster() = default;
    virtual ~MidiBindingChangeBroadcaster() = default;

    /** Appended unless already attached. */
    virtual void attachListener (MidiBindingChangeListener* listener);
    /** The listener is removed; an absent one is ignored. */
    virtual void detachListener (MidiBindingChangeListener* listener);

    int getNumListeners() const { return listeners.size(); }

protected:
    /** The preset hook for a Preset binding, the global hook for a Global one, listener by listener. */
    void notifyListeners (const MidiBinding& binding, MidiBindingChangeType::Value changeType);

private:
    Set<MidiBindingChangeListener*> listeners;
};

} // namespace Corvane
