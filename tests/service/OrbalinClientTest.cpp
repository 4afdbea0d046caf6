/*
 * Exercises OrbalinClient over real HTTP against a loopback server, and its token handling without
 * any network. The fixture tests install a handler with a prepared answer, call the client, then
 * check both the result it reports and the request the server recorded. Uploads take their bearer
 * token from the static sSessionAnon, which outlives a single test, so the fixture calls
 * resetSessions() before and after each one. The session tests feed handmade tokens to Session and
 * check which parts are accepted and how expiry times are converted.
 */
#include "ServiceTestSupport.h"

#include "api/HttpTransport.h"
#include "api/OrbalinClient.h"

#if JUCE_MODULE_AVAILABLE_juce_audio_processors // the full JUCE: the plug-in host layer answers
 #include <juce_audio_processors/juce_audio_processors.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{
using Response = LoopbackHttpServer::Response;

// Compared for equality with what the client reports, so the text has to match character for
// character, line break included.
const char* const connectionMessage = "An error has occurred while trying to connect to the Orbalin Server.\n"
                                      "Please check you internet connection and try again.";

struct ClientFixture : ::testing::Test
{
    // Declared before the client because members are built in order and the client's configuration
    // needs the port the server has been given.
    LoopbackHttpServer server;
    OrbalinClient client { makeTestConfig (server.getBaseUrl(), makeScratchFolder()) };
    void SetUp() override { resetSessions(); }
    void TearDown() override { resetSessions(); }
};
} // namespace

TEST (OrbalinClientConfig, EndpointsAreTheBaseFollowedByTheirPaths)
{
#if JUCE_MODULE_AVAILABLE_juce_audio_processors
    // What the stand-alone shell sets before anything is built.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
#endif
    // No request is sent in this test, so the host does not have to exist.
    const auto config = makeTestConfig ("https://svc.example", juce::File ("/tmp/x"));
    const std::pair<juce::String, const char*> table[] = {
        { config.loginV2Url, "/v1/login_v2" },
        { config.usageReportsUrl, "/v1/usage_reports" },
    };
    for (const auto& [url, path] : table)
        EXPECT_EQ (url, juce::String ("https://svc.example") + path);
    EXPECT_EQ (config.connectionTimeoutMs, 10000);
    // Only the start is compared; the streamed value shows the whole string when the check fails.
    EXPECT_TRUE (config.systemInformation.startsWith ("Standalone||")) << config.systemInformation;
}

TEST (OrbalinClientHeaders, HeaderBlockAuthorizationOriginAndContentType)
{
    const auto config = makeTestConfig ("https://svc.example", juce::File ("/tmp/x"));
    const OrbalinClient client (config);
    // The literal lines pin the names, their order and the absence of a final line break. Only the
    // system information is taken from the configuration.
    EXPECT_EQ (client.getHeaders(), "QRV-Product-Name: QRV Velmora - Ardmoor\nQRV-Product-Version: 2.0.1\n"
                                    "QRV-Preset-API-Version: 2.0.1\nQRV-System-Information: "
                                        + config.systemInformation);
    // The origin is the scheme and host alone, with the path dropped.
    EXPECT_EQ (buildExtraHeadersString ("H", juce::URL ("https://a.example/v1/x"), "tok", false),
               "H\nauthorization: Bearer tok\norigin: https://a.example");
    // A port stays part of the origin. An empty token still gives the authorization line, ending
    // in a space after "Bearer", and the last argument adds the JSON content type.
    EXPECT_EQ (buildExtraHeadersString ("H", juce::URL ("http://127.0.0.1:8123/v1/x"), "", true),
               "H\nauthorization: Bearer \norigin: http://127.0.0.1:8123\nContent-Type: application/json");
}

