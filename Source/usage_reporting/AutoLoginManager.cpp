/*
 * Keeps one shared service session matched to the user's account. Construction loads the session
 * file, starts a worker thread and queues a light check; account notices queue further ones. The
 * worker runs updateSessionIfNeeded(), which compares account and session, signs in where they
 * differ and has updateOrDeleteOBFile() bring the file into line. workMutex guards the three
 * worker flags, while mutex lets one check run at a time, whichever thread asks for it. The
 * session is the static OrbalinClient::sSessionAnon, whose fields are read and written here under
 * its own lock.
 */
#include "usage_reporting/AutoLoginManager.h"

#include "api/HttpTransport.h"
#include "utils/PrivateFolder.h"

#include <pthread.h>
#include <corvane_core/crypto/AES128Encryptor.h>
#include <corvane_core/crypto/AESGCMCipher.h>
#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/files/JuceFileConversion.h>

#include <openssl/evp.h>

#include <cstring>
#include <iostream>

// Being weak, this does not keep the manager alive: it goes with its last holder, and the next
// getInstance() makes a new one.
std::weak_ptr<AutoLoginManager> AutoLoginManager::mInstance;
std::mutex AutoLoginManager::mInstanceCreationMutex;

namespace
{
/** A session file is a few hundred bytes; anything far larger is not ours and is not read. */
constexpr juce::int64 maxSessionFileBytes = 64 * 1024;

// make_shared needs a public constructor, and the manager's own is protected to keep creation
// inside getInstance().
class AutoLoginManagerMakeSharedEnabler : public AutoLoginManager
{
public:
    explicit AutoLoginManagerMakeSharedEnabler (OrbalinPluginInterface& plugin)
        : AutoLoginManager (plugin)
    {
    }
};

bool isHexKey (const juce::String& text)
{
    return text.length() == 32 && text.containsOnly ("0123456789abcdefABCDEF");
}

/** The first bytes of a session file in the current form; older files have none (they are cipher blocks). */
constexpr char sessionFileMagic[] = { 'O', 'B', 'G', '1' };
// The magic has no terminating zero, so it is compared and copied by this length, not as a C
// string.
constexpr int sessionFileMagicBytes = 4;

/** Reads a session file of older versions: ECB under the path-derived key or, when the setting held one, the
    given key. Returns the text only when it deciphers to a session text (it holds a "|"). */
juce::String readLegacySessionText (const AutoLoginManager::ByteBlock& cipher, const juce::File& file,
                                    const juce::String& keySetting)
{
    // ECB output consists of whole 16-byte blocks, so any other size cannot be an older file.
    if (cipher.getSize() == 0 || cipher.getSize() % 16 != 0)
        return {};
    // The first text is not a hexadecimal key, which sends makeSessionFileKey() down its path
    // branch. The second pass is worth making only if keySetting is such a key; otherwise it would
    // derive the same path key again.
    for (const auto& setting : { juce::String ("derived-from-path"), keySetting })
    {
        AutoLoginManager::ByteBlock key, plain;
        AutoLoginManager::makeSessionFileKey (file, setting, key);
        if (Corvane::AES128Encryptor::decryptEBC (cipher, plain, key))
        {
            const auto text = AutoLoginManager::parseByteBlock (plain);
            // A wrong key can by chance leave acceptable padding, so a successful decryption alone
            // does not prove the key; the separator is a further test.
            if (text.containsChar ('|'))
                return text;
        }
        if (! isHexKey (keySetting))
            break;
    }
    return {};
}

} // namespace

std::shared_ptr<AutoLoginManager> AutoLoginManager::getInstance (OrbalinPluginInterface& plugin)
{
    // Held over both the lookup and the creation, so two simultaneous callers cannot each make a
    // manager. If one exists, plugin is ignored and the manager keeps the configuration and
    // account provider it was made with.
    const std::lock_guard<std::mutex> lock (mInstanceCreationMutex);
    if (auto existing = mInstance.lock())
        return existing;
    std::shared_ptr<AutoLoginManager> created = std::make_shared<AutoLoginManagerMakeSharedEnabler> (plugin);
    mInstance = created;
    return created;
}

AutoLoginManager::AutoLoginManager (OrbalinPluginInterface& plugin)
    : client (plugin.getOrbalinClientConfig())
    , accountProvider (plugin.getAccountProvider())
{
    // Loaded before the worker starts, so the first check compares the account with the stored
    // session and not with an empty one.
    loadOBFile();
    accountProvider->addListener (this);
    worker = std::thread ([this] {
        pthread_setname_np (pthread_self(), "Login worker");
        runWorker();
    });
    queueLightCheck();
}

