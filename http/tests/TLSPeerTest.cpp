// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP_Io over TLS against nginx with certificates of a throw-away CA that
// the tests trust through SSL_CERT_FILE, as a user's system trusts its own;
// tinyproxy for the CONNECT tunnel; scripted peers for silence and refusals.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>

#include "http/HTTP_Io.h"
#include "http/TLS_IO.h"
#include "http/tests/BlockedFetch.h"
#include "http/tests/LoopbackServer.h"
#include "http/tests/Peers.h"

namespace
{

const char kReport[] = "2026/12/25 17:53\nKSEA 251753Z 17012G20KT 10SM -RA BKN020 08/04 A2992\n";

std::string read_body(HTTP_Io& stream, ssize_t* last = nullptr)
{
    std::string all;
    char buffer[16384];
    for (;;) {
        ssize_t n = stream.Read(buffer, sizeof(buffer));
        if (last != nullptr)
            *last = n;
        if (n <= 0)
            return all;
        all.append(buffer, size_t(n));
    }
}

// A peer that takes the connection and the request, and answers nothing.
std::unique_ptr<LoopbackServer> silent_server()
{
    return std::make_unique<LoopbackServer>(
        [](LoopbackServer& s, int fd, int) { s.WaitForClose(fd, 20000); });
}

class TLSPeerTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sCA = new peers::ThrowawayCA;
        sOtherCA = new peers::ThrowawayCA("Other Test CA");
        setenv("SSL_CERT_FILE", sCA->CertFile().c_str(), 1);
        sSilent = silent_server().release();
        sGoodFiles = sCA->Issue("localhost", "DNS:localhost,IP:127.0.0.1");
        sPlain = nullptr;
        sGood = new peers::Nginx(&sGoodFiles,
                                 "    location /chunked/ { ssi on; ssi_types *; }\n"
                                 "    location /stall/ { proxy_pass http://127.0.0.1:" +
                                     std::to_string(sSilent->Port()) +
                                     "; proxy_read_timeout 60s; }\n"
                                     "    location /down/ { return 302 http://127.0.0.1:1/x; }\n");
        sPlain = new peers::Nginx(nullptr, "    location /up/ { return 301 https://localhost:" +
                                               std::to_string(sGood->Port()) + "/report.txt; }\n");
    }
    static void TearDownTestSuite()
    {
        delete sPlain;
        delete sGood;
        delete sSilent;
        delete sOtherCA;
        delete sCA;
        unsetenv("SSL_CERT_FILE");
    }
    void SetUp() override
    {
        ASSERT_TRUE(sCA->Error().empty()) << sCA->Error();
        ASSERT_TRUE(sGood->Error().empty()) << sGood->Error();
        ASSERT_TRUE(sPlain->Error().empty()) << sPlain->Error();
        ASSERT_TRUE(sGood->Put("/report.txt", kReport));
    }

    static peers::ThrowawayCA* sCA;
    static peers::ThrowawayCA* sOtherCA;
    static LoopbackServer* sSilent;
    static peers::Nginx* sGood;
    static peers::Nginx* sPlain;
    static peers::TLSFiles sGoodFiles;
};

peers::ThrowawayCA* TLSPeerTest::sCA = nullptr;
peers::ThrowawayCA* TLSPeerTest::sOtherCA = nullptr;
LoopbackServer* TLSPeerTest::sSilent = nullptr;
peers::Nginx* TLSPeerTest::sGood = nullptr;
peers::Nginx* TLSPeerTest::sPlain = nullptr;
peers::TLSFiles TLSPeerTest::sGoodFiles;

// The python3 peer of tls_ending_server.py, which ends each reply with or
// without close_notify, inside or after its body, as the path asks.
class EndingServer : public peers::Peer
{
public:
    explicit EndingServer(const peers::TLSFiles& tls)
    {
        Launch("python3", [&tls](const std::string& binary, uint16 port) {
            return std::vector<std::string>{binary,   NIMBOLO_TLS_ENDING_SERVER,
                                            "--port", std::to_string(port),
                                            "--cert", tls.cert,
                                            "--key",  tls.key};
        });
    }
    std::string Url(const std::string& path) const
    {
        return "https://localhost:" + std::to_string(Port()) + path;
    }
};

