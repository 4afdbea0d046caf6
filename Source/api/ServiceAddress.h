#pragma once

#include <string>

struct Curl_URL; // libcurl's parsed address (CURLU)

/**
    The one rule for every address the service layer sends anything to (the service's base address, its
    endpoints, the account renewal address). Addresses are read with libcurl's own URL parser, the parser of
    the transport that connects, so the host checked here is the host connected to.

    Allowed: an https address with a host, or an http address whose host is a loopback address (127.0.0.0/8,
    ::1 or "localhost"), in both cases without any user name, password or login options. Everything else
    (other schemes, plain http to any other host, user information, text libcurl cannot read) is refused.
*/
class ServiceAddress
{
public:
    /** The rule on an address text. */
    static bool isAllowed (const std::string& url);
    /** The rule on an address libcurl has parsed (the transport checks the very handle it connects with). */
    static bool isAllowed (Curl_URL* parsed);
    /** An allowed address that can take endpoint paths appended to it: no query and no fragment. */
    static bool isAllowedBase (const std::string& url);
    /** 127.0.0.0/8 in dotted decimal, ::1 (with or without brackets) or "localhost", any case. */
    static bool isLoopbackHost (const std::string& host);
};
