/*
 * Checks how HttpTransport ends requests that must not succeed, using servers run inside the test
 * process. The handler set on the loopback server decides how each answer misbehaves: endless,
 * overlong, trickled, silent or deeply nested. Tests then compare the reported failure with what
 * the server saw, since a correct failure code alone would not show that the client really
 * stopped.
 */
#include "ServiceTestSupport.h"
#include "SelfSignedTlsServer.h"

#include "api/HttpTransport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace
{
using Response = LoopbackHttpServer::Response;
using Failure = HttpTransport::Failure;
using namespace std::chrono_literals;

// ru_maxrss is in kilobytes on Linux and is a high-water mark that does not fall again. Compare
// two readings: the difference is how far the peak grew in between.
long peakResidentKilobytes()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/** Limits no test waits for: a request these end was ended by something else. */
constexpr HttpTransport::Limits patient { 120000, 120000 };
} // namespace

TEST (HttpTransport, NoCertificateIsAcceptedThatDoesNotVerify)
{
    SelfSignedTlsServer server;
    const auto answer = HttpTransport::post (server.getBaseUrl() + "/v1/login_v2", { "authorization: Bearer secret" },
                                             {}, {});
    EXPECT_FALSE (answer.connected);
    EXPECT_EQ (answer.failure, Failure::network);
    // The client must break off during the handshake itself, before a request with its
    // authorization header could be written.
    EXPECT_EQ (server.getHandshakes(), 0);
    EXPECT_EQ (server.getRequests(), 0) << "nothing, the token least of all, went over an unverified connection";

    // The same server with its certificate trusted answers: the refusal above was the verification's.
    CURL* curl = curl_easy_init();
    // curl takes a non-const pointer, hence the cast; with CURL_BLOB_COPY it works on its own copy
    // of the certificate.
    curl_blob trust { const_cast<char*> (server.getCertificatePem().data()), server.getCertificatePem().size(),
                      CURL_BLOB_COPY };
    curl_easy_setopt (curl, CURLOPT_URL, (server.getBaseUrl() + "/").c_str());
    curl_easy_setopt (curl, CURLOPT_CAINFO_BLOB, &trust);
    // The plus turns the lambda into a plain function pointer, which a variadic call needs.
    // Returning the full byte count tells curl that the data was accepted; a smaller number would
    // abort the transfer.
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, +[] (char*, size_t size, size_t count, void*) { return size * count; });
    EXPECT_EQ (curl_easy_perform (curl), CURLE_OK);
    curl_easy_cleanup (curl);
    EXPECT_EQ (server.getRequests(), 1);
}

TEST (HttpTransport, AnswersAreBoundedInSizeAndTime)
{
    LoopbackHttpServer server;
    const auto url = server.getBaseUrl() + "/v1/usage_reports";

    // 300 MB without a length: the body is abandoned past its bound, and the server sees the client go.
    server.setHandler ([] (const LoopbackHttpServer::Request&) {
        Response r;
        r.streamedBytes = 300ull * 1024 * 1024;
        return r;
    });
    const auto peakBefore = peakResidentKilobytes();
    auto answer = HttpTransport::post (url, {}, "[]", patient);
    EXPECT_FALSE (answer.connected);
    EXPECT_EQ (answer.failure, Failure::tooLarge);
    EXPECT_TRUE (answer.body.empty());
    std::this_thread::sleep_for (100ms);
    // The server's count may run ahead of what the client read, because socket buffers take in
    // data too. The bound of 32 MB leaves room for that and is still far below 300 MB.
    EXPECT_LT (server.getBytesSent(), 32ull * 1024 * 1024) << "the client stopped reading early";
    EXPECT_LT (peakResidentKilobytes() - peakBefore, 64 * 1024) << "peak memory grew by less than 64 MB";

    // A stated length past the bound is refused before the body comes.
    server.setHandler ([] (const LoopbackHttpServer::Request&) {
        // The header states 314572800 bytes, the same 300 MB as above, but the body is empty, so
        // the refusal has to come from the header.
        return Response { 200, { { "Content-Length", "314572800" } }, "", false, 0, 0 };
    });
    EXPECT_EQ (HttpTransport::post (url, {}, "[]", patient).failure, Failure::tooLarge);

    // A trickle (5 bytes a second, faster than any low-speed guard) ends at the overall limit.
    server.setHandler ([] (const LoopbackHttpServer::Request&) {
        // The body has 1002 bytes at one per 200 ms, so it would take about 200 seconds. The
        // overall limit of 1500 ms must cut it off, and the lower bound checked below leaves 100
        // ms for timer tolerance.
        Response r { 200, {}, std::string (1000, ' ') + "{}" };
        r.trickleIntervalMs = 200;
        return r;
    });
    const auto start = std::chrono::steady_clock::now();
    answer = HttpTransport::post (url, {}, "[]", { 10000, 1500 });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ (answer.failure, Failure::timedOut);
    EXPECT_GE (took, 1400ms);
    EXPECT_LT (took, 10s);
}

