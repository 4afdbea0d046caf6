#include "api/SettingsAccountProvider.h"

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

juce::Result SettingsAccountProvider::renewAccessToken()
{
    const auto address = settings->get (ServiceSettings::accountRenewalUrlKey).trim();
    const auto renewalToken = settings->get (ServiceSettings::accountRenewalTokenKey).trim();
    if (address.isEmpty() || renewalToken.isEmpty())
        return juce::Result::fail ("The account cannot be renewed: no renewal address or credentials are stored.");

    int status = 0;
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withConnectionTimeoutMs (10000)
                             .withExtraHeaders ("authorization: Bearer " + renewalToken)
                             .withStatusCode (&status);
    auto stream = juce::URL (address).createInputStream (options);
    if (stream == nullptr)
        return juce::Result::fail ("The account renewal service could not be reached.");
    const auto answer = juce::JSON::parse (stream->readEntireStreamAsString());
    const auto token = answer.getProperty ("access_token", {});
    if (status < 200 || status > 299 || ! token.isString() || token.toString().isEmpty())
        return juce::Result::fail ("The account renewal was refused (status " + juce::String (status) + ").");
    settings->set (ServiceSettings::accountAccessTokenKey, token.toString());
    return juce::Result::ok();
}

void SettingsAccountProvider::storeCredentials (const juce::String& email, const juce::String& accessToken,
                                                const juce::String& renewalToken)
{
    settings->set (ServiceSettings::accountEmailKey, email);
    settings->set (ServiceSettings::accountAccessTokenKey, accessToken);
    settings->set (ServiceSettings::accountRenewalTokenKey, renewalToken);
    sendCredentialsStored();
}

void SettingsAccountProvider::removeCredentials()
{
    settings->remove (ServiceSettings::accountEmailKey);
    settings->remove (ServiceSettings::accountAccessTokenKey);
    settings->remove (ServiceSettings::accountRenewalTokenKey);
    sendCredentialsRemoved();
}
