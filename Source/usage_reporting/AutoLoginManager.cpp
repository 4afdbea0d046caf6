#include "usage_reporting/AutoLoginManager.h"

#include "api/HttpTransport.h"
#include "utils/PrivateFolder.h"

#include <pthread.h>
#include <corvane_core/crypto/AES128Encryptor.h>
#include <corvane_core/files/FileReplacer.h>
#include <corvane_core/files/JuceFileConversion.h>

#include <openssl/evp.h>

#include <iostream>

std::weak_ptr<AutoLoginManager> AutoLoginManager::mInstance;
std::mutex AutoLoginManager::mInstanceCreationMutex;

namespace
{
/** A session file is a few hundred bytes; anything far larger is not ours and is not read. */
constexpr juce::int64 maxSessionFileBytes = 64 * 1024;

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

} // namespace

std::shared_ptr<AutoLoginManager> AutoLoginManager::getInstance (OrbalinPluginInterface& plugin)
{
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
        const std::lock_guard<std::mutex> lock (workMutex);
        quitting = true;
    }
    cancelRequests = true;
    workCondition.notify_all();
    worker.join();
}

void AutoLoginManager::queueLightCheck()
{
    {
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
        if (quitting)
            return;
        checkQueued = false;
        checkRunning = true;
        lock.unlock();
        updateSessionIfNeeded (true);
        lock.lock();
        checkRunning = false;
        workCondition.notify_all();
    }
}

void AutoLoginManager::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (workMutex);
    workCondition.wait (lock, [this] { return quitting || (! checkQueued && ! checkRunning); });
}

//==============================================================================
void AutoLoginManager::makeSessionFileKey (const juce::File& file, const juce::String& keySetting, ByteBlock& key)
{
    key.setSize (0);
    key.setSize (16);
    if (isHexKey (keySetting))
    {
        for (int i = 0; i < 16; ++i)
            key.getData()[i] = static_cast<unsigned char> (keySetting.substring (2 * i, 2 * i + 2).getHexValue32());
        return;
    }
    if (keySetting.isNotEmpty() && keySetting != "derived-from-path")
        std::cout << "The session file key setting is not 32 hexadecimal digits; deriving the key instead"
                  << std::endl;

    const auto path = file.getFullPathName().toStdString();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest (path.data(), path.size(), digest, &digestLength, EVP_md5(), nullptr);
    static const char* const hex = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) // 16 hexadecimal characters from the first 8 digest bytes
    {
        key.getData()[2 * i] = static_cast<unsigned char> (hex[digest[i] >> 4]);
        key.getData()[2 * i + 1] = static_cast<unsigned char> (hex[digest[i] & 15]);
    }
}

void AutoLoginManager::copyIntoByteBlock (const juce::String& text, ByteBlock& block)
{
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
    while (size < static_cast<size_t> (block.getSize()) && data[size] != 0)
        ++size;
    if (! juce::CharPointer_UTF8::isValidString (data, static_cast<int> (size)))
        return {};
    return juce::String::fromUTF8 (data, static_cast<int> (size));
}

void AutoLoginManager::readFromFile (const juce::File& file, ByteBlock& block)
{
    juce::MemoryBlock data;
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
    ByteBlock key;
    makeSessionFileKey (file, config.sessionFileKey, key);
    if (! file.existsAsFile())
        return;

    const auto length = file.getSize();
    ByteBlock cipher, plain;
    if (length > 0 && length <= maxSessionFileBytes && length % 16 == 0)
        readFromFile (file, cipher);

    // A short read, a bad length or padding, or text that is not ours: the session is discarded.
    if (cipher.getSize() != length || cipher.getSize() == 0
        || ! Corvane::AES128Encryptor::decryptEBC (cipher, plain, key))
    {
        std::cout << "The stored service session could not be read and is discarded" << std::endl;
        file.deleteFile();
        return;
    }

    const auto text = parseByteBlock (plain);
    if (! text.containsChar ('|'))
    {
        file.deleteFile();
        return;
    }
    juce::StringArray parts;
    parts.addTokens (text, "|", "");
    const auto username = parts.size() >= 4 ? parts[3] : juce::String();
    if (parts.size() >= 2)
        OrbalinClient::sSessionAnon.set (parts[0], parts[1], username);
    if (parts.size() >= 3)
    {
        const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
        OrbalinClient::sSessionAnon.productVersion = parts[2];
    }
}