// The body every reply of EndingServer carries (or begins, when cut).
std::string ending_server_body()
{
    const std::string line = "KSEA 251753Z 17012G20KT 10SM -RA BKN020 08/04 A2992\n";
    std::string body;
    while (body.size() < 50000)
        body += line;
    return body.substr(0, 50000);
}

// Where a server stops talking: before the handshake ends, or after it,
// before the reply's head.
struct StallCase {
    const char* name;
    std::string url;
};

} // namespace

TEST_F(TLSPeerTest, TrustedServerByNameAndByAddress)
{
    for (const std::string& url :
         {sGood->Url("/report.txt"),
          "https://127.0.0.1:" + std::to_string(sGood->Port()) + "/report.txt"}) {
        HTTP_Io stream;
        ASSERT_EQ(stream.SetTo(url.c_str(), 0, true), B_OK)
            << url << ": " << stream.LastError().detail;
        int64 size = 0;
        EXPECT_EQ(stream.GetSize(&size), B_OK);
        EXPECT_EQ(size, int64(strlen(kReport)));
        ssize_t last = -1;
        EXPECT_EQ(read_body(stream, &last), kReport) << url;
        EXPECT_EQ(last, 0);
    }
}

TEST_F(TLSPeerTest, ChunkedBodyFromARealServer)
{
    std::string page(100000, 'x');
    for (size_t i = 0; i < page.size(); i += 100)
        page[i] = '\n';
    mkdir((sGood->Dir() + "/www/chunked").c_str(), 0755);
    ASSERT_TRUE(sGood->Put("/chunked/page.txt", page));
    HTTP_Io stream;
    ASSERT_EQ(stream.SetTo(sGood->Url("/chunked/page.txt").c_str(), 0, false), B_OK);
    EXPECT_EQ(read_body(stream), page);
    char value[64];
    ASSERT_NE(stream.FindHeader("Transfer-Encoding", value, sizeof(value)), nullptr)
        << "nginx should have sent the page chunked";
    EXPECT_STREQ(value, "chunked");
}

TEST_F(TLSPeerTest, TheConnectionsEndWithOrWithoutCloseNotify)
{
    struct Case {
        const char* path;
        bool whole; // the reply reads to its end; else it fails as cut
    } cases[] = {
        {"/notify", true},
        {"/plain", true},
        {"/cut", false},
        {"/cut-notify", false},
    };
    EndingServer server(sCA->Issue("ending", "DNS:localhost"));
    ASSERT_TRUE(server.Error().empty()) << server.Error();
    const std::string body = ending_server_body();
    for (const Case& c : cases) {
        HTTP_Io stream;
        ASSERT_EQ(stream.SetTo(server.Url(c.path).c_str(), 0, false), B_OK) << c.path;
        ssize_t last = 1;
        EXPECT_EQ(read_body(stream, &last), body) << c.path;
        if (c.whole) {
            EXPECT_EQ(last, 0) << c.path << ": " << stream.LastError().detail;
            EXPECT_FALSE(stream.LastError().Failed()) << c.path;
        } else {
            EXPECT_EQ(last, -1) << c.path;
            EXPECT_EQ(stream.LastError().kind, HTTPFailure::Connection) << c.path;
            EXPECT_STREQ(stream.LastError().detail, "the reply ended inside its body") << c.path;
        }
    }
}