AutoLoginManager::~AutoLoginManager()
{
    accountProvider->removeListener (this);
    {
        // The flag changes under the mutex so that the worker cannot miss it between testing its
        // condition and going to sleep.
        const std::lock_guard<std::mutex> lock (workMutex);
        quitting = true;
    }
    // Must come before join(), which would otherwise wait for a request in progress to run its
    // course.
    cancelRequests = true;
    workCondition.notify_all();
    worker.join();
}

void AutoLoginManager::queueLightCheck()
{
    {
        // This is a flag, not a counter: several notices before the worker wakes lead to one
        // check, which is enough because a check reads the account's state afresh.
        const std::lock_guard<std::mutex> lock (workMutex);
        checkQueued = true;
    }
    workCondition.notify_all();
}

void AutoLoginManager::runWorker()
{
    std::unique_lock<std::mutex> lock (workMutex);
    for (;;)
    {
        workCondition.wait (lock, [this] { return quitting || checkQueued; });
        // Quitting is tested first, so a check still queued at that moment is dropped.
        if (quitting)
            return;
        // Cleared before the check runs, so a notice that arrives during it sets the flag again
        // and gets a further pass.
        checkQueued = false;
        checkRunning = true;
        // Released during the check, which may wait on the network; queueLightCheck() would
        // otherwise block the thread that delivers an account notice.
        lock.unlock();
        updateSessionIfNeeded (true);
        lock.lock();
        checkRunning = false;
        // Wakes waitUntilIdle(), which sleeps on the same condition as the worker.
        workCondition.notify_all();
    }
}

void AutoLoginManager::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (workMutex);
    // Also returns when the manager is quitting, with the check perhaps not done. Must not be
    // called on the worker thread, where checkRunning would stay true and the wait would not end.
    workCondition.wait (lock, [this] { return quitting || (! checkQueued && ! checkRunning); });
}

//==============================================================================
void AutoLoginManager::makeSessionFileKey (const juce::File& file, const juce::String& keySetting, ByteBlock& key)
{
    key.setSize (0);
    key.setSize (16);
    if (isHexKey (keySetting))
    {
        // Each pair of digits gives one byte: a setting that starts with "0aff" gives 10 and then
        // 255.
        for (int i = 0; i < 16; ++i)
            key.getData()[i] = static_cast<unsigned char> (keySetting.substring (2 * i, 2 * i + 2).getHexValue32());
        return;
    }
    // The full path is the input, so an older file that has been moved no longer matches the key
    // derived here.
    const auto path = file.getFullPathName().toStdString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest (path.data(), path.size(), digest, &digestLength, EVP_md5(), nullptr);
    static const char* const hex = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) // 16 hexadecimal characters from the first 8 digest bytes
    {
        // The key holds the digits as characters, not their values: digest byte 0x3f becomes '3'
        // and 'f', stored as 0x33 and 0x66.
        key.getData()[2 * i] = static_cast<unsigned char> (hex[digest[i] >> 4]);
        key.getData()[2 * i + 1] = static_cast<unsigned char> (hex[digest[i] & 15]);
    }
}

bool AutoLoginManager::parseSessionFileKey (const juce::String& keySetting, ByteBlock& key)
{
    key.setSize (0);
    if (! isHexKey (keySetting))
        return false;
    // An empty file will do, since the setting has passed isHexKey() and the path branch is not
    // reached.
    makeSessionFileKey ({}, keySetting, key);
    return true;
}

// On failure file is left empty. On success it is the magic plus the sealed block, so a text of
// 100 bytes gives 4 + 12 + 100 + 16 = 132 bytes.
bool AutoLoginManager::sealSessionText (const juce::String& text, const ByteBlock& key, ByteBlock& file)
{
    ByteBlock plain, sealed;
    copyIntoByteBlock (text, plain);
    file.setSize (0);
    if (! Corvane::AESGCMCipher::seal (plain, sealed, key, sessionFileMagic, sessionFileMagicBytes))
        return false;
    file.setSize (sessionFileMagicBytes + sealed.getSize());
    std::memcpy (file.getData(), sessionFileMagic, sessionFileMagicBytes);
    std::memcpy (file.getData() + sessionFileMagicBytes, sealed.getData(), static_cast<size_t> (sealed.getSize()));
    return true;
}

bool AutoLoginManager::openSessionFile (const ByteBlock& file, const ByteBlock& key, juce::String& text)
{
    text = {};
    // The size test comes first so that a file shorter than the magic is not read past its end. An
    // older file normally fails here, and loadOBFile() then tries the older form.
    if (file.getSize() < sessionFileMagicBytes || std::memcmp (file.getData(), sessionFileMagic, sessionFileMagicBytes) != 0)
        return false;
    ByteBlock sealed, plain;
    sealed.setSize (file.getSize() - sessionFileMagicBytes);
    std::memcpy (sealed.getData(), file.getData() + sessionFileMagicBytes, static_cast<size_t> (sealed.getSize()));
    if (! Corvane::AESGCMCipher::open (sealed, plain, key, sessionFileMagic, sessionFileMagicBytes))
        return false;
    text = parseByteBlock (plain);
    return true;
}