void AutoLoginManager::updateOrDeleteOBFile()
{
    auto& session = OrbalinClient::sSessionAnon;
    const auto& config = client.getConfig();
    const auto& file = config.sessionFile;

    juce::String text;
    {
        const juce::ScopedLock sl (session.lock);
        if (session.token.isEmpty() || session.subject.isEmpty() || session.email.isEmpty())
        {
            if (file.exists())
                file.deleteFile();
            return;
        }
        text = session.token + "|" + session.email + "|" + session.productVersion + "|" + session.username;
    }

    ByteBlock key, plain, cipher;
    makeSessionFileKey (file, config.sessionFileKey, key);
    copyIntoByteBlock (text, plain);
    if (! Corvane::AES128Encryptor::encryptEBC (plain, cipher, key))
        return;
    ensurePrivateFolder (file.getParentDirectory());
    const auto written = Corvane::FileReplacer::replaceWithData (Corvane::File (file), cipher.getData(),
                                                                 static_cast<long long> (cipher.getSize()), 0600);
    if (! written.isOK())
        std::cout << "The service session could not be stored" << std::endl;
}

//==============================================================================
void AutoLoginManager::updateSessionIfNeeded (bool keepToken, const CancelFlags& stop)
{
    // Requests stop when the caller stops or this manager goes.
    const auto cancel = stop.with (&cancelRequests);
    std::unique_lock<std::timed_mutex> lock (mutex, std::defer_lock);
    while (! lock.try_lock_for (std::chrono::milliseconds (HttpTransport::pollIntervalMs)))
        if (cancel.isRaised())
            return;
    auto& session = OrbalinClient::sSessionAnon;
    const auto& config = client.getConfig();

    const auto accountEmail = accountProvider->getEmail();
    juce::String sessionEmail, sessionVersion, sessionToken, sessionSubject, sessionUsername;
    std::int64_t expiry = 0;
    {
        const juce::ScopedLock sl (session.lock);
        sessionEmail = session.email;
        sessionVersion = session.productVersion;
        sessionToken = session.token;
        sessionSubject = session.subject;
        sessionUsername = session.username;
        expiry = session.expiryMs;
    }

    if (accountEmail.isEmpty())
    {
        if (sessionEmail.isNotEmpty())
        {
            session.invalidate();
            updateOrDeleteOBFile();
        }
        return;
    }

    bool refresh = accountEmail != sessionEmail || sessionVersion != config.productVersion;
    if (! keepToken)
    {
        if (sessionToken.isNotEmpty() && sessionSubject.isNotEmpty() && sessionEmail.isNotEmpty())
            refresh = refresh || ! OrbalinClient::Session::isTimestampValidForXMinutes (expiry, 3);
        else
            refresh = true;
    }
    refresh = refresh || sessionUsername.isEmpty();
    if (! refresh)
        return;

    session.invalidate();

    auto outcome = juce::Result::ok();
    if (! OrbalinClient::Session::isJWTTimestampValidForXMinutes (accountProvider->getAccessToken(), 5))
    {
        accountProvider->removeListener (this);
        outcome = accountProvider->renewAccessToken (cancel);
        accountProvider->addListener (this);
    }

    if (outcome.wasOk())
    {
        OrbalinClient::LoginV2Request request { accountProvider->getAccessToken() };
        OrbalinClient::LoginV2Response response;
        if (client.sendLoginV2Request (request, response, cancel).wasOk())
        {
            session.set (response.token, accountEmail, response.username);
            const juce::ScopedLock sl (session.lock);
            session.productVersion = config.productVersion;
        }
    }
    updateOrDeleteOBFile();
}

std::string AutoLoginManager::getUserEmail() const
{
    const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
    return OrbalinClient::sSessionAnon.email.toStdString();
}

void AutoLoginManager::accountCredentialsStored()
{
    queueLightCheck();
}

void AutoLoginManager::accountCredentialsRemoved()
{
    queueLightCheck();
}
