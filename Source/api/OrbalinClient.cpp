/*
 * Builds the login and usage-report requests, sends them through HttpTransport and turns the
 * answers into juce::Result values with a failure text. Both paths join the headers fixed at
 * construction with a bearer token: login takes it from the request and reads the new one from a
 * response header, while the common handler copies it from a Session. A Session keeps a token
 * together with the claims read from its payload, behind its own lock, and is emptied when that
 * handler sees a 401. Usage reports use the static anonymous session, which clients in the process
 * share.
 */
#include "api/OrbalinClient.h"

#include "api/HttpTransport.h"
#include "api/ServiceJson.h"

#include <corvane_core/crypto/Base64Encoder.h>

#include <exception>
#include <limits>

OrbalinClient::Session OrbalinClient::sSessionAnon;

const char* const OrbalinClient::connectionErrorMessage =
    "An error has occurred while trying to connect to the Orbalin Server.\n"
    "Please check you internet connection and try again.";

//==============================================================================
OrbalinClient::Config::Config (const juce::String& productId_, const juce::String& baseUrl,
                               const juce::String& productName_, const juce::String& productVersion_,
                               const juce::String& presetApiVersion_, const juce::File& sessionFile_,
                               const juce::File& databaseFile_, const juce::File& imageCacheFolder_)
    : productId (productId_)
    , loginV2Url (baseUrl + "/v1/login_v2")
    , usageReportsUrl (baseUrl + "/v1/usage_reports")
    , productName (productName_)
    , productVersion (productVersion_)
    , presetApiVersion (presetApiVersion_)
    , systemInformation (describeSystem())
    , sessionFile (sessionFile_)
    , databaseFile (databaseFile_)
    , imageCacheFolder (imageCacheFolder_)
{
}

//==============================================================================
void OrbalinClient::Session::set (const juce::String& newToken, const juce::String& newEmail,
                                  const juce::String& newUsername)
{
    // Token, subject and expiry are cleared before parsing, so an unreadable token leaves the
    // session without one instead of keeping its predecessor. The e-mail and user name are
    // replaced only on success.
    const juce::ScopedLock sl (lock);
    token = {};
    subject = {};
    expiryMs = 0;

    const auto payload = parseJWTtoJSON (newToken);
    if (! payload.isObject())
        return;
    const auto sub = payload.getProperty ("sub", {});
    const auto exp = payload.getProperty ("exp", {});
    // Both claims are required: sub as a string and exp as a whole number. A quoted or fractional
    // exp leaves the session cleared.
    if (! sub.isString() || ! (exp.isInt() || exp.isInt64()))
        return;

    token = newToken;
    subject = sub.toString();
    email = newEmail;
    username = newUsername;
    expiryMs = expiryMillisFromSeconds (static_cast<juce::int64> (exp));
}

// Forgets the user's details along with the token. JUCE's CriticalSection is re-entrant, so a
// caller that already holds the lock can call this.
void OrbalinClient::Session::invalidate()
{
    const juce::ScopedLock sl (lock);
    token = {};
    subject = {};
    email = {};
    username = {};
    productVersion = {};
    expiryMs = 0;
}

// Decodes the middle one of the token's three dot-separated parts. An empty token, another number
// of parts, bad Base64 and bad JSON each give a void var. Valid JSON need not be an object, so
// callers test isObject() before reading claims.
juce::var OrbalinClient::Session::parseJWTtoJSON (const juce::String& token)
{
    if (token.isEmpty())
        return {};
    juce::StringArray parts;
    parts.addTokens (token, ".", "");
    if (parts.size() != 3)
        return {};

    auto payload = parts[1].toStdString();
    // Tokens leave out the Base64 padding, while the decoder throws on a bad length, so it is put
    // back: 10 characters gain two signs, 11 gain one, and 12 stay as they are.
    while (payload.size() % 4 != 0)
        payload += '=';

    std::string bytes;
    try
    {
        bytes = Corvane::Base64Encoder::decode (payload); // both alphabets; throws on bad length or characters
    }
    catch (const std::exception&)
    {
        return {};
    }
    juce::var payloadJson;
    if (ServiceJson::parse (bytes, payloadJson).failed())
        return {};
    return payloadJson;
}