TEST_F(TLSPeerTest, AFreshConnectionResumesTheSessionOfTheLast)
{
    // A server of its own: no other test has a session with it.
    peers::Nginx server(&sGoodFiles);
    ASSERT_TRUE(server.Error().empty()) << server.Error();
    ASSERT_TRUE(server.Put("/close/report.txt", kReport));
    bool resumed[3] = {};
    for (bool& r : resumed) {
        TCP_IO socket;
        ASSERT_EQ(socket.Connect("127.0.0.1", server.Port()), B_OK);
        TLS_IO tls(&socket);
        HTTPError error;
        ASSERT_EQ(tls.Handshake("localhost", &error, server.Port()), B_OK) << error.detail;
        r = tls.Resumed();
        // Under TLS 1.3 the ticket comes after the handshake: the reply is
        // read to its end, as a stream would.
        const char request[] = "GET /close/report.txt HTTP/1.1\r\nHost: localhost\r\n\r\n";
        ASSERT_EQ(tls.Write(request, sizeof(request) - 1), ssize_t(sizeof(request) - 1));
        std::string reply;
        char buffer[4096];
        for (ssize_t n; (n = tls.Read(buffer, sizeof(buffer))) > 0;)
            reply.append(buffer, size_t(n));
        EXPECT_NE(reply.find(kReport), std::string::npos) << reply;
    }
    EXPECT_FALSE(resumed[0]);
    EXPECT_TRUE(resumed[1]) << "the second handshake ran in full";
    EXPECT_TRUE(resumed[2]);

    // Another name for the same server is not offered that session.
    TCP_IO socket;
    ASSERT_EQ(socket.Connect("127.0.0.1", server.Port()), B_OK);
    TLS_IO tls(&socket);
    HTTPError error;
    ASSERT_EQ(tls.Handshake("127.0.0.1", &error, server.Port()), B_OK) << error.detail;
    EXPECT_FALSE(tls.Resumed());
}

TEST_F(TLSPeerTest, CertificatesThatAreNotTrusted)
{
    struct Case {
        const char* name;
        peers::TLSFiles files;
        const char* reason;
    } cases[] = {
        {"wrong host name", sCA->Issue("other", "DNS:other.test"), "hostname mismatch"},
        {"expired", sCA->Issue("expired", "DNS:localhost", -1), "certificate has expired"},
        {"self-signed", sCA->SelfSigned("selfsigned", "DNS:localhost"), "self-signed certificate"},
        {"unknown CA", sOtherCA->Issue("stranger", "DNS:localhost"),
         "unable to get local issuer certificate"},
    };
    ASSERT_TRUE(sCA->Error().empty()) << sCA->Error();
    ASSERT_TRUE(sOtherCA->Error().empty()) << sOtherCA->Error();
    for (const Case& c : cases) {
        peers::Nginx server(&c.files);
        ASSERT_TRUE(server.Error().empty()) << c.name << ": " << server.Error();
        ASSERT_TRUE(server.Put("/report.txt", kReport));
        for (bool checkExists : {true, false}) {
            HTTP_Io stream;
            status_t status = stream.SetTo(server.Url("/report.txt").c_str(), 0, checkExists);
            if (status == B_OK) {
                char buffer[64];
                EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), -1) << c.name;
            }
            EXPECT_EQ(stream.LastError().kind, HTTPFailure::Certificate) << c.name;
            EXPECT_STREQ(stream.LastError().detail, c.reason) << c.name;
            EXPECT_STREQ(stream.LastError().host, "localhost") << c.name;
        }
        EXPECT_EQ(server.AccessLog().find("GET"), std::string::npos)
            << c.name << ": no request may reach a server that is not trusted";
    }
}

