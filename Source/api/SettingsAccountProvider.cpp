/*
 * Serves the account from the service settings and renews its access token over HTTP. Each getter
 * reads the settings anew, so a token stored by renewAccessToken or storeCredentials is seen by
 * the next call. Storing and removing credentials also notify the listeners; a renewal does not.
 */
#include "api/SettingsAccountProvider.h"

#include "api/ServiceJson.h"

SettingsAccountProvider::SettingsAccountProvider (std::shared_ptr<ServiceSettings> settings_)
    : settings (std::move (settings_))
{
}

juce::String SettingsAccountProvider::getEmail() const
{
    return settings->get (ServiceSettings::accountEmailKey).trim();
}

juce::String SettingsAccountProvider::getAccessToken() const
{
    return settings->get (ServiceSettings::accountAccessTokenKey).trim();
}

juce::Result SettingsAccountProvider::renewAccessToken (const CancelFlags& cancel)
{
    const auto address = settings->get (ServiceSettings::accountRenewalUrlKey).trim();
    const auto renewalToken = settings->get (ServiceSettings::accountRenewalTokenKey).trim();
    // Both values were trimmed, so one that holds nothing but white space counts as missing and no
    // request is sent.
    if (address.isEmpty() || renewalToken.isEmpty())
        return juce::Result::fail ("The account cannot be renewed: no renewal address or credentials are stored.");

    const auto answer = HttpTransport::post (address.toStdString(),
                                             { "authorization: Bearer " + renewalToken.toStdString() }, {},
                                             renewalLimits, cancel);
    if (answer.failure == HttpTransport::Failure::refusedAddress)
        return juce::Result::fail ("The account renewal address is not used: only https addresses (or http on "
                                   "this computer) without user information are.");
    if (! answer.connected)
        return juce::Result::fail ("The account renewal service could not be reached.");
    juce::var json;
    // The result can be dropped: after a failed parse json is void, getProperty returns its void
    // default and the string test below refuses the answer.
    ServiceJson::parse (answer.body, json, cancel);
    const auto token = json.getProperty ("access_token", {});
    if (answer.status < 200 || answer.status > 299 || ! token.isString() || token.toString().isEmpty())
        return juce::Result::fail ("The account renewal was refused (status " + juce::String (answer.status) + ").");
    // Only the access token is replaced; the renewal token and address stay as they were.
    settings->set (ServiceSettings::accountAccessTokenKey, token.toString());
    return juce::Result::ok();
}

void SettingsAccountProvider::storeCredentials (const juce::String& email, const juce::String& accessToken,
                                                const juce::String& renewalToken)
{
    settings->set (ServiceSettings::accountEmailKey, email);
    settings->set (ServiceSettings::accountAccessTokenKey, accessToken);
    settings->set (ServiceSettings::accountRenewalTokenKey, renewalToken);
    // Sent after the three writes, so a listener that reads the settings now finds the new values.
    sendCredentialsStored();
}

// The renewal address stays stored, but without a renewal token renewAccessToken fails before it
// sends anything.
void SettingsAccountProvider::removeCredentials()
{
    settings->remove (ServiceSettings::accountEmailKey);
    settings->remove (ServiceSettings::accountAccessTokenKey);
    settings->remove (ServiceSettings::accountRenewalTokenKey);
    sendCredentialsRemoved();
}
