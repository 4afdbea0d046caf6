#pragma once

#include "api/CancelFlags.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

/**
    One blocking HTTP(S) POST over libcurl, bounded in every direction:

    - the address must pass ServiceAddress (checked on the very handle libcurl connects with); libcurl may
      speak only that address's scheme, follows no redirect, and never sends plain http through a proxy;
    - TLS peer and host verification stay on (TLS 1.2 at least);
    - the connection attempt is limited to connectTimeoutMs and the whole request to totalTimeoutMs;
    - an answer is abandoned once its body passes maxAnswerBytes or its headers pass maxHeaderBytes;
    - a set cancel flag abandons the request within about pollIntervalMs, whatever it is waiting for.

    "Expect: 100-continue" is not used. Response header names are kept in lower case (HTTP names are
    case-insensitive); the last value of a repeated header wins. Safe from any thread.
*/
class HttpTransport
{
public:
    static constexpr std::size_t maxAnswerBytes = 1024 * 1024;
    static constexpr std::size_t maxHeaderBytes = 64 * 1024;
    static constexpr int pollIntervalMs = 20;

    struct Limits
    {
        int connectTimeoutMs = 10000;
        int totalTimeoutMs = 30000;
    };

    /** Why no answer came. */
    enum class Failure
    {
        none,
        refusedAddress, // nothing was sent: the address breaks the rule
        network,        // no connection, host not found, TLS refused, connection lost
        timedOut,       // a time limit passed
        tooLarge,       // the answer passed a size bound
        cancelled       // a cancel flag was set
    };

    struct Response
    {
        bool connected = false; // false: no usable answer at all (see failure)
        int status = 0;
        std::map<std::string, std::string> headers;
        std::string body;
        Failure failure = Failure::none;
    };

    /** headerLines: "Name: value" each. */
    static Response post (const std::string& url, const std::vector<std::string>& headerLines,
                          const std::string& body, const Limits& limits, const CancelFlags& cancel = {});
};