TEST_F (ClientFixture, SignInAnswersGiveTheirMessagesAndTokens)
{
    struct Case
    {
        int status;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        bool ok;
        const char* message;
        const char* token;
        const char* username;
    };
    // An answer of nearly 1 MB of distinct member names: refused at once as JSON (it took seconds to read).
    std::string manyNames = "{\"username\":\"eve\"";
    // Stopping 16 bytes early leaves room for the last member, such as ,"n90000":0 with its 11
    // characters, and for the closing brace. The answer therefore stays below the transport's size
    // limit and is turned down as JSON, not for its length.
    for (int i = 0; manyNames.size() < HttpTransport::maxAnswerBytes - 16; ++i)
        manyNames += ",\"n" + std::to_string (i) + "\":0";
    manyNames += "}";
    // Success takes status 201 together with an authorization header, its name in any case but its
    // value starting with "Bearer " exactly as written. The body matters only for the username:
    // text that is not JSON, a name holding the invalid UTF-8 bytes C0 80, or too many members
    // leave it empty, and the sign-in still succeeds. Status 200 fails even with a usable token.
    const Case cases[] = {
        { 201, { { "Authorization", "Bearer abc.def.ghi" } }, "{\"username\":\"bob\"}", true, "", "abc.def.ghi", "bob" },
        { 201, { { "authorization", "Bearer t1" } }, "{}", true, "", "t1", "" },
        { 201, { { "AUTHORIZATION", "Bearer t2" } }, "not json", true, "", "t2", "" },
        { 201, { { "Authorization", "Bearer t5" } }, "{\"username\":\"admin\xC0\x80xyz\"}", true, "", "t5", "" },
        { 201, { { "Authorization", "Bearer t6" } }, manyNames, true, "", "t6", "" },
        { 201, { { "Authorization", "bearer t3" } }, "{}", false, "Couldn't parse authorization header.", "", "" },
        { 201, {}, "{\"username\":\"bob\"}", false, "Couldn't parse authorization header.", "", "" },
        { 200, { { "Authorization", "Bearer t4" } }, "{}", false, "Unexpected error occurred.", "", "" },
        { 401, {}, "{\"detail\":\"no\"}", false, "Login failed", "", "" },
        { 500, {}, "", false, "Unexpected error occurred.", "", "" },
    };
    for (const auto& c : cases)
    {
        // The body is cut to 64 characters because one case carries nearly a megabyte.
        SCOPED_TRACE (std::to_string (c.status) + " " + c.body.substr (0, 64));
        // Capturing the case by reference works because the request is answered within the same
        // iteration. The three values fill status, headers and body; the remaining Response fields
        // keep their defaults.
        server.setHandler ([&] (const LoopbackHttpServer::Request&) { return Response { c.status, c.headers, c.body }; });
        OrbalinClient::LoginV2Response response;
        const auto result = client.sendLoginV2Request ({ "account-token" }, response);
        EXPECT_EQ (result.wasOk(), c.ok);
        EXPECT_EQ (result.getErrorMessage(), c.message);
        EXPECT_EQ (response.statusCode, c.status);
        if (c.ok)
        {
            EXPECT_EQ (response.token, c.token);
            EXPECT_EQ (response.username, c.username);
        }
    }

    const auto requests = server.getRequests();
    // One request per case shows that the client neither retries a failed sign-in nor skips a
    // call. The assertion also protects front() from an empty list.
    ASSERT_EQ (requests.size(), std::size (cases));
    const auto& r = requests.front();
    EXPECT_EQ (r.method, "POST");
    EXPECT_EQ (r.path, "/v1/login_v2");
    // The token handed to the sign-in request travels as the bearer token; the one in the answer
    // is a different value that the client passes back.
    EXPECT_EQ (r.header ("authorization"), "Bearer account-token");
    EXPECT_EQ (r.header ("qrv-product-name"), "QRV Velmora - Ardmoor");
    EXPECT_EQ (r.header ("qrv-product-version"), "2.0.1");
    EXPECT_EQ (r.header ("qrv-preset-api-version"), "2.0.1");
    EXPECT_EQ (r.header ("origin"), server.getBaseUrl());
    // Unlike an upload, a sign-in does not declare JSON content.
    EXPECT_NE (r.header ("content-type"), "application/json");
}

