#include "ServiceTestSupport.h"

#include "api/HttpTransport.h"
#include "api/ServiceAddress.h"
#include "api/ServiceConfigBuilder.h"
#include "api/SettingsAccountProvider.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <memory>

namespace
{
/** An IPv4 address of this computer that is not a loopback address (empty when it has none). */
std::string nonLoopbackAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs (&list) != 0)
        return {};
    std::string found;
    for (auto* entry = list; entry != nullptr && found.empty(); entry = entry->ifa_next)
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET)
        {
            const auto& v4 = reinterpret_cast<const sockaddr_in*> (entry->ifa_addr)->sin_addr;
            char text[INET_ADDRSTRLEN] {};
            if ((ntohl (v4.s_addr) >> 24) != 127 && ::inet_ntop (AF_INET, &v4, text, sizeof (text)) != nullptr)
                found = text;
        }
    ::freeifaddrs (list);
    return found;
}
} // namespace

TEST (ServiceAddress, HttpsAnywhereHttpOnlyOnLoopbackNeverUserInformation)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        { "https://api.example.com", true },
        { "HTTPS://api.example.com:8443/base", true },
        { "http://127.0.0.1:5000", true },
        { "http://127.200.3.4", true },
        { "http://localhost:1", true },
        { "http://LOCALHOST", true },
        { "http://[::1]:8080", true },
        { "http://api.example.com", false },
        { "http://192.0.2.7", false },
        { "http://128.0.0.1", false },
        { "http://127.0.0.1.example.com", false },
        { "http://localhost.example.com", false },
        { "http://[::ffff:7f00:1]", false },
        { "http://[fe80::1%25lo]", false },
        // user information, whatever it stands in front of
        { "http://localhost:1@127.0.0.2:18081/", false },
        { "http://localhost:1@192.0.2.7:18081/", false },
        { "https://user@api.example.com", false },
        { "https://:secret@api.example.com", false },
        { "http://127.0.0.1@127.0.0.1", false },
        // other schemes and text that is no address
        { "ftp://api.example.com", false },
        { "file:///etc/passwd", false },
        { "api.example.com", false },
        { "local", false },
        { "", false },
        { "https://", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ServiceAddress::isAllowed (c.url), c.allowed) << c.url;

    EXPECT_TRUE (ServiceAddress::isAllowedBase ("https://api.example.com/base"));
    EXPECT_FALSE (ServiceAddress::isAllowedBase ("https://api.example.com/?x=1"));
    EXPECT_FALSE (ServiceAddress::isAllowedBase ("https://api.example.com/#x"));
}

/** Under every setting that names an address (the override file, the production base URL setting and the
    renewal address), a refused address carries no request: neither a foreign host over plain http nor any
    address with user information, whatever host it names. */
TEST (ServiceAddress, NoSettingSendsARequestToARefusedAddress)
{
    LoopbackHttpServer usual;                   // the service the configuration falls back to
    LoopbackHttpServer otherLoopback ("127.0.0.2");
    const auto foreignAddress = nonLoopbackAddress();
    std::unique_ptr<LoopbackHttpServer> foreign;
    if (! foreignAddress.empty())
        foreign = std::make_unique<LoopbackHttpServer> (foreignAddress);
    else
        std::cout << "[ note ] no non-loopback address here: the foreign-host rows are left out" << std::endl;

    struct Target
    {
        std::string address;
        LoopbackHttpServer* server;
        bool allowed;
    };
    std::vector<Target> targets = {
        { "http://" + otherLoopback.getHostAndPort(), &otherLoopback, true }, // the harness reaches it
        { "http://localhost:1@" + otherLoopback.getHostAndPort(), &otherLoopback, false },
        { "http://user:pw@" + otherLoopback.getHostAndPort(), &otherLoopback, false },
    };
    if (foreign != nullptr)
    {
        targets.push_back ({ "http://" + foreign->getHostAndPort(), foreign.get(), false });
        targets.push_back ({ "http://localhost:1@" + foreign->getHostAndPort(), foreign.get(), false });
        targets.push_back ({ "http://127.0.0.1:1@" + foreign->getHostAndPort(), foreign.get(), false });
    }

    for (const auto& target : targets)
    {
        SCOPED_TRACE (target.address);
        // The override file, over a production setting naming the usual service.
        auto settings = std::make_shared<ServiceSettings> (std::make_shared<juce::PropertySet>());
        settings->set (ServiceSettings::productionBaseUrlKey, usual.getBaseUrl());
        const auto documents = makeScratchFolder();
        documents.getChildFile (ServiceConfigBuilder::overrideFileName).replaceWithText (target.address);
        auto config = ServiceConfigBuilder::build (*settings, documents, makeScratchFolder());
        EXPECT_EQ (config.loginV2Url.startsWith (target.address), target.allowed);
        OrbalinClient::LoginV2Response response;
        OrbalinClient (config).sendLoginV2Request ({ "account-token" }, response);

        // The production base URL setting: a refused one gives way to the built-in address.
        settings->set (ServiceSettings::productionBaseUrlKey, target.address);
        config = ServiceConfigBuilder::build (*settings, makeScratchFolder(), makeScratchFolder());
        EXPECT_EQ (config.loginV2Url.startsWith (target.address), target.allowed);
        if (! target.allowed)
            EXPECT_TRUE (config.loginV2Url.startsWith (ServiceSettings::defaultProductionBaseUrl));

        // The renewal address, and the transport itself, which every request goes through.
        settings->set (ServiceSettings::accountRenewalUrlKey, target.address + "/renew");
        settings->set (ServiceSettings::accountRenewalTokenKey, "renewal-secret");
        SettingsAccountProvider (settings).renewAccessToken();
        const auto direct = HttpTransport::post (target.address + "/v1/login_v2", { "authorization: Bearer x" }, {}, {});
        EXPECT_EQ (direct.failure == HttpTransport::Failure::refusedAddress, ! target.allowed);

        const auto received = target.server->getRequests();
        EXPECT_EQ (received.size(), target.allowed ? 3u : 0u);
        target.server->clearRequests();
    }
}
