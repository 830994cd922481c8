// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "http/ProxyEnvironment.h"

namespace
{

// Sets the proxy variables for one test and restores the environment after.
class ProxyVariables : public testing::Test
{
protected:
    static constexpr const char* kNames[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                             "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                             "no_proxy",    "NO_PROXY"};
    void SetUp() override
    {
        for (const char* name : kNames) {
            const char* value = getenv(name);
            fSaved.emplace_back(name, value != nullptr ? value : "", value != nullptr);
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value, set] : fSaved) {
            if (set)
                setenv(name.c_str(), value.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::tuple<std::string, std::string, bool>> fSaved;
};

std::string route_of(const char* scheme, const char* host)
{
    ProxyRoute route;
    if (!environment_proxy(scheme, host, &route))
        return "direct";
    return std::string(route.host) + ":" + std::to_string(route.port);
}

} // namespace

TEST(NoProxy, Table)
{
    struct Case {
        const char* list;
        const char* host;
        bool direct;
    } cases[] = {
        {"", "example.org", false},
        {"*", "anything.at.all", true},
        {"example.org", "example.org", true},
        {"example.org", "www.example.org", true},
        {".example.org", "www.example.org", true},
        {".example.org", "example.org", true},
        {"example.org", "badexample.org", false},
        {"EXAMPLE.org", "www.Example.ORG", true},
        {"example.org", "example.org.", true},
        {"a.test, b.test ,c.test", "b.test", true},
        {"a.test,,b.test", "c.test", false},
        {"localhost,127.0.0.1", "127.0.0.1", true},
        {"127.0.0.0/8", "127.1.2.3", true},
        {"10.0.0.0/8", "127.1.2.3", false},
        {"192.168.1.7/32", "192.168.1.7", true},
        {"10.0.0.0/99", "10.1.1.1", false},
        {"example.org:8080", "example.org", true},
        {"*.example.org", "www.example.org", false},
        {"org", "example.org", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(no_proxy_matches(c.list, c.host), c.direct) << c.list << " / " << c.host;
}

TEST(ProxyValue, Table)
{
    struct Case {
        const char* value;
        const char* host; // nullptr: unusable
        uint16 port;
    } cases[] = {
        {"proxy.lan:3128", "proxy.lan", 3128},
        {"http://proxy.lan:3128/", "proxy.lan", 3128},
        {"HTTP://proxy.lan:8080", "proxy.lan", 8080},
        {"http://user:secret@proxy.lan:3128", "proxy.lan", 3128},
        {"proxy.lan", "proxy.lan", kDefaultProxyPort},
        {"10.0.0.1:80", "10.0.0.1", 80},
        {"socks5://proxy.lan:1080", nullptr, 0},
        {"https://proxy.lan:443", nullptr, 0},
        {"http://:3128", nullptr, 0},
        {"proxy.lan:0", nullptr, 0},
        {"proxy.lan:65536", nullptr, 0},
        {"proxy.lan:-1", nullptr, 0},
        {"proxy.lan:12ab", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        ProxyRoute route;
        bool usable = parse_proxy_value(c.value, &route);
        EXPECT_EQ(usable, c.host != nullptr) << c.value;
        if (usable && c.host != nullptr) {
            EXPECT_STREQ(route.host, c.host) << c.value;
            EXPECT_EQ(route.port, c.port) << c.value;
        }
    }
}

TEST_F(ProxyVariables, EachSchemeHasItsVariableLowerCaseFirst)
{
    EXPECT_EQ(route_of("http", "example.org"), "direct");
    setenv("HTTPS_PROXY", "upper:1", 1);
    EXPECT_EQ(route_of("https", "example.org"), "upper:1");
    EXPECT_EQ(route_of("http", "example.org"), "direct") << "an https proxy is not an http one";
    setenv("https_proxy", "lower:2", 1);
    EXPECT_EQ(route_of("https", "example.org"), "lower:2");
    setenv("HTTP_PROXY", "plain:3", 1);
    EXPECT_EQ(route_of("http", "example.org"), "plain:3");
    setenv("all_proxy", "every:4", 1);
    unsetenv("https_proxy");
    unsetenv("HTTPS_PROXY");
    EXPECT_EQ(route_of("https", "example.org"), "every:4");
    setenv("no_proxy", "example.org", 1);
    EXPECT_EQ(route_of("https", "www.example.org"), "direct");
    EXPECT_EQ(route_of("https", "example.net"), "every:4");
    setenv("https_proxy", "socks5://s:1", 1);
    EXPECT_EQ(route_of("https", "example.net"), "direct") << "an unusable value counts as none";
}