TEST_F (ClientFixture, UploadAnswersGiveTheirMessagesAndSessionEffects)
{
    struct Case
    {
        int status;
        std::string body;
        bool ok;
        const char* message;
        bool sessionKept;
    };
    // Each status from 200 to 299 tried here succeeds whatever its body, even an empty one, and
    // 300 is the first to fail. For the 4xx cases the message is the "detail" member if the body
    // is an object with a non-empty one, else a general text. Status 500 ignores "detail". Only
    // 401 clears the session, whether or not its body can be read.
    const Case cases[] = {
        { 200, "{}", true, "", true },
        { 204, "", true, "", true },
        { 299, "[]", true, "", true },
        { 300, "{}", false, "Unexpected response from server", true },
        { 404, "{\"detail\":\"No such thing\"}", false, "No such thing", true },
        { 404, "<html>", false, "Unexpected response from server", true },
        { 422, "[1,2]", false, "Unexpected response from server", true },
        { 422, "{\"detail\":\"\"}", false, "Unexpected response from server", true },
        { 500, "{\"detail\":\"ignored\"}", false, "Unexpected server error. Please try again later.", true },
        { 401, "{\"detail\":\"Token expired\"}", false, "Token expired", false },
        { 401, "", false, "Unexpected response from server", false },
    };
    // It has to be a well-formed token, because Session::set() keeps no other, and the sessionKept
    // checks would then have nothing to lose.
    const auto token = makeTokenExpiringIn (3600);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.status) + " " + c.body);
        // Set anew for each case, since a 401 empties the session.
        OrbalinClient::sSessionAnon.set (token, "a@b.c", "bob");
        server.setHandler ([&] (const LoopbackHttpServer::Request&) { return Response { c.status, {}, c.body }; });
        OrbalinClient::PostUsageReportResponse response;
        const auto result = client.sendPostUsageReportRequest ({ { { 1000, 1, 2 } } }, response);
        EXPECT_EQ (result.wasOk(), c.ok);
        EXPECT_EQ (result.getErrorMessage(), c.message);
        EXPECT_EQ (response.statusCode, c.status);
        // The session fields are read directly here, so the lock is held until the end of the
        // iteration. It is taken only after the client call has returned.
        const juce::ScopedLock sl (OrbalinClient::sSessionAnon.lock);
        EXPECT_EQ (OrbalinClient::sSessionAnon.token.isNotEmpty(), c.sessionKept);
        EXPECT_EQ (OrbalinClient::sSessionAnon.email.isNotEmpty(), c.sessionKept);
    }
    const auto r = server.getRequests().front();
    EXPECT_EQ (r.method, "POST");
    EXPECT_EQ (r.path, "/v1/usage_reports");
    EXPECT_EQ (r.header ("authorization"), "Bearer " + token.toStdString());
    EXPECT_EQ (r.header ("content-type"), "application/json");
}

