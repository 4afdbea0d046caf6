#pragma once

#include "LoopbackHttpServer.h"

#include "api/AccountProvider.h"
#include "api/OrbalinPluginInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

/** Base64url text (no padding) of bytes: the way tokens carry their parts. */
std::string base64Url (const std::string& bytes);
/** A token "header.payload.signature" whose payload is the given JSON text. */
juce::String makeToken (const std::string& payloadJson);
/** A token for subject "user-1" that expires secondsFromNow seconds from now. */
juce::String makeTokenExpiringIn (long long secondsFromNow);

/** A fresh folder under the test binary's temporary HOME. */
juce::File makeScratchFolder();

/** An account that tests set directly; counts renewals. */
class FakeAccountProvider : public AccountProvider
{
public:
    juce::String getEmail() const override;
    juce::String getAccessToken() const override;
    juce::Result renewAccessToken (const CancelFlags& cancel = {}) override;

    void set (const juce::String& email, const juce::String& token);
    void store (const juce::String& email, const juce::String& token) { set (email, token); sendCredentialsStored(); }
    void remove() { set ({}, {}); sendCredentialsRemoved(); }

    std::atomic<int> renewals { 0 };
    bool renewalSucceeds = true;
    juce::String renewedToken;

private:
    juce::CriticalSection lock;
    juce::String email, token;
};

/** A plug-in interface over a given configuration and account. */
class TestPlugin : public OrbalinPluginInterface
{
public:
    TestPlugin (OrbalinClient::Config config, std::shared_ptr<AccountProvider> account) : config (std::move (config)), account (std::move (account)) {}

    OrbalinClient::Config getOrbalinClientConfig() const override { return config; }
    std::shared_ptr<AccountProvider> getAccountProvider() override { return account; }
    std::optional<juce::String> getEntityType (const ProgramInterface&) const override { return {}; }
    juce::String getPresetName (const ProgramInterface&) const override { return {}; }
    juce::var getPresetMetadata (const ProgramInterface&) const override { return {}; }
    std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock (const ProgramInterface&) const override { return {}; }
    std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock (const juce::MemoryBlock&, std::string) override { return {}; }
    juce::Result saveProgramIntoFolder (const ProgramInterface&, std::string, std::string, std::string) override { return juce::Result::ok(); }
    juce::Result canSaveProgramIntoFolder (std::string, std::string, std::string) override { return juce::Result::ok(); }
    std::vector<std::string> getExistingFolderChoices (std::string) const override { return {}; }
    juce::String getMetadataText (const juce::var&, std::string) const override { return {}; }
    bool isViewInListMode() const override { return false; }
    void setViewInListMode (bool) override {}

    OrbalinClient::Config config;
    std::shared_ptr<AccountProvider> account;
};

/** A configuration whose service is at baseUrl and whose files lie in folder. */
OrbalinClient::Config makeTestConfig (const std::string& baseUrl, const juce::File& folder);

/** A loopback service, a scratch folder for the service files and a settable account; the fixture's SetUp
    makes `plugin` over them. */
struct LoopbackServiceFixture : ::testing::Test
{
    LoopbackHttpServer server;
    juce::File folder = makeScratchFolder();
    std::shared_ptr<FakeAccountProvider> accountShare = std::make_shared<FakeAccountProvider>();
    FakeAccountProvider& account = *accountShare;
    std::unique_ptr<TestPlugin> plugin;
};

/** Empties both static sessions (tests share them). */
void resetSessions();
