#include "api/HttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace
{
struct Transfer
{
    HttpTransport::Response response;
    const std::atomic<bool>* cancel = nullptr;
};

std::string trimmed (const std::string& s)
{
    const auto b = s.find_first_not_of (" \t\r\n");
    const auto e = s.find_last_not_of (" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr (b, e - b + 1);
}

size_t onHeader (char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const std::string line (data, size * count);
    if (line.rfind ("HTTP/", 0) == 0)
        transfer.response.headers.clear(); // a new status line (after an interim answer) starts afresh
    else if (const auto colon = line.find (':'); colon != std::string::npos)
    {
        auto name = trimmed (line.substr (0, colon));
        std::transform (name.begin(), name.end(), name.begin(),
                        [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
        transfer.response.headers[name] = trimmed (line.substr (colon + 1));
    }
    return size * count;
}

size_t onBody (char* data, size_t size, size_t count, void* user)
{
    static_cast<Transfer*> (user)->response.body.append (data, size * count);
    return size * count;
}

int onProgress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<Transfer*> (user)->cancel;
    return cancel != nullptr && cancel->load() ? 1 : 0;
}
} // namespace

HttpTransport::Response HttpTransport::post (const std::string& url, const std::vector<std::string>& headerLines,
                                             const std::string& body, int connectTimeoutMs,
                                             const std::atomic<bool>* cancel)
{
    static std::once_flag initialised;
    std::call_once (initialised, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });

    Transfer transfer;
    transfer.cancel = cancel;
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return transfer.response;

    curl_slist* headers = nullptr;
    for (const auto& line : headerLines)
        headers = curl_slist_append (headers, line.c_str());
    headers = curl_slist_append (headers, "Expect:");

    const long timeoutSeconds = std::max (1L, static_cast<long> ((connectTimeoutMs + 999) / 1000));
    curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (curl, CURLOPT_POST, 1L);
    curl_easy_setopt (curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt (curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t> (body.size()));
    curl_easy_setopt (curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (connectTimeoutMs));
    curl_easy_setopt (curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt (curl, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt (curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt (curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt (curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt (curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt (curl, CURLOPT_NOPROGRESS, 0L);

    if (curl_easy_perform (curl) == CURLE_OK)
    {
        long status = 0;
        curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);
        transfer.response.connected = true;
        transfer.response.status = static_cast<int> (status);
    }
    else
    {
        transfer.response = {};
    }
    curl_slist_free_all (headers);
    curl_easy_cleanup (curl);
    return transfer.response;
}