void AutoLoginManager::copyIntoByteBlock (const juce::String& text, ByteBlock& block)
{
    // The size leaves out the terminating zero, so the block holds the bare UTF-8 bytes.
    const auto size = text.getNumBytesAsUTF8();
    block.setSize (0);
    block.setSize (static_cast<std::int64_t> (size));
    if (size > 0)
        std::memcpy (block.getData(), text.toRawUTF8(), size);
}

juce::String AutoLoginManager::parseByteBlock (const ByteBlock& block)
{
    const auto* data = reinterpret_cast<const char*> (block.getData());
    size_t size = 0;
    // Ends at the first zero byte or at the block's end, whichever comes first, as a deciphered
    // block need not be terminated.
    while (size < static_cast<size_t> (block.getSize()) && data[size] != 0)
        ++size;
    // Bytes deciphered under a wrong key are seldom valid UTF-8; they give an empty text, which
    // the callers treat as unreadable.
    if (! juce::CharPointer_UTF8::isValidString (data, static_cast<int> (size)))
        return {};
    return juce::String::fromUTF8 (data, static_cast<int> (size));
}

void AutoLoginManager::readFromFile (const juce::File& file, ByteBlock& block)
{
    juce::MemoryBlock data;
    // A failed load may leave part of the file in data; dropping it gives the caller an empty
    // block instead of a truncated one.
    if (! file.loadFileAsData (data))
        data.reset();
    block.setSize (0);
    block.setSize (static_cast<std::int64_t> (data.getSize()));
    if (data.getSize() > 0)
        std::memcpy (block.getData(), data.getData(), data.getSize());
}

//==============================================================================
void AutoLoginManager::loadOBFile()
{
    const auto& config = client.getConfig();
    const auto& file = config.sessionFile;
    if (! file.existsAsFile())
        return;

    // Kept for comparison with the bytes actually read. A file that is empty or over the limit
    // fails that comparison or the length test, so it ends up deleted below like any unreadable
    // one.
    const auto length = file.getSize();
    ByteBlock stored, key;
    if (length > 0 && length <= maxSessionFileBytes)
        readFromFile (file, stored);

    // The current form under this installation's key, else the form of older versions (read once, written
    // again below in the current form). A short read, a file that does not verify or decipher, or a text
    // that is not ours: the session is discarded.
    juce::String text;
    bool olderForm = false;
    if (stored.getSize() == length && length > 0)
    {
        // A missing key and a failed verification both lead to the older form.
        if (! (parseSessionFileKey (config.sessionFileKey, key) && openSessionFile (stored, key, text)))
        {
            text = readLegacySessionText (stored, file, config.sessionFileKey);
            olderForm = text.isNotEmpty();
        }
    }
    if (! text.containsChar ('|'))
    {
        std::cout << "The stored service session could not be read and is discarded" << std::endl;
        file.deleteFile();
        return;
    }
    juce::StringArray parts;
    parts.addTokens (text, "|", "");
    // "T|M|2.0.2|U" gives token T, e-mail M, version 2.0.2 and user name U. A text without the
    // fourth field still loads, but its empty user name makes the next check sign in again.
    const auto username = parts.size() >= 4 ? parts[3] : juce::String();
    if (parts.size() >= 2)
        OrbalinClient::sSessionAnon.set (parts[0], parts[1], username);
    if (parts.size() >= 3)
    {
        const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
        OrbalinClient::sSessionAnon.productVersion = parts[2];
    }
    if (olderForm)
        updateOrDeleteOBFile(); // never leave the session under a key anyone can compute
}

void AutoLoginManager::updateOrDeleteOBFile()
{
    auto& session = OrbalinClient::sSessionAnon;
    const auto& config = client.getConfig();
    const auto& file = config.sessionFile;

    juce::String text;
    {
        const juce::ScopedLock sl (session.lock);
        // Token, subject and e-mail must all be present, or the file is removed. The subject only
        // decides whether to store; it is not written itself.
        if (session.token.isEmpty() || session.subject.isEmpty() || session.email.isEmpty())
        {
            if (file.exists())
                file.deleteFile();
            return;
        }
        // The text is copied under the lock, while sealing and writing follow after its release,
        // so disk work does not hold up other users of the session.
        text = session.token + "|" + session.email + "|" + session.productVersion + "|" + session.username;
    }

    ByteBlock key, cipher;
    if (! parseSessionFileKey (config.sessionFileKey, key) || ! sealSessionText (text, key, cipher))
    {
        // Kept in memory only; an older file must not outlive the session it no longer matches.
        std::cout << "The service session is not stored: no session file key" << std::endl;
        if (file.exists())
            file.deleteFile();
        return;
    }
    ensurePrivateFolder (file.getParentDirectory());
    const auto written = Corvane::FileReplacer::replaceWithData (Corvane::File (file), cipher.getData(),
                                                                 static_cast<long long> (cipher.getSize()), 0600);
    // A failed write is only reported: the session in memory stays usable for this run.
    if (! written.isOK())
        std::cout << "The service session could not be stored" << std::endl;
}