TEST_F(TLSPeerTest, PlainTextServerOnTheHttpsPortIsNotSecure)
{
    HTTP_Io stream;
    std::string url = "https://127.0.0.1:" + std::to_string(sPlain->Port()) + "/";
    EXPECT_EQ(stream.SetTo(url.c_str(), 0, true), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(stream.LastError().kind, HTTPFailure::TLS) << stream.LastError().detail;
}

TEST_F(TLSPeerTest, SilenceInTheHandshakeOrInTheReplyTimesOut)
{
    const StallCase cases[] = {
        {"handshake", "https://127.0.0.1:" + std::to_string(sSilent->Port()) + "/"},
        {"reply", sGood->Url("/stall/x")},
    };
    for (const StallCase& c : cases) {
        HTTP_Io stream;
        stream.SetTimeouts(1000000, 1000000);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(stream.SetTo(c.url.c_str(), 0, true), B_ENTRY_NOT_FOUND) << c.name;
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(stream.LastError().kind, HTTPFailure::TimedOut) << c.name;
        EXPECT_LT(seconds, 10.0) << c.name << ": the time-out did not end the wait";
    }
}

TEST_F(TLSPeerTest, InterruptionEndsTheHandshakeAndAReadOverTLS)
{
    const StallCase cases[] = {
        {"handshake", "https://127.0.0.1:" + std::to_string(sSilent->Port()) + "/"},
        {"reply", sGood->Url("/stall/x")},
    };
    for (const StallCase& c : cases) {
        BlockedFetch fetch(c.url);
        // Interrupted where it waits for the peer, not while it computes.
        ASSERT_TRUE(fetch.WaitUntilIn(SYS_recvfrom)) << c.name;
        ASSERT_TRUE(fetch.Interrupt()) << c.name << ": the call stayed blocked";
        EXPECT_EQ(fetch.result.load(), -1) << c.name;
        EXPECT_EQ(fetch.stream.LastError().kind, HTTPFailure::Interrupted) << c.name;
    }
}

TEST_F(TLSPeerTest, RedirectsUpToHttpsAndNeverDown)
{
    HTTP_Io up;
    ASSERT_EQ(up.SetTo(sPlain->Url("/up/").c_str(), 0, true), B_OK) << up.LastError().detail;
    EXPECT_EQ(std::string(up.GetURL()), sGood->Url("/report.txt"));
    EXPECT_EQ(read_body(up), kReport);

    HTTP_Io down;
    EXPECT_EQ(down.SetTo(sGood->Url("/down/").c_str(), 0, true), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(down.LastError().kind, HTTPFailure::Redirect);
    EXPECT_NE(strstr(down.LastError().detail, "plain http"), nullptr) << down.LastError().detail;
}

TEST_F(TLSPeerTest, HttpsThroughTinyproxyTunnel)
{
    peers::Tinyproxy proxy;
    ASSERT_TRUE(proxy.Error().empty()) << proxy.Error();
    HTTP_Io stream;
    stream.UseProxy("127.0.0.1", proxy.Port());
    ASSERT_EQ(stream.SetTo(sGood->Url("/report.txt").c_str(), 0, true), B_OK)
        << stream.LastError().detail;
    EXPECT_EQ(read_body(stream), kReport);
    EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos) << proxy.Log();

    // The same through the environment's proxy, which no_proxy turns off.
    setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    HTTP_Io fromEnvironment;
    ASSERT_EQ(fromEnvironment.SetTo(sGood->Url("/report.txt").c_str(), 0, false), B_OK);
    EXPECT_EQ(read_body(fromEnvironment), kReport);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    HTTP_Io direct;
    direct.UseProxy(nullptr, 0);
    ASSERT_EQ(direct.SetTo(sGood->Url("/report.txt").c_str(), 0, false), B_OK);
    EXPECT_EQ(read_body(direct), kReport);
    unsetenv("https_proxy");
    unsetenv("no_proxy");
    size_t tunnels = 0;
    std::string log = proxy.Log();
    for (size_t at = log.find("CONNECT"); at != std::string::npos; at = log.find("CONNECT", at + 1))
        tunnels++;
    EXPECT_GE(tunnels, 2u) << "the direct fetch went through the proxy: " << log;
}

TEST_F(TLSPeerTest, AProxyThatRefusesTheTunnelIsNamedWithItsStatus)
{
    struct Case {
        const char* reply;
        int32 status;
    } cases[] = {
        {"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n", 407},
        {"HTTP/1.1 403 Forbidden\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nForbidden",
         403},
        {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", 502},
    };
    for (const Case& c : cases) {
        LoopbackServer proxy([&](LoopbackServer& s, int fd, int) {
            s.ReadHead(fd);
            LoopbackServer::Send(fd, c.reply);
        });
        HTTP_Io stream;
        stream.UseProxy("127.0.0.1", proxy.Port());
        EXPECT_EQ(stream.SetTo("https://tgftp.nws.noaa.gov/x.TXT", 0, true), B_ENTRY_NOT_FOUND);
        EXPECT_EQ(stream.LastError().kind, HTTPFailure::Proxy);
        EXPECT_EQ(stream.LastError().statusCode, c.status);
        EXPECT_STREQ(stream.LastError().host, "127.0.0.1");
        ASSERT_FALSE(proxy.Requests().empty());
        EXPECT_EQ(proxy.Requests()[0].rfind("CONNECT tgftp.nws.noaa.gov:443 HTTP/1.1\r\n", 0), 0u)
            << proxy.Requests()[0];
    }
}