// Converts with saturation, since signed overflow is undefined. 1700000000 becomes 1700000000000.
// The limit is 9223372036854775 seconds, which still fits once multiplied; one second more returns
// the maximum, an expiry that is never reached in practice, and far negative values return the
// minimum, long expired.
std::int64_t OrbalinClient::Session::expiryMillisFromSeconds (std::int64_t seconds) noexcept
{
    constexpr auto limit = std::numeric_limits<std::int64_t>::max() / 1000;
    if (seconds > limit)
        return std::numeric_limits<std::int64_t>::max();
    if (seconds < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return seconds * 1000;
}

// The expiry must lie strictly beyond now plus the margin. For 5 minutes the margin is 300000 ms:
// an expiry 300001 ms ahead passes, one exactly 300000 ms ahead does not. The 0 of a cleared
// session fails. The cast precedes the multiplication, so a large number of minutes does not wrap
// at 32 bits.
bool OrbalinClient::Session::isTimestampValidForXMinutes (long long expiryMs, unsigned int minutes)
{
    return juce::Time::currentTimeMillis() + static_cast<long long> (minutes) * 60000 < expiryMs;
}

// Judges a token without storing it in a session. The exp rules are those of set(), but sub is not
// asked for; an unreadable token counts as not valid.
bool OrbalinClient::Session::isJWTTimestampValidForXMinutes (const juce::String& token, unsigned int minutes)
{
    const auto payload = parseJWTtoJSON (token);
    if (! payload.isObject())
        return false;
    const auto exp = payload.getProperty ("exp", {});
    if (! (exp.isInt() || exp.isInt64()))
        return false;
    return isTimestampValidForXMinutes (expiryMillisFromSeconds (static_cast<juce::int64> (exp)), minutes);
}

//==============================================================================
juce::String buildExtraHeadersString (const juce::String& headers, const juce::URL& url, const juce::String& token,
                                      bool json)
{
    // Builds a block with one header per line, which headerLines() splits again. An empty token
    // still yields an authorization line, with nothing after the scheme word.
    auto result = headers + "\nauthorization: Bearer " + token;
    result << "\norigin: " << url.getScheme() << "://" << url.getDomain();
    // Zero means that the address states no port. A stated 8443 makes the origin end in ":8443".
    if (url.getPort() != 0)
        result << ":" << url.getPort();
    if (json)
        result << "\nContent-Type: application/json";
    return result;
}

// The headers are put together from the member config, not the parameter, so config must stay
// declared before headers: members are initialised in order of declaration.
OrbalinClient::OrbalinClient (const Config& config_)
    : config (config_)
    , headers ("QRV-Product-Name: " + config.productName + "\nQRV-Product-Version: " + config.productVersion
               + "\nQRV-Preset-API-Version: " + config.presetApiVersion
               + "\nQRV-System-Information: " + config.systemInformation)
{
}

namespace
{
HttpTransport::Limits limitsOf (const OrbalinClient::Config& config)
{
    // The order counts: connection limit first, then the total. Swapped, the two integers would
    // still compile.
    return { config.connectionTimeoutMs, config.requestTimeoutMs };
}

std::vector<std::string> headerLines (const juce::String& block)
{
    std::vector<std::string> lines;
    for (const auto& line : juce::StringArray::fromLines (block))
        if (line.isNotEmpty())
            lines.push_back (line.toStdString());
    return lines;
}
} // namespace

// Exchanges the request's token for a new one. 201 is the sole success, and the user name is
// optional there: an unreadable body still gives a successful login. Once an answer arrives
// statusCode is set, even if the result is a failure; without a connection the response stays as
// it was.
juce::Result OrbalinClient::sendLoginV2Request (const LoginV2Request& request, LoginV2Response& response,
                                                const CancelFlags& cancel) const
{
    const juce::URL url (config.loginV2Url);
    // Parameters in the body: a POST, here with an empty body.
    const auto answer = HttpTransport::post (url.toString (false).toStdString(),
                                             headerLines (buildExtraHeadersString (headers, url, request.token, false)),
                                             {}, limitsOf (config), cancel);
    if (! answer.connected)
        return juce::Result::fail (connectionErrorMessage);
    response.statusCode = answer.status;
    juce::var json;
    ServiceJson::parse (answer.body, json, cancel); // not JSON (or quitting): void, so no user name

    if (response.statusCode == 201)
    {
        // Looked up in lower case, the form in which HttpTransport stores header names.
        const auto found = answer.headers.find ("authorization");
        const auto authorization = found != answer.headers.end() ? juce::String (found->second) : juce::String();
        if (! authorization.startsWith ("Bearer "))
            return juce::Result::fail ("Couldn't parse authorization header.");
        // Skips the 7 characters of "Bearer ", its space included.
        response.token = authorization.substring (7);
        if (json.isObject())
            response.username = json.getProperty ("username", {}).toString();
        return juce::Result::ok();
    }
    if (response.statusCode == 401)
        return juce::Result::fail ("Login failed");
    return juce::Result::fail ("Unexpected error occurred.");
}

// The common path for requests that carry a session's token. A 2xx status succeeds even when the
// body is not JSON, because the parse result serves only to choose an error text. A caller that
// passes json may therefore get a void value along with success.
juce::Result OrbalinClient::commonOrbalinRequestHandler (const juce::URL& url,
                                                         const juce::URL::InputStreamOptions& options,
                                                         juce::var* json, Session& session,
                                                         const CancelFlags& cancel) const
{
    int localStatus = 0;
    // Falls back to a local, as the answer does further down, so the code below need not test for
    // null.
    int* status = options.getStatusCode() != nullptr ? options.getStatusCode() : &localStatus;

    juce::String token;
    {
        // The lock covers just the copy. Holding it during the request would block other users of
        // the session for as long as the service takes.
        const juce::ScopedLock sl (session.lock);
        token = session.token;
    }
    // With inPostData the URL's parameters travel in the body: "?a=1&b=2" is sent as "a=1&b=2" and
    // the address goes out without them. Otherwise the parameters stay in the address and the
    // URL's POST data is sent, labelled as JSON.
    const bool isJson = options.getParameterHandling() != juce::URL::ParameterHandling::inPostData;
    const auto lines = headerLines (buildExtraHeadersString (headers, url, token, isJson));
    const auto body = isJson ? url.getPostData().toStdString() : url.getQueryString().fromFirstOccurrenceOf ("?", false, false).toStdString();
    const auto target = (isJson ? url.toString (true) : url.toString (false)).toStdString();

    const auto response = HttpTransport::post (target, lines, body, limitsOf (config), cancel);
    if (! response.connected)
        return juce::Result::fail (connectionErrorMessage);
    *status = response.status;

    juce::var local;
    juce::var& answer = json != nullptr ? *json : local;
    const auto parsed = ServiceJson::parse (response.body, answer, cancel);

    if (*status >= 200 && *status <= 299)
        return juce::Result::ok();
    if (*status == 500)
        return juce::Result::fail ("Unexpected server error. Please try again later.");
    // There is no return here: after emptying the session, a 401 goes on to the checks below, so
    // the caller still gets the service's own text.
    if (*status == 401)
        session.invalidate();
    if (parsed.failed() || ! answer.isObject())
        return juce::Result::fail ("Unexpected response from server");
    // A missing detail reads as empty and gets the general message; a detail of "Quota reached" is
    // passed on as it is.
    const auto detail = answer.getProperty ("detail", {}).toString();
    return juce::Result::fail (detail.isEmpty() ? juce::String ("Unexpected response from server") : detail);
}

// Makes a JSON array with one object per entry, each marked with this client's product id. No
// entries give an empty array.
juce::String OrbalinClient::buildUsageReportBody (const PostUsageReportRequest& request) const
{
    juce::Array<juce::var> entries;
    for (const auto& entry : request.entries)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("product_type", config.productId);
        // The casts select the 64-bit integer form of juce::var, so large times are not narrowed.
        object->setProperty ("total_usec", static_cast<juce::int64> (entry.totalUsec));
        object->setProperty ("initial_tstamp", static_cast<juce::int64> (entry.initialTstamp));
        object->setProperty ("last_call_tstamp", static_cast<juce::int64> (entry.lastCallTstamp));
        // The var holds a counted reference to the object, so nothing here deletes it.
        entries.add (juce::var (object));
    }
    return juce::JSON::toString (juce::var (entries), false, 15);
}

juce::Result OrbalinClient::sendPostUsageReportRequest (const PostUsageReportRequest& request,
                                                        PostUsageReportResponse& response,
                                                        const CancelFlags& cancel) const
{
    const auto url = juce::URL (config.usageReportsUrl).withPOSTData (buildUsageReportBody (request));
    // inAddress makes the common handler send the POST data as JSON. The status pointer leads into
    // response, so the handler fills statusCode itself; without an answer it keeps its earlier
    // value.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withStatusCode (&response.statusCode);
    return commonOrbalinRequestHandler (url, options, nullptr, sSessionAnon, cancel);
}