TEST (HttpTransport, ACancelFlagEndsARequestWhateverItWaitsFor)
{
    LoopbackHttpServer server;
    std::atomic<bool> quitting { false }, other { false };
    for (const bool trickle : { true, false })
    {
        SCOPED_TRACE (trickle ? "trickled answer" : "no answer at all");
        // The round before left the flag raised, which would cancel this request before it was
        // sent.
        quitting = false;
        server.clearRequests();
        server.setHandler ([trickle] (const LoopbackHttpServer::Request&) {
            Response r { 200, {}, "{}" };
            r.trickleIntervalMs = trickle ? 200 : 0;
            r.hang = ! trickle;
            return r;
        });
        // Waits until the server has the request and then 300 ms more, so the flag goes up while
        // the client is waiting for the answer and not while it connects.
        std::thread stopper ([&] {
            while (server.getRequests().empty())
                std::this_thread::sleep_for (5ms);
            std::this_thread::sleep_for (300ms);
            quitting = true;
        });
        // Two flags are combined and just the second is ever raised, so the transport has to watch
        // both. The patient limits rule out a timeout as the cause.
        const auto answer = HttpTransport::post (server.getBaseUrl() + "/v1/login_v2", {}, {}, patient,
                                                 CancelFlags (&other).with (&quitting));
        stopper.join();
        EXPECT_FALSE (answer.connected);
        EXPECT_EQ (answer.failure, Failure::cancelled);
    }

    quitting = true; // raised before the request: nothing is sent
    server.clearRequests();
    EXPECT_EQ (HttpTransport::post (server.getBaseUrl(), {}, {}, patient, &quitting).failure, Failure::cancelled);
    EXPECT_TRUE (server.getRequests().empty());
}

TEST (HttpTransport, DeeplyNestedAnswersAreRefusedWithoutHarm)
{
    LoopbackHttpServer server;
    // 60000 opening brackets and no closing one: a parser that recursed once per level could run
    // out of stack.
    const std::string nested (60000, '[');
    server.setHandler ([&] (const LoopbackHttpServer::Request& r) {
        if (r.path == "/v1/login_v2")
            return Response { 201, { { "Authorization", "Bearer session" } }, nested };
        return Response { 422, {}, nested };
    });
    OrbalinClient client (makeTestConfig (server.getBaseUrl(), makeScratchFolder()));
    OrbalinClient::LoginV2Response login;
    // The login counts as successful from its status and header although the body cannot be
    // parsed; the user name simply stays empty.
    EXPECT_TRUE (client.sendLoginV2Request ({ "t" }, login).wasOk());
    EXPECT_EQ (login.username, "");
    OrbalinClient::PostUsageReportResponse upload;
    EXPECT_EQ (client.sendPostUsageReportRequest ({}, upload).getErrorMessage(), "Unexpected response from server");
    // The nested text is placed as the middle part of a token, between the dots, so it is decoded
    // from base64 before the parser meets it.
    EXPECT_FALSE (OrbalinClient::Session::parseJWTtoJSON ("h." + juce::String (base64Url (nested)) + ".s").isObject());
    resetSessions();
}
