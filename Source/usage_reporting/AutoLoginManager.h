#pragma once

#include "api/AccountProvider.h"
#include "api/OrbalinClient.h"
#include "api/OrbalinPluginInterface.h"

#include <corvane_core/memory/HeapBlock.h>
#include <corvane_core/memory/StandardAllocator.h>

#include <memory>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>

/**
    Keeps the automatic service session (OrbalinClient::sSessionAnon) in step with the user's account: signs in
    with the account's access token when the session is missing, stale, about to expire, or made for another
    account or product version, and keeps the session across runs in the enciphered session file.

    One instance per process while anybody holds it (getInstance). Construction reads the session file at once;
    the light check that follows (and signs in only when the stored session does not belong to the current
    account and product version or has no user name) runs on the manager's own worker thread, as do the checks
    after account notices, so a missing network never stalls the message thread. Destruction cancels a renewal
    or sign-in in progress at once. Lock order: this manager's mutex, then a session's lock.

    The session file holds token|e-mail|product version|user name, sealed with AES-128-GCM under this
    installation's random key (the configuration's session file key, kept in the private settings file): the
    magic "OBG1", a fresh 12-byte nonce, the cipher text and the 16-byte tag, the magic authenticated too. It
    is written atomically with mode 0600 in a folder of mode 0700, and its text is never logged. A file of
    older versions (AES-128-ECB with PKCS#7 padding under a key derived from the file's path) is read once
    and written again in the new form at once. Without a usable key the session is kept in memory only.
*/
class AutoLoginManager : private AccountProvider::Listener
{
public:
    using ByteBlock = Corvane::HeapBlock<unsigned char, Corvane::StandardAllocator>;

    static std::shared_ptr<AutoLoginManager> getInstance (OrbalinPluginInterface& plugin);

    ~AutoLoginManager() override;

    /** keepToken true examines only account, product version and user name; false also the token's presence
        and remaining lifetime (a refresh within 3 minutes of expiry). Once any of the caller's stop flags is
        set, the call returns at once: it stops waiting for another check to finish, and a renewal or sign-in
        in progress is abandoned (the session then stays empty). */
    void updateSessionIfNeeded (bool keepToken, const CancelFlags& stop = {});
    /** The automatic session's e-mail; empty when there is none. */
    std::string getUserEmail() const;
    void loadOBFile();
    void updateOrDeleteOBFile();

    const OrbalinClient& getClient() const { return client; }

    /** Blocks until the worker has no check queued or running (tests, and callers that need the result). */
    void waitUntilIdle();

    /** The 16-byte key of older session files at this place: 32 hexadecimal digits in keySetting give it
        directly; anything else derives it from the path (MD5 of the full path, first 16 lower-case hex digits
        as bytes). */
    static void makeSessionFileKey (const juce::File& file, const juce::String& keySetting, ByteBlock& key);
    /** The 16-byte key of the current form: keySetting must be 32 hexadecimal digits; false otherwise. */
    static bool parseSessionFileKey (const juce::String& keySetting, ByteBlock& key);

    /** The bytes of a session file in the current form, for the text under the key; false on failure. */
    static bool sealSessionText (const juce::String& text, const ByteBlock& key, ByteBlock& file);
    /** The text of a session file in the current form; false when it is not one or does not verify. */
    static bool openSessionFile (const ByteBlock& file, const ByteBlock& key, juce::String& text);

    static void copyIntoByteBlock (const juce::String& text, ByteBlock& block);
    static juce::String parseByteBlock (const ByteBlock& block);
    static void readFromFile (const juce::File& file, ByteBlock& block);

protected:
    explicit AutoLoginManager (OrbalinPluginInterface& plugin);

private:
    void accountCredentialsStored() override;
    void accountCredentialsRemoved() override;
    void queueLightCheck();
    void runWorker();

    OrbalinClient client;
    std::mutex mutex; // a waiter whose caller stops gives up (see updateSessionIfNeeded)
    std::shared_ptr<AccountProvider> accountProvider;
    std::atomic<bool> cancelRequests { false };
    std::mutex workMutex;
    std::condition_variable workCondition;
    bool checkQueued = false, checkRunning = false, quitting = false;
    std::thread worker;

    static std::weak_ptr<AutoLoginManager> mInstance;
    static std::mutex mInstanceCreationMutex;
};
