#pragma once

#include "api/CancelFlags.h"

#include <juce_core/juce_core.h>

/**
    The user's account as the service layer sees it: the e-mail (empty when no account is stored), the access
    token (a JSON Web Token), a renewal of that token with the credentials the application keeps, and notices
    to listeners when the credentials are stored or removed. A listener must remove itself before it is
    destroyed.
*/
class AccountProvider
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void accountCredentialsStored() = 0;
        virtual void accountCredentialsRemoved() = 0;
    };

    virtual ~AccountProvider() = default;

    virtual juce::String getEmail() const = 0;
    virtual juce::String getAccessToken() const = 0;
    /** A renewal that talks to a service ends at once, failed, when any of the cancel flags is set. */
    virtual juce::Result renewAccessToken (const CancelFlags& cancel = {}) = 0;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

protected:
    void sendCredentialsStored() { listeners.call ([] (Listener& l) { l.accountCredentialsStored(); }); }
    void sendCredentialsRemoved() { listeners.call ([] (Listener& l) { l.accountCredentialsRemoved(); }); }

private:
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
};