TEST_F (ClientFixture, UploadBodyIsAnArrayOfObjectsWithKeysInOrder)
{
    OrbalinClient::PostUsageReportRequest request;
    // 4000000000 is above the signed 32-bit limit of 2147483647, and the timestamps need more than
    // 32 bits. Reading them back unchanged below shows that nothing was narrowed or turned
    // negative on the way.
    request.entries = { { 4000000000u, 1700000000000LL, 1700000000500LL }, { 7, 8, 9 } };
    server.setHandler ([] (const LoopbackHttpServer::Request&) { return Response { 201, {}, "{}" }; });
    OrbalinClient::PostUsageReportResponse response;
    // An assertion, because the body read next exists only if the request reached the server.
    ASSERT_TRUE (client.sendPostUsageReportRequest (request, response).wasOk());

    const auto body = juce::String (server.getRequests().front().body);
    EXPECT_TRUE (body.containsChar ('\n')) << "multi-line form";
    const auto parsed = juce::JSON::parse (body);
    ASSERT_TRUE (parsed.isArray());
    ASSERT_EQ (parsed.size(), 2);
    const char* keys[] = { "product_type", "total_usec", "initial_tstamp", "last_call_tstamp" };
    for (int i = 0; i < 2; ++i)
    {
        const auto& props = parsed[i].getDynamicObject()->getProperties();
        // Asserted so that getName() below stays within range. The properties keep the order they
        // were read in, so comparing by index checks the order of the keys in the sent text.
        ASSERT_EQ (props.size(), 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (props.getName (k).toString(), keys[k]);
    }
    // The request entries hold three numbers each, so the product type is something the client
    // adds itself.
    EXPECT_EQ (parsed[0]["product_type"].toString(), "velmora_ardmoor");
    EXPECT_EQ (static_cast<juce::int64> (parsed[0]["total_usec"]), 4000000000LL);
    EXPECT_EQ (static_cast<juce::int64> (parsed[0]["initial_tstamp"]), 1700000000000LL);
    EXPECT_EQ (static_cast<juce::int64> (parsed[1]["last_call_tstamp"]), 9);
}

TEST (OrbalinClientConnection, NoServerGivesTheConnectionMessage)
{
    int closedPort = 0;
    {
        LoopbackHttpServer temporary; // take a port, then free it
        closedPort = temporary.getPort();
    }
    // The temporary server has joined its thread and closed its listener by now, so the connection
    // is refused and the test need not wait for a timeout.
    const OrbalinClient client (makeTestConfig ("http://127.0.0.1:" + std::to_string (closedPort), makeScratchFolder()));
    OrbalinClient::LoginV2Response login;
    EXPECT_EQ (client.sendLoginV2Request ({ "t" }, login).getErrorMessage(), connectionMessage);
    OrbalinClient::PostUsageReportResponse upload;
    // An empty list of entries is not turned down beforehand; the client still tries to connect.
    EXPECT_EQ (client.sendPostUsageReportRequest ({}, upload).getErrorMessage(), connectionMessage);
}

TEST (SessionToken, PayloadParsingAndSet)
{
    struct Case
    {
        juce::String token;
        bool kept;
        const char* subject;
        std::int64_t expiryMs;
    };
    const auto plus = makeToken ("{\"sub\":\"s>>?\",\"exp\":1700000000}"); // payload Base64 holds '-' or '_'
    // "exp" counts seconds and is stored in milliseconds, so 1700000000 becomes 1700000000000. The
    // largest 64-bit value is 9223372036854775807: 9223372036854775 seconds still fit as
    // 9223372036854775000, while one second more saturates, and the negative side mirrors this. A
    // token is kept only if it has three parts, a string "sub" and an integer "exp"; 1.5e9 is
    // refused although its value is whole.
    const Case cases[] = {
        { makeToken ("{\"sub\":\"user-1\",\"exp\":1700000000}"), true, "user-1", 1700000000000LL },
        { makeToken ("{\"sub\":\"u\",\"exp\":4102444800123}"), true, "u", 4102444800123000LL }, // 64-bit exp
        { plus, true, "s>>?", 1700000000000LL },
        // Expiries whose milliseconds leave the 64-bit range saturate at its ends.
        { makeToken ("{\"sub\":\"u\",\"exp\":9223372036854775807}"), true, "u", INT64_MAX },
        { makeToken ("{\"sub\":\"u\",\"exp\":9223372036854776}"), true, "u", INT64_MAX },
        { makeToken ("{\"sub\":\"u\",\"exp\":9223372036854775}"), true, "u", 9223372036854775000LL },
        { makeToken ("{\"sub\":\"u\",\"exp\":-9223372036854775}"), true, "u", -9223372036854775000LL },
        { makeToken ("{\"sub\":\"u\",\"exp\":-9223372036854776}"), true, "u", INT64_MIN },
        { makeToken ("{\"sub\":\"u\",\"exp\":-9223372036854775808}"), true, "u", INT64_MIN },
        { makeToken ("{\"sub\":\"u\",\"exp\":1.5e9}"), false, "", 0 },
        { makeToken ("{\"sub\":\"u\",\"exp\":1500000000.5}"), false, "", 0 },
        { makeToken ("{\"sub\":7,\"exp\":1700000000}"), false, "", 0 },
        { makeToken ("{\"exp\":1700000000}"), false, "", 0 },
        { makeToken ("{\"sub\":\"u\"}"), false, "", 0 },
        { makeToken ("not json"), false, "", 0 },
        { "abc.def", false, "", 0 },
        { "a.b.c.d", false, "", 0 },
        { "a.e30*.c", false, "", 0 },   // outside the alphabet
        { "a.e.c", false, "", 0 },      // a length no padding can mend
        { "", false, "", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.token);
        OrbalinClient::Session session;
        // Old values are put in first so that the checks can tell which fields set() leaves alone.
        session.email = "old@x";
        session.username = "old";
        session.set (c.token, "new@x", "new");
        EXPECT_EQ (session.token, c.kept ? c.token : juce::String());
        EXPECT_EQ (session.subject, c.subject);
        EXPECT_EQ (session.expiryMs, c.expiryMs);
        // A refused token leaves the previous email and username in place, while token and subject
        // end up empty and the expiry 0.
        EXPECT_EQ (session.email, c.kept ? "new@x" : "old@x");
        EXPECT_EQ (session.username, c.kept ? "new" : "old");
    }
}

TEST (SessionToken, UrlSafeAndStandardAlphabetsAndPaddingReadTheSame)
{
    // {"sub":"s>>?","exp":1} has '>' and '?' in places that encode as '+' '/' or '-' '_'.
    const std::string json = "{\"sub\":\"s>>?\",\"exp\":1}";
    auto urlSafe = base64Url (json);
    auto standard = urlSafe;
    for (auto& ch : standard)
        ch = ch == '-' ? '+' : (ch == '_' ? '/' : ch);
    // Makes sure the sample really tells the alphabets apart. The bytes ">>?" start at offset 9, a
    // multiple of three, so they encode on their own as "Pj4_" in one alphabet and "Pj4/" in the
    // other.
    ASSERT_NE (urlSafe, standard);
    auto padded = standard;
    // The 22 bytes of JSON take 30 characters without padding, so two '=' are added to reach 32.
    while (padded.size() % 4 != 0)
        padded += '=';
    for (const auto& payload : { urlSafe, standard, padded })
    {
        // The outer parts are single letters, which shows that the parser reads the middle part
        // without needing a real header or signature.
        const auto parsed = OrbalinClient::Session::parseJWTtoJSON (juce::String ("h." + payload + ".s"));
        ASSERT_TRUE (parsed.isObject()) << payload;
        EXPECT_EQ (parsed["sub"].toString(), "s>>?");
    }
}

TEST (SessionToken, ValidityIsStrictlyLessThanTheExpiry)
{
    const auto now = juce::Time::currentTimeMillis();
    // The clock is read again inside the call and can only equal or pass "now", so exactly three
    // minutes ahead is never enough.
    EXPECT_FALSE (OrbalinClient::Session::isTimestampValidForXMinutes (now + 3 * 60000, 3));
    EXPECT_FALSE (OrbalinClient::Session::isTimestampValidForXMinutes (now, 0));
    // The extra minute leaves time for the test itself to run.
    EXPECT_TRUE (OrbalinClient::Session::isTimestampValidForXMinutes (now + 3 * 60000 + 60000, 3));
    EXPECT_TRUE (OrbalinClient::Session::isJWTTimestampValidForXMinutes (makeTokenExpiringIn (6 * 60), 5));
    EXPECT_FALSE (OrbalinClient::Session::isJWTTimestampValidForXMinutes (makeTokenExpiringIn (4 * 60), 5));
    // Read as a number this expiry would lie far ahead, so the refusal comes from its being a real
    // and not an integer.
    EXPECT_FALSE (OrbalinClient::Session::isJWTTimestampValidForXMinutes (makeToken ("{\"exp\":9.9e12}"), 0));
    EXPECT_FALSE (OrbalinClient::Session::isJWTTimestampValidForXMinutes ("garbage", 0));
    // The unsigned maximum of 4294967295 minutes is about 2.6e14 milliseconds, far beyond 32 bits.
    // The saturated expiry must still be later than that.
    EXPECT_TRUE (OrbalinClient::Session::isJWTTimestampValidForXMinutes (makeToken ("{\"exp\":9223372036854775807}"),
                                                                         std::numeric_limits<unsigned int>::max()));
    // The lowest expiry has to count as long past and must not wrap round to a future time.
    EXPECT_FALSE (
        OrbalinClient::Session::isJWTTimestampValidForXMinutes (makeToken ("{\"exp\":-9223372036854775808}"), 0));
}
