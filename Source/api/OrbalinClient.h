#pragma once

#include "api/CancelFlags.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

/**
    Client of the online service: blocking HTTPS requests with JSON bodies over HttpTransport (allowed addresses
    only, TLS verification on, bounded in time and size, cancellable), each answer read with ServiceJson and
    turned into a juce::Result whose failure text can be shown to the user.

    Two requests are used: the automatic sign-in (POST "/v1/login_v2") and the usage upload
    (POST "/v1/usage_reports"). A client is not changed after construction and may be used from several
    threads at once; the only shared state is the static session, under its own lock.
*/
class OrbalinClient
{
public:
    /** Where the service is, which product speaks, and where the service layer keeps its files. */
    struct Config
    {
        Config() = default;
        /** Appends the endpoint paths to baseUrl unchanged (every path begins with "/") and computes the
            system information. */
        Config (const juce::String& productId, const juce::String& baseUrl, const juce::String& productName,
                const juce::String& productVersion, const juce::String& presetApiVersion,
                const juce::File& sessionFile, const juce::File& databaseFile, const juce::File& imageCacheFolder);

        /** The wrapper type's description, the operating system's name and the host's description, joined
            by "||". Defined beside the plug-in host layer (OrbalinClientSystemInformation.cpp), so that the
            client itself needs no more of JUCE than its non-GUI modules. */
        static juce::String describeSystem();

        juce::String productId;
        juce::String loginV2Url, usageReportsUrl;
        juce::String productName;
        juce::String productVersion;
        juce::String presetApiVersion;
        juce::String systemInformation;
        juce::File sessionFile;
        juce::File databaseFile;
        juce::File imageCacheFolder;
        int connectionTimeoutMs = 10000;
        /** The most one request may take, connecting included. */
        int requestTimeoutMs = 30000;
        /** The session file's key: 32 hexadecimal digits (16 bytes). Without one the session is not stored. */
        juce::String sessionFileKey;
        /** The usage database's passphrase (64 lower-case hexadecimal characters). */
        juce::String usageDatabasePassphrase;
    };

    /** One service session: the session token (a JSON Web Token) and what is read from it. Every reader and
        writer holds `lock` while it touches the fields. */
    struct Session
    {
        juce::String token;
        juce::String subject;
        juce::String email;
        juce::String username;
        juce::String productVersion;
        std::int64_t expiryMs = 0;
        juce::CriticalSection lock;

        /** Keeps the token only when its payload is a JSON object with a text "sub" and an integer "exp";
            then e-mail and user name are taken too. Otherwise the session is left without a token and the
            other fields keep their values. */
        void set (const juce::String& newToken, const juce::String& newEmail, const juce::String& newUsername);
        /** The five texts become empty and the expiry 0. */
        void invalidate();

        /** The token's payload as JSON (read with ServiceJson); void for anything that is not three
            dot-separated parts whose middle part is Base64 (URL-safe or standard alphabet) of a JSON text. */
        static juce::var parseJWTtoJSON (const juce::String& token);
        /** A token's "exp" (seconds since 1970) in milliseconds; values whose product leaves the 64-bit range
            saturate at its ends. */
        static std::int64_t expiryMillisFromSeconds (std::int64_t seconds) noexcept;
        /** now + minutes < expiryMs (strictly). */
        static bool isTimestampValidForXMinutes (long long expiryMs, unsigned int minutes);
        /** The token carries an integer "exp" and now + minutes < exp × 1000. */
        static bool isJWTTimestampValidForXMinutes (const juce::String& token, unsigned int minutes);
    };

    struct LoginV2Request
    {
        juce::String token;
    };
    struct LoginV2Response
    {
        int statusCode = 0;
        juce::String message;
        juce::String token;
        juce::String username;
    };
    struct UsageEntry
    {
        std::uint32_t totalUsec = 0;
        std::int64_t initialTstamp = 0;
        std::int64_t lastCallTstamp = 0;
    };
    struct PostUsageReportRequest
    {
        std::vector<UsageEntry> entries;
    };
    struct PostUsageReportResponse
    {
        int statusCode = 0;
    };

    explicit OrbalinClient (const Config& config);

    const Config& getConfig() const { return config; }
    const juce::String& getHeaders() const { return headers; }

    /** cancel: any of its flags, once set, abandons a request in progress (it then fails as unconnected). */
    juce::Result sendLoginV2Request (const LoginV2Request& request, LoginV2Response& response,
                                     const CancelFlags& cancel = {}) const;
    juce::Result sendPostUsageReportRequest (const PostUsageReportRequest& request, PostUsageReportResponse& response,
                                             const CancelFlags& cancel = {}) const;
    /** Runs a request authorised by the session; a 401 empties that session. json, when given, receives the
        parsed answer. */
    juce::Result commonOrbalinRequestHandler (const juce::URL& url, const juce::URL::InputStreamOptions& options,
                                              juce::var* json, Session& session,
                                              const CancelFlags& cancel = {}) const;

    /** The JSON text of an upload: one object per entry, keys "product_type", "total_usec",
        "initial_tstamp", "last_call_tstamp" in that order. */
    juce::String buildUsageReportBody (const PostUsageReportRequest& request) const;

    static const char* const connectionErrorMessage;

    /** The automatic session (kept by the automatic sign-in, authorises usage uploads). */
    static Session sSessionAnon;

private:
    Config config;
    juce::String headers;
};

/** The header block followed by the authorization line, the origin line and, for JSON, the content type. */
juce::String buildExtraHeadersString (const juce::String& headers, const juce::URL& url, const juce::String& token,
                                      bool json);