//==============================================================================
void AutoLoginManager::updateSessionIfNeeded (bool keepToken, const CancelFlags& stop)
{
    // Requests stop when the caller stops or this manager goes.
    const auto cancel = stop.with (&cancelRequests);
    // A waiter looks at its stop flags between tries. (No timed lock: its wait, pthread_mutex_clocklock, is
    // invisible to the ThreadSanitizer runtime used here, which then reports every unlock as a fault.)
    std::unique_lock<std::mutex> lock (mutex, std::defer_lock);
    while (! lock.try_lock())
    {
        // Gives up before anything is read or changed, so the check that holds the mutex is not
        // disturbed.
        if (cancel.isRaised())
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (HttpTransport::pollIntervalMs));
    }
    auto& session = OrbalinClient::sSessionAnon;
    const auto& config = client.getConfig();

    const auto accountEmail = accountProvider->getEmail();
    juce::String sessionEmail, sessionVersion, sessionToken, sessionSubject, sessionUsername;
    std::int64_t expiry = 0;
    {
        // Takes one consistent snapshot. The lock is released before any request, so readers of
        // the session do not wait for the network.
        const juce::ScopedLock sl (session.lock);
        sessionEmail = session.email;
        sessionVersion = session.productVersion;
        sessionToken = session.token;
        sessionSubject = session.subject;
        sessionUsername = session.username;
        expiry = session.expiryMs;
    }

    // No account means no session: the old one is dropped with its file. If the session is already
    // empty there is nothing to do.
    if (accountEmail.isEmpty())
    {
        if (sessionEmail.isNotEmpty())
        {
            session.invalidate();
            updateOrDeleteOBFile();
        }
        return;
    }

    // With keepToken true and account, version and user name all matching, the call ends without a
    // request, even if the token has expired.
    bool refresh = accountEmail != sessionEmail || sessionVersion != config.productVersion;
    if (! keepToken)
    {
        if (sessionToken.isNotEmpty() && sessionSubject.isNotEmpty() && sessionEmail.isNotEmpty())
            refresh = refresh || ! OrbalinClient::Session::isTimestampValidForXMinutes (expiry, 3);
        else
            refresh = true;
    }
    // Applies in both modes, so a session stored without a user name is replaced at the first
    // check.
    refresh = refresh || sessionUsername.isEmpty();
    if (! refresh)
        return;

    // Cleared before signing in, so a failed or cancelled attempt leaves no session behind for the
    // wrong account or version.
    session.invalidate();

    auto outcome = juce::Result::ok();
    // The sign-in presents the account's access token, so one with less than 5 minutes left is
    // renewed first. If the renewal fails, the sign-in is skipped.
    if (! OrbalinClient::Session::isJWTTimestampValidForXMinutes (accountProvider->getAccessToken(), 5))
    {
        accountProvider->removeListener (this);
        outcome = accountProvider->renewAccessToken (cancel);
        accountProvider->addListener (this);
    }

    if (outcome.wasOk())
    {
        // The token is fetched again here, since a renewal may have replaced the one tested above.
        OrbalinClient::LoginV2Request request { accountProvider->getAccessToken() };
        OrbalinClient::LoginV2Response response;
        if (client.sendLoginV2Request (request, response, cancel).wasOk())
        {
            // set() takes no product version, so it is written separately below; without it the
            // next check would see a mismatch and sign in again.
            session.set (response.token, accountEmail, response.username);
            const juce::ScopedLock sl (session.lock);
            session.productVersion = config.productVersion;
        }
    }
    // Reached after success and failure alike: a new session is written, and an empty one removes
    // the old file.
    updateOrDeleteOBFile();
}

std::string AutoLoginManager::getUserEmail() const
{
    // The text is copied while the lock is held, because a check on another thread may replace it.
    const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
    return OrbalinClient::sSessionAnon.email.toStdString();
}

// Only queues the check and returns, so the thread that delivers the notice does not wait for a
// sign-in.
void AutoLoginManager::accountCredentialsStored()
{
    queueLightCheck();
}

// Removal needs no path of its own: the check finds the account's e-mail empty and drops the
// session and its file.
void AutoLoginManager::accountCredentialsRemoved()
{
    queueLightCheck();
}
