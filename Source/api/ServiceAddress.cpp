/*
 * Decides whether the service layer may send to an address. Text goes through parse into a libcurl
 * handle, and the handle overload of isAllowed applies the rule, so text and already parsed
 * addresses are judged alike. isAllowedBase adds the limits for an address that gets paths
 * appended. Failure to parse travels as a null handle, which isAllowed refuses.
 */
#include "api/ServiceAddress.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace
{
using ParsedUrl = std::unique_ptr<CURLU, decltype (&curl_url_cleanup)>;

ParsedUrl parse (const std::string& url)
{
    ParsedUrl parsed (curl_url(), curl_url_cleanup);
    // No flags: a scheme must be given (none is guessed) and must be one libcurl knows.
    if (parsed != nullptr && curl_url_set (parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        parsed.reset();
    return parsed;
}

/** The part, or nothing when the address has none (or it cannot be read). */
bool getPart (CURLU* parsed, CURLUPart what, std::string& out)
{
    char* text = nullptr;
    if (curl_url_get (parsed, what, &text, 0) != CURLUE_OK || text == nullptr)
        return false;
    // curl_url_get allocates the text, so it is copied and then released with curl_free.
    out = text;
    curl_free (text);
    return true;
}

bool hasPart (CURLU* parsed, CURLUPart what)
{
    std::string ignored;
    return getPart (parsed, what, ignored);
}

std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(),
                    [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return text;
}
} // namespace

bool ServiceAddress::isLoopbackHost (const std::string& hostText)
{
    auto host = lowerCase (hostText);
    if (host == "localhost")
        return true;
    // "[::1]" has 5 characters, so 3 are kept from index 1: "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr (1, host.size() - 2);
    in6_addr v6 {};
    if (inet_pton (AF_INET6, host.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK (&v6);
    in_addr v4 {};
    return inet_pton (AF_INET, host.c_str(), &v4) == 1 && (ntohl (v4.s_addr) >> 24) == 127;
}

bool ServiceAddress::isAllowed (Curl_URL* parsed)
{
    if (parsed == nullptr)
        return false;
    if (hasPart (parsed, CURLUPART_USER) || hasPart (parsed, CURLUPART_PASSWORD)
        || hasPart (parsed, CURLUPART_OPTIONS))
        return false;
    std::string scheme, host;
    if (! getPart (parsed, CURLUPART_SCHEME, scheme) || ! getPart (parsed, CURLUPART_HOST, host) || host.empty())
        return false;
    scheme = lowerCase (scheme);
    if (scheme == "https")
        return true;
    // A zone names an interface, not this computer's loopback.
    return scheme == "http" && isLoopbackHost (host) && ! hasPart (parsed, CURLUPART_ZONEID);
}

bool ServiceAddress::isAllowed (const std::string& url)
{
    return isAllowed (parse (url).get());
}

bool ServiceAddress::isAllowedBase (const std::string& url)
{
    const auto parsed = parse (url);
    // isAllowed comes first because it refuses a null handle, so hasPart is not reached with one.
    // After a query such as "?a=1", an appended path would become part of the query.
    return isAllowed (parsed.get()) && ! hasPart (parsed.get(), CURLUPART_QUERY)
           && ! hasPart (parsed.get(), CURLUPART_FRAGMENT);
}
