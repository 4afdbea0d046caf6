/*
 * Sends one POST and waits for its answer, driving a single libcurl easy handle through the multi
 * interface so that the wait can be broken off. post() parses and checks the address, sets the
 * options, then alternates between performing and polling until the transfer ends or a cancel flag
 * is raised. Meanwhile onHeader and onBody fill a Transfer on the caller's stack and stop the
 * transfer when the answer outgrows its bounds. A completed transfer returns that response with
 * its status; a failed or cancelled one discards the partial data and returns the reason.
 */
#include "api/HttpTransport.h"

#include "api/ServiceAddress.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <mutex>

namespace
{
// Collected by the callbacks during one transfer. tooLarge is kept separately because libcurl
// reports a callback's refusal as a mere write error, which failureFor() would class as network.
struct Transfer
{
    HttpTransport::Response response;
    std::size_t headerBytes = 0;
    bool tooLarge = false;
};

std::string trimmed (const std::string& s)
{
    const auto b = s.find_first_not_of (" \t\r\n");
    const auto e = s.find_last_not_of (" \t\r\n");
    // Text of nothing but blanks leaves b at npos, which substr would answer with an exception, so
    // it is caught first.
    return b == std::string::npos ? std::string() : s.substr (b, e - b + 1);
}

// libcurl passes one complete header line per call, without a terminating null, hence the explicit
// length. Lines of interim answers count towards the limit too, as headerBytes is not reset with
// the headers.
size_t onHeader (char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const auto bytes = size * count;
    transfer.headerBytes += bytes;
    if (transfer.headerBytes > HttpTransport::maxHeaderBytes)
    {
        transfer.tooLarge = true;
        return 0; // anything but the count given ends the transfer
    }
    const std::string line (data, bytes);
    if (line.rfind ("HTTP/", 0) == 0)
        transfer.response.headers.clear(); // a new status line (after an interim answer) starts afresh
    else if (const auto colon = line.find (':'); colon != std::string::npos)
    {
        auto name = trimmed (line.substr (0, colon));
        std::transform (name.begin(), name.end(), name.begin(),
                        [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
        transfer.response.headers[name] = trimmed (line.substr (colon + 1));
    }
    return bytes;
}

size_t onBody (char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const auto bytes = size * count;
    // Checked before appending, so the stored body stays within the bound: with 1048000 bytes
    // held, a piece of 576 just fits and one of 577 ends the transfer.
    if (transfer.response.body.size() + bytes > HttpTransport::maxAnswerBytes)
    {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.response.body.append (data, bytes);
    return bytes;
}

using Easy = std::unique_ptr<CURL, decltype (&curl_easy_cleanup)>;
using Multi = std::unique_ptr<CURLM, decltype (&curl_multi_cleanup)>;
using Address = std::unique_ptr<CURLU, decltype (&curl_url_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype (&curl_slist_free_all)>;

HttpTransport::Failure failureFor (CURLcode code)
{
    switch (code)
    {
        case CURLE_OK: return HttpTransport::Failure::none;
        case CURLE_OPERATION_TIMEDOUT: return HttpTransport::Failure::timedOut;
        case CURLE_FILESIZE_EXCEEDED: return HttpTransport::Failure::tooLarge;
        case CURLE_UNSUPPORTED_PROTOCOL: return HttpTransport::Failure::refusedAddress;
        default: return HttpTransport::Failure::network;
    }
}
} // namespace

HttpTransport::Response HttpTransport::post (const std::string& url, const std::vector<std::string>& headerLines,
                                             const std::string& body, const Limits& limits,
                                             const CancelFlags& cancel)
{
    static std::once_flag initialised;
    // The global set-up has to precede other libcurl use; call_once makes simultaneous first
    // requests wait for a single run of it.
    std::call_once (initialised, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });

    Transfer transfer;
    Address address (curl_url(), curl_url_cleanup);
    if (address == nullptr || curl_url_set (address.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK
        || ! ServiceAddress::isAllowed (address.get()))
    {
        std::cout << "Not sending a service request: only https addresses (or http on this computer) without "
                     "user information are used"
                  << std::endl;
        transfer.response.failure = Failure::refusedAddress;
        return transfer.response;
    }
    // libcurl allocates this text, so it is copied and handed back through curl_free, which
    // accepts null.
    char* schemeText = nullptr;
    curl_url_get (address.get(), CURLUPART_SCHEME, &schemeText, 0);
    const std::string scheme = schemeText != nullptr ? schemeText : "https";
    curl_free (schemeText);

    // Declared after address and therefore destroyed before it, so the easy handle does not
    // outlive the address handle it is given.
    Easy easy (curl_easy_init(), curl_easy_cleanup);
    Multi multi (curl_multi_init(), curl_multi_cleanup);
    if (easy == nullptr || multi == nullptr)
    {
        transfer.response.failure = Failure::network;
        return transfer.response;
    }
    HeaderList headers (nullptr, curl_slist_free_all);
    for (const auto& line : headerLines)
        headers.reset (curl_slist_append (headers.release(), line.c_str()));
    // A name with nothing after the colon makes libcurl leave that header out, so larger bodies go
    // out without waiting for an interim answer.
    headers.reset (curl_slist_append (headers.release(), "Expect:"));

    auto* curl = easy.get();
    // Zero would mean no time limit to libcurl, so the total is at least 1 ms.
    const auto totalMs = std::max (1, limits.totalTimeoutMs);
    curl_easy_setopt (curl, CURLOPT_CURLU, address.get()); // the handle the rule was checked on
    curl_easy_setopt (curl, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt (curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, 0L);
    if (scheme == "http")
        curl_easy_setopt (curl, CURLOPT_NOPROXY, "*"); // plain text stays on this computer
    curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (curl, CURLOPT_QUICK_EXIT, 1L); // a cancelled look-up is left behind, not waited for
    curl_easy_setopt (curl, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes; body must stay unchanged until the loop ends. The
    // explicit size lets it contain null bytes or be empty.
    curl_easy_setopt (curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt (curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t> (body.size()));
    curl_easy_setopt (curl, CURLOPT_HTTPHEADER, headers.get());
    // Capped at the total: limits of 10000 and 5000 give 5000 for the connection.
    curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (std::min (limits.connectTimeoutMs, totalMs)));
    curl_easy_setopt (curl, CURLOPT_TIMEOUT_MS, static_cast<long> (totalMs));
    // Refuses early when the server announces a larger length; onBody covers answers that announce
    // none.
    curl_easy_setopt (curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t> (maxAnswerBytes));
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt (curl, CURLOPT_SSLVERSION, static_cast<long> (CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt (curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt (curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &transfer);

    // Driven in short slices, so a cancel flag is seen within one slice whatever libcurl waits for.
    curl_multi_add_handle (multi.get(), curl);
    auto outcome = CURLE_OK;
    bool cancelled = false;
    for (;;)
    {
        // Tested before each slice, so a flag already raised on entry ends the request before
        // anything is sent.
        if ((cancelled = cancel.isRaised()))
            break;
        int running = 0;
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
        {
            outcome = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
        {
            int queued = 0;
            // Stands unless a DONE message supplies the real result, so a transfer without one is
            // not taken for a success.
            outcome = CURLE_RECV_ERROR;
            while (const auto* message = curl_multi_info_read (multi.get(), &queued))
                if (message->msg == CURLMSG_DONE)
                    outcome = message->data.result;
            break;
        }
        // Returns early on socket activity, so the interval bounds how long a raised flag goes
        // unseen without slowing the transfer.
        curl_multi_poll (multi.get(), nullptr, 0, pollIntervalMs, nullptr);
    }
    curl_multi_remove_handle (multi.get(), curl);

    if (outcome == CURLE_OK && ! cancelled && ! transfer.tooLarge)
    {
        long status = 0;
        curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);
        // Says that an answer arrived, whatever its status: a 500 also comes back connected, with
        // failure none.
        transfer.response.connected = true;
        transfer.response.status = static_cast<int> (status);
        return transfer.response;
    }
    Response failed;
    // Cancelling outranks size, and size outranks libcurl's own code.
    failed.failure = cancelled ? Failure::cancelled : transfer.tooLarge ? Failure::tooLarge : failureFor (outcome);
    return failed;
}
