#pragma once

#include "api/AccountProvider.h"
#include "api/HttpTransport.h"
#include "api/ServiceSettings.h"

/**
    The application's account, kept in the service settings (e-mail, access token, renewal token, renewal
    address). With no e-mail stored there is no account: nothing signs in and nothing is sent.

    Renewal POSTs to the renewal address with the renewal token as bearer and takes the "access_token" text of
    a 2xx JSON answer; without a renewal address or token the renewal fails. It goes through HttpTransport like
    every service request: the address must pass ServiceAddress, and the request is bounded in time and size
    and cancellable. Thread-safe.
*/
class SettingsAccountProvider : public AccountProvider
{
public:
    explicit SettingsAccountProvider (std::shared_ptr<ServiceSettings> settings);

    juce::String getEmail() const override;
    juce::String getAccessToken() const override;
    juce::Result renewAccessToken (const CancelFlags& cancel = {}) override;

    /** The time limits of a renewal (tests shorten them); set before the provider is shared. */
    void setRenewalLimits (const HttpTransport::Limits& limits) { renewalLimits = limits; }

    /** Stores new credentials and tells the listeners. */
    void storeCredentials (const juce::String& email, const juce::String& accessToken,
                           const juce::String& renewalToken);
    /** Forgets the credentials and tells the listeners. */
    void removeCredentials();

private:
    std::shared_ptr<ServiceSettings> settings;
    HttpTransport::Limits renewalLimits;
};
