#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

/**
    One blocking HTTP(S) POST over libcurl: TLS peer and host verification stay on, "Expect: 100-continue" is
    not used, the connection attempt is limited to connectTimeoutMs and a transfer that moves nothing for as
    long is abandoned. Response header names are kept in lower case (HTTP names are case-insensitive); the
    last value of a repeated header wins. Safe from any thread.
*/
class HttpTransport
{
public:
    struct Response
    {
        bool connected = false; // false: no answer at all (no connection, host not found, time-out, cancelled)
        int status = 0;
        std::map<std::string, std::string> headers;
        std::string body;
    };

    /** headerLines: "Name: value" each. cancel, when given and set, abandons the transfer at once. */
    static Response post (const std::string& url, const std::vector<std::string>& headerLines,
                          const std::string& body, int connectTimeoutMs, const std::atomic<bool>* cancel = nullptr);
};
