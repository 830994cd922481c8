// SPDX-License-Identifier: GPL-3.0-or-later
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "http/HTTP_Io.h"
#include "http/SocketCalls.h"
#include "http/tests/BlockedFetch.h"
#include "http/tests/LoopbackServer.h"
#include "kernel/OS.h"
#include "support/tests/eventually.h"

namespace
{

// Checks the HTTP_Io stream as its callers use it: opening, queries, reading, seeking, resuming,
// proxying and being interrupted. Most tests start a LoopbackServer whose handler gets a
// connection and its index, answers with bytes built by response, with_length or RangeServer, and
// returns, which closes the connection. The test then compares what the stream gave with what the
// server recorded in Requests and Connections, so a needless or missing request shows as well as
// wrong data. Without the existence check SetTo makes no exchange, and the first query or Read
// does. Socket faults are armed for the whole process and are cleared after each test.
std::string response(const std::string& status, const std::string& headers, const std::string& body)
{
    // The "\r\n" before the body is the blank line that ends the head, so headers must be empty or
    // end with a CR LF of its own.
    return "HTTP/1.1 " + status + "\r\n" + headers + "\r\n" + body;
}

// Takes the length from the body itself, so the two cannot disagree. extra holds whole header
// lines, each with its CR LF, because it is placed right before the blank line.
std::string with_length(const std::string& status, const std::string& body,
                        const std::string& extra = "")
{
    return response(status, "Content-Length: " + std::to_string(body.size()) + "\r\n" + extra,
                    body);
}

// Reads everything the stream gives until 0 or a failure.
std::string read_all(HTTP_Io& stream, size_t chunk = 4096, ssize_t* last = nullptr)
{
    std::string all;
    std::string buffer(chunk, '\0');
    for (;;) {
        ssize_t n = stream.Read(buffer.data(), buffer.size());
        // The text alone cannot tell a complete body from one cut short; last does, with 0 for the
        // end and a negative value for a failure.
        if (last != nullptr)
            *last = n;
        if (n <= 0)
            return all;
        all.append(buffer.data(), size_t(n));
    }
}

// The value of "Range: bytes=N-" in a request head, or -1.
long range_start(const std::string& head)
{
    size_t at = head.find("Range: bytes=");
    // 13 is the length of "Range: bytes=". strtol stops at the dash, so "Range: bytes=990-" gives
    // 990.
    return at == std::string::npos ? -1 : strtol(head.c_str() + at + 13, nullptr, 10);
}

// A resource served with Range support, from one connection per request.
struct RangeServer {
    explicit RangeServer(std::string content, bool persistent = true)
        : content(std::move(content))
        , persistent(persistent)
    {
    }

    void Serve(LoopbackServer& server, int fd)
    {
        std::string head = server.ReadHead(fd);
        bool isHead = head.rfind("HEAD ", 0) == 0;
        long from = range_start(head);
        std::string extra = persistent ? "" : "Connection: close\r\n";
        std::string reply;
        // The missing range has to be sorted out first: -1 cast to size_t would be a huge number
        // and end up as a 416.
        if (from < 0) {
            reply = with_length("200 OK", content, extra);
        } else if (size_t(from) >= content.size()) {
            reply = response("416 Range Not Satisfiable",
                             "Content-Length: 0\r\nContent-Range: bytes */" +
                                 std::to_string(content.size()) + "\r\n" + extra,
                             "");
        } else {
            std::string part = content.substr(size_t(from));
            reply = with_length("206 Partial Content", part,
                                "Content-Range: bytes " + std::to_string(from) + "-" +
                                    std::to_string(content.size() - 1) + "/" +
                                    std::to_string(content.size()) + "\r\n" + extra);
        }
        // A HEAD gets the same head, with the length of the body it leaves out; SEEK_END relies on
        // that length.
        if (isHead)
            reply = reply.substr(0, reply.find("\r\n\r\n") + 4);
        LoopbackServer::Send(fd, reply);
    }

    std::string content;
    // Changes only the header that is announced; the handler serves one request per connection
    // either way.
    bool persistent;
};

class HTTPIoTest : public testing::Test
{
protected:
    // A fault that was armed but not used up would otherwise strike a socket call of the next
    // test.
    void TearDown() override { socket_reset_faults(); }
};

} // namespace

TEST_F(HTTPIoTest, SetToRejectsWhatItCannotRead)
{
    HTTP_Io stream;
    // The scheme has to be http or https in lower case, the host may not be empty, and the open
    // mode has to be 0 because the stream is read-only.
    EXPECT_EQ(stream.SetTo("ftp://h/x", 0, false), B_BAD_VALUE);
    EXPECT_EQ(stream.SetTo("HTTP://h/x", 0, false), B_BAD_VALUE);
    EXPECT_EQ(stream.SetTo("http:///x", 0, false), B_BAD_VALUE);
    EXPECT_EQ(stream.SetTo("http://h/x", 1, false), B_PERMISSION_DENIED);
    EXPECT_EQ(stream.SetTo("http://h/a b", 0, false), B_BAD_VALUE);
    // The URL is copied into the request line, where a space would end the target early and a CR
    // LF would start a header of the caller's making.
    EXPECT_EQ(stream.SetTo("http://h/x\r\nX-Injected: 1", 0, false), B_BAD_VALUE);
    EXPECT_EQ(stream.SetTo(nullptr, 0, false), B_BAD_VALUE);
    EXPECT_EQ(stream.GetURL(), nullptr);

    char buffer[8];
    int64 size = 0;
    // After nothing but failed SetTo calls the stream is unset: reads and writes give -1, and
    // queries report B_NO_INIT or nothing instead of trying a connection.
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), -1) << "an unset stream cannot be read";
    EXPECT_EQ(stream.GetSize(&size), B_NO_INIT);
    EXPECT_FALSE(stream.Exists());
    EXPECT_EQ(stream.CountHeaders(), 0);
    EXPECT_EQ(stream.HeaderAt(0), nullptr);
    EXPECT_EQ(stream.Write("x", 1), -1);
    EXPECT_EQ(stream.WriteAt(0, "x", 1), -1);
    EXPECT_EQ(stream.Seek(5, SEEK_SET), 5) << "Seek still moves the position";

    // Port 0, a port above 65535 and a port with a letter in it are refused while the URL is
    // parsed, so the error is BadURL and not a failed connect.
    EXPECT_EQ(stream.SetTo("http://h:0/x", 0, false), B_BAD_VALUE);
    EXPECT_EQ(stream.SetTo("http://h:99999/x", 0, false), B_BAD_VALUE);
    EXPECT_EQ(stream.SetTo("http://h:8o/x", 0, false), B_BAD_VALUE);
    EXPECT_EQ(stream.LastError().kind, HTTPFailure::BadURL);

    // The host "h" need not exist, since nothing is looked up before the first exchange. The
    // content type is a default until a reply brings one.
    EXPECT_EQ(stream.SetTo("http://h:8080/x?y", 0, false), B_OK);
    EXPECT_STREQ(stream.GetURL(), "http://h:8080/x?y");
    EXPECT_EQ(stream.port, 8080);
    EXPECT_STREQ(stream.contentType, "application/octet-stream");
    // The port is worked out anew for each URL: neither the 8080 before nor the 443 here carries
    // over to the next SetTo.
    EXPECT_EQ(stream.SetTo("https://h/x", 0, false), B_OK);
    EXPECT_EQ(stream.port, 443);
    EXPECT_EQ(stream.SetTo("http://h/x", 0, false), B_OK);
    EXPECT_EQ(stream.port, 80);
}

TEST_F(HTTPIoTest, RequestBytesAndAPersistentBody)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd,
                             with_length("200 OK", "0123456789", "Content-Type: text/plain\r\n"));
        // The connection stays open after the ten bytes, so the 0 from the second Read has to come
        // from Content-Length and not from a close.
        s.WaitForClose(fd);
    });
    HTTP_Io stream(loopback_url(server.Port(), "/dir/page?x=1").c_str(), 0, false);
    char buffer[4096];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(stream.Position(), 10);

    ASSERT_EQ(server.Requests().size(), 1u);
    // The whole head is compared, so an added, missing or reordered header line fails the test.
    EXPECT_EQ(server.Requests()[0], "GET /dir/page?x=1 HTTP/1.1\r\n"
                                    "Host: 127.0.0.1\r\n"
                                    "User-Agent: Nimbolo/1.5 Netloom\r\n"
                                    "\r\n")
        << "the port stays out of the Host line";
    char type[256];
    EXPECT_EQ(stream.GetType(type), B_OK);
    EXPECT_STREQ(type, "text/plain");
    int32 code = 0;
    EXPECT_EQ(stream.GetStatusCode(&code), B_OK);
    EXPECT_EQ(code, 200);
    // Room for seven characters and the terminating zero: the status line is cut to fit and still
    // terminated.
    char line[8];
    EXPECT_EQ(stream.GetStatusLine(line, sizeof(line)), B_OK);
    EXPECT_STREQ(line, "HTTP/1.");
    // Content-Length and Content-Type; the status line is not counted as a header.
    EXPECT_EQ(stream.CountHeaders(), 2);
    EXPECT_EQ(server.Connections(), 1) << "the queries reuse the GET's answer";
}

TEST_F(HTTPIoTest, ExtraHeadersGoWithEveryRequestUntilCleared)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd, with_length("200 OK", "{}"));
    });
    HTTP_Io stream;
    // An empty name, a space or colon in the name and a CR LF in the value are refused, since each
    // would break the header line or add another. The refused ones leave no trace in the requests
    // compared below.
    EXPECT_FALSE(stream.AddExtraHeader("", "x"));
    EXPECT_FALSE(stream.AddExtraHeader("Bad Name", "x"));
    EXPECT_FALSE(stream.AddExtraHeader("X-A:", "x"));
    EXPECT_FALSE(stream.AddExtraHeader("X-Split", "a\r\nInjected: 1"));
    ASSERT_TRUE(stream.AddExtraHeader("Accept", "application/geo+json"));
    ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/a").c_str(), 0, true), B_OK);
    EXPECT_EQ(read_all(stream), "{}");
    // The extra headers outlast a SetTo, so they have to be cleared by hand before a request that
    // should go without them.
    stream.ClearExtraHeaders();
    ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/b").c_str(), 0, false), B_OK);
    EXPECT_EQ(read_all(stream), "{}");
    std::vector<std::string> requests = server.Requests();
    // HEAD and GET for /a, then a lone GET for /b, which was opened without the check.
    ASSERT_EQ(requests.size(), 3u);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(requests[size_t(i)], std::string(i == 0 ? "HEAD" : "GET") +
                                           " /a HTTP/1.1\r\n"
                                           "Host: 127.0.0.1\r\n"
                                           "User-Agent: Nimbolo/1.5 Netloom\r\n"
                                           "Accept: application/geo+json\r\n"
                                           "\r\n");
    EXPECT_EQ(requests[2], "GET /b HTTP/1.1\r\n"
                           "Host: 127.0.0.1\r\n"
                           "User-Agent: Nimbolo/1.5 Netloom\r\n"
                           "\r\n");
}

TEST_F(HTTPIoTest, ExistenceCheckWithHead)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int index) {
        std::string head = s.ReadHead(fd);
        // The length is announced without a body, as is right for a HEAD; GetSize below has to
        // take 1234 from this header.
        if (index == 0)
            LoopbackServer::Send(fd, response("200 OK", "Content-Length: 1234\r\n", ""));
        else
            LoopbackServer::Send(fd, response("404 Not Found", "Content-Length: 0\r\n", ""));
    });
    HTTP_Io stream;
    EXPECT_EQ(stream.SetTo(loopback_url(server.Port(), "/there").c_str(), 0, true), B_OK);
    EXPECT_EQ(server.Requests()[0].rfind("HEAD /there HTTP/1.1\r\n", 0), 0u);
    int64 size = 0;
    EXPECT_EQ(stream.GetSize(&size), B_OK);
    EXPECT_EQ(size, 1234);
    int32 code = 0;
    stream.GetStatusCode(&code);
    EXPECT_EQ(code, 200);
    EXPECT_EQ(server.Connections(), 1) << "no second exchange for the size";

    // Only a 2xx answer is the resource: the check fails and says why.
    EXPECT_EQ(stream.SetTo(loopback_url(server.Port(), "/missing").c_str(), 0, true),
              B_ENTRY_NOT_FOUND);
    // SetTo reports just that the entry was not found; the status and its words are kept in
    // LastError.
    EXPECT_EQ(stream.LastError().kind, HTTPFailure::Status);
    EXPECT_EQ(stream.LastError().statusCode, 404);
    EXPECT_STREQ(stream.LastError().detail, "Not Found");
}

TEST_F(HTTPIoTest, AServerWithoutHeadIsAskedWithGetAndDescribedByIt)
{
    const char kBody[] = "{\"features\":[]}";
    // Both refusals mean that the server does not do HEAD, not that the resource is missing, so
    // the check has to go on with a GET.
    for (const char* refusal : {"405 Method Not Allowed", "501 Not Implemented"}) {
        LoopbackServer server([&](LoopbackServer& s, int fd, int) {
            std::string head = s.ReadHead(fd);
            // The refusal has a type and a length of its own, text/html and 9. If the stream kept
            // that head, GetType and GetSize below would describe the error page.
            if (head.rfind("HEAD ", 0) == 0)
                LoopbackServer::Send(fd, response(refusal,
                                                  "Content-Type: text/html\r\n"
                                                  "Content-Length: 9\r\nConnection: close\r\n",
                                                  "<p>no</p>"));
            else
                LoopbackServer::Send(
                    fd, with_length("200 OK", kBody, "Content-Type: application/geo+json\r\n"));
        });
        HTTP_Io stream;
        ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/alerts").c_str(), 0, true), B_OK)
            << refusal;
        char type[256] = "";
        EXPECT_EQ(stream.GetType(type), B_OK);
        EXPECT_STREQ(type, "application/geo+json") << refusal;
        int64 size = 0;
        EXPECT_EQ(stream.GetSize(&size), B_OK);
        // strlen and not sizeof, which would also count the terminating zero of the array.
        EXPECT_EQ(size, int64(strlen(kBody))) << refusal;
        // The GET that stood in for the check must not have used up the body: the read still gives
        // it from the first byte.
        EXPECT_EQ(read_all(stream), kBody) << refusal;
    }
}

TEST_F(HTTPIoTest, UnknownSizeLeavesTheValueAlone)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd, response("200 OK", "", ""));
    });
    HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
    // 77 is there to be seen unchanged: without a Content-Length the size is unknown, and GetSize
    // must fail without writing a guess.
    int64 size = 77;
    EXPECT_EQ(stream.GetSize(&size), B_BAD_VALUE);
    EXPECT_EQ(size, 77);
}

TEST_F(HTTPIoTest, UnreachableServersAreNotFound)
{
    uint16 port;
    {
        // Port 0 lets the system pick a free port. The listener is gone at the end of the block,
        // so the number then belongs to a port where nobody listens and a connect is refused.
        TCP_Listener probe(0, 1, int32(htonl(INADDR_LOOPBACK)));
        port = probe.GetLocalPort();
    }
    HTTP_Io stream;
    EXPECT_EQ(stream.SetTo(loopback_url(port, "/x").c_str(), 0, true), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(stream.GetURL(), nullptr) << "the stream stays unset";
    // The empty labels between the dots make this a name that cannot be resolved, which covers a
    // failure before any connect.
    EXPECT_EQ(stream.SetTo("http://no..such..host/x", 0, true), B_ENTRY_NOT_FOUND);

    // Without the check the same address is accepted, and the refusal comes out of the first query
    // or read instead.
    ASSERT_EQ(stream.SetTo(loopback_url(port, "/x").c_str(), 0, false), B_OK);
    int64 size;
    EXPECT_EQ(stream.GetSize(&size), status_from_errno(ECONNREFUSED))
        << "the queries give the connect's own code";
    char buffer[8];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), -1);
}

TEST_F(HTTPIoTest, BodyWithoutLengthRunsUntilTheServerCloses)
{
    std::string body(10000, 'w');
    LoopbackServer server([&](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        // With neither a length nor chunks, the close that follows the handler's return is the end
        // of the body and must be reported as 0, not as a broken connection.
        LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\n\r\n" + body);
    });
    HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
    // Starts at 1 so that the 0 expected below has to come from Read.
    ssize_t last = 1;
    EXPECT_EQ(read_all(stream, 1000, &last), body);
    EXPECT_EQ(last, 0);
    char c;
    EXPECT_EQ(stream.Read(&c, 1), 0) << "every further read gives 0";
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(HTTPIoTest, InterimContinueIsSkipped)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        // Everything goes out in one string, so the reader has to stop exactly at each blank line.
        // The second interim reply has a header of its own, which must be skipped along with it.
        LoopbackServer::Send(fd,
                             "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\nX: y\r\n\r\n" +
                                 with_length("200 OK", "done"));
    });
    HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
    EXPECT_EQ(read_all(stream), "done");
    int32 code = 0;
    stream.GetStatusCode(&code);
    EXPECT_EQ(code, 200);
}

TEST_F(HTTPIoTest, SeekFromTheEndAsksForARange)
{
    RangeServer resource(std::string(1000, 'r'));
    LoopbackServer server([&](LoopbackServer& s, int fd, int) { resource.Serve(s, fd); });
    HTTP_Io stream(loopback_url(server.Port(), "/r").c_str(), 0, true);
    // SEEK_END counts back from the end, unlike lseek: 1000 - 10 = 990. The size comes from the
    // HEAD, and the request for the range is made by Seek itself, as the server's record shows
    // before any Read.
    EXPECT_EQ(stream.Seek(10, SEEK_END), 990);
    EXPECT_EQ(range_start(server.Requests().back()), 990);
    char buffer[64];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 10);
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);

    // A position before the start is refused. The seeks after it show that SEEK_SET is absolute
    // and SEEK_CUR adds: 400, then 400 + 100 = 500, and 504 after reading four bytes.
    EXPECT_EQ(stream.Seek(-5, SEEK_SET), B_BAD_VALUE);
    EXPECT_EQ(stream.Seek(400, SEEK_SET), 400);
    EXPECT_EQ(stream.Seek(100, SEEK_CUR), 500);
    EXPECT_EQ(stream.Read(buffer, 4), 4);
    EXPECT_EQ(stream.Position(), 504);
}

TEST_F(HTTPIoTest, SeekToTheEndGetsA416AndGoesBackToTheStart)
{
    RangeServer resource(std::string(1000, 'r'));
    LoopbackServer server([&](LoopbackServer& s, int fd, int) { resource.Serve(s, fd); });
    HTTP_Io stream(loopback_url(server.Port(), "/r").c_str(), 0, true);
    // The position asked for is 1000 - 0 = 1000, one past the last byte. There is nothing to send
    // from there, so the server answers 416 and Seek returns 0 instead of the end.
    EXPECT_EQ(stream.Seek(0, SEEK_END), 0);
    EXPECT_EQ(range_start(server.Requests().back()), 1000);
    int32 code = 0;
    stream.GetStatusCode(&code);
    EXPECT_EQ(code, 416);
}

TEST_F(HTTPIoTest, ReadAtFailsWhenTheServerIgnoresRanges)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd, with_length("200 OK", std::string(500, 'z')));
    });
    HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
    char buffer[16];
    // A 200 holds the resource from byte 0. Handing out its first bytes as those from 100 on would
    // be silent corruption, so the call fails and the position stays where it was.
    EXPECT_EQ(stream.ReadAt(100, buffer, sizeof(buffer)), -1);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(range_start(server.Requests().back()), 100);
}

TEST_F(HTTPIoTest, NonPersistentBodyEndsTheConnectionAndTheStream)
{
    RangeServer resource("abcdef", false);
    LoopbackServer server([&](LoopbackServer& s, int fd, int) { resource.Serve(s, fd); });
    HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
    char buffer[64];
    // The reply says "Connection: close", so the stream gives the connection up with the sixth
    // byte. It still has to remember that the body was complete, or the next Read would reconnect.
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 6);
    EXPECT_EQ(stream.connection, nullptr) << "the read that took the last byte closed it";
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0)
        << "the end of the body is the end: no new request from there";
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(stream.Position(), 6);
    // Moving the position asks again: a 416 is not a 206, so back to 0.
    EXPECT_EQ(stream.Seek(0, SEEK_CUR), 0);
    EXPECT_EQ(range_start(server.Requests().back()), 6);
}

TEST_F(HTTPIoTest, ConnectionDroppedMidBodyResumesWithARange)
{
    std::string content;
    // The alphabet repeats every 26 bytes, so a resume that is off by a few bytes gives text that
    // differs from the original.
    for (int i = 0; i < 5000; i++)
        content += char('A' + i % 26);
    LoopbackServer server([&](LoopbackServer& s, int fd, int index) {
        std::string head = s.ReadHead(fd);
        long from = range_start(head);
        if (index == 0) {
            // Announce everything, send a part, then go away.
            std::string reply = with_length("200 OK", content);
            // Cutting 3000 bytes off the reply leaves the whole head and the first 2000 of the
            // 5000 bytes, so the promised length is not reached when the connection closes.
            LoopbackServer::Send(fd, reply.substr(0, reply.size() - 3000));
            return;
        }
        // Counts on the second request having a Range: with -1 the cast gives a position beyond
        // the content and substr throws.
        std::string part = content.substr(size_t(from));
        LoopbackServer::Send(fd, with_length("206 Partial Content", part));
    });
    HTTP_Io stream(loopback_url(server.Port(), "/big").c_str(), 0, false);
    std::string got;
    char buffer[700];
    int failures = 0;
    // The cap keeps a stream that failed or repeated itself for ever from hanging the test; 5000
    // bytes in reads of up to 700 need far fewer rounds.
    for (int round = 0; round < 100; round++) {
        ssize_t n = stream.Read(buffer, sizeof(buffer));
        if (n == 0)
            break;
        if (n < 0) {
            failures++;
            continue; // the next read reconnects
        }
        got.append(buffer, size_t(n));
    }
    EXPECT_EQ(failures, 1) << "the early end is a failure, not the end of the data";
    EXPECT_EQ(got, content);
    ASSERT_EQ(server.Requests().size(), 2u);
    // The resume starts after the last byte handed out, so nothing is fetched twice and nothing is
    // skipped.
    EXPECT_EQ(range_start(server.Requests()[1]), 2000);
}

TEST_F(HTTPIoTest, ProxyGetsTheWholeURL)
{
    LoopbackServer proxy([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd, with_length("200 OK", "via proxy"));
    });
    HTTP_Io stream;
    stream.UseProxy("127.0.0.1", proxy.Port());
    // Names under .invalid do not resolve, so the test can pass only if the stream leaves the host
    // name to the proxy and connects to nothing else.
    ASSERT_EQ(stream.SetTo("http://weather.invalid:8080/cgi-bin/x?cccc=KXYZ", 0, false), B_OK);
    EXPECT_EQ(read_all(stream), "via proxy");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    // A proxy needs the scheme, host and port in the request line to know where to go; the Host
    // line still leaves the port out.
    EXPECT_EQ(proxy.Requests()[0],
              "GET http://weather.invalid:8080/cgi-bin/x?cccc=KXYZ HTTP/1.1\r\n"
              "Host: weather.invalid\r\n"
              "User-Agent: Nimbolo/1.5 Netloom\r\n"
              "\r\n");
}

struct FaultCase {
    const char* name;
    std::string reply; // sent after the request head, then the server closes
};

TEST_F(HTTPIoTest, FaultyServersNeverHangOrCrashTheStream)
{
    // The replies break off or go wrong at successive stages: before the status line, inside it,
    // inside a header, and in the length. The last length does not fit in 32 bits, and its body
    // ends after three bytes.
    const FaultCase cases[] = {
        {"closes before answering", ""},
        {"closes mid-status-line", "HTTP/1.1 20"},
        {"closes mid-header", "HTTP/1.1 200 OK\r\nContent-Len"},
        {"garbage without line ends", std::string(9000, '\x07')},
        {"garbage lines", "\x01\x02\x03\r\n\xff\xfe\r\n"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc"},
        {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nabc"},
    };
    for (const FaultCase& c : cases) {
        LoopbackServer server([&](LoopbackServer& s, int fd, int) {
            s.ReadHead(fd);
            LoopbackServer::Send(fd, c.reply);
        });
        HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
        char buffer[16];
        ssize_t first = stream.Read(buffer, sizeof(buffer));
        // Either a failure or some data is acceptable here; what counts is that Read returns and
        // reports no more than the buffer holds.
        EXPECT_LE(first, ssize_t(sizeof(buffer))) << c.name;
        // Whatever came, the stream ends with 0 or failures, never more data
        // than was sent, and never hangs.
        size_t total = first > 0 ? size_t(first) : 0;
        // A read after a failure may connect again and be served the same reply, so repeated data
        // would add up in total.
        for (int i = 0; i < 5; i++) {
            ssize_t n = stream.Read(buffer, sizeof(buffer));
            if (n > 0)
                total += size_t(n);
        }
        // A loose bound, as the size includes the head, but a body delivered again and again would
        // pass it.
        EXPECT_LE(total, c.reply.size()) << c.name;
    }
}

TEST_F(HTTPIoTest, ServerIgnoringRangesDoesNotRepeatTheResource)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nonce!");
    });
    HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
    // Reads of two bytes give 2, 2 and 1. Asking again after the fifth byte would bring the whole
    // resource once more, because this server sends a 200 whatever the Range says.
    EXPECT_EQ(read_all(stream, 2), "once!");
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(HTTPIoTest, EmptyBodyIsTheEndNotAFailure)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
    char buffer[8];
    // A length of 0 is complete as soon as the head ends, so the first Read already gives 0 and
    // not -1.
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
}

TEST_F(HTTPIoTest, MalformedLengthIsAFailureNotABody)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc");
    });
    HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
    EXPECT_EQ(read_all(stream), "");
    // read_all returns an empty string for an empty body as well; the error kind is what tells
    // this refusal from a real end.
    EXPECT_EQ(stream.LastError().kind, HTTPFailure::Protocol);
    EXPECT_STREQ(stream.LastError().detail, "conflicting or malformed length fields");
}

TEST_F(HTTPIoTest, SilentServerTimesOut)
{
    // The server accepts and then neither reads nor answers, so only the stream's own time-out can
    // end the wait.
    LoopbackServer server([](LoopbackServer& s, int fd, int) { s.WaitForClose(fd); });
    HTTP_Io stream;
    // In microseconds, 2 s and 0.2 s; both are well below the 5 s allowed for the failed check.
    stream.SetTimeouts(2000000, 200000);
    bigtime_t start = system_time();
    EXPECT_EQ(stream.SetTo(loopback_url(server.Port(), "/").c_str(), 0, true), B_ENTRY_NOT_FOUND);
    EXPECT_LT(system_time() - start, 5000000);

    // The same silence without the check: SetTo has nothing to wait for, and the time-out surfaces
    // as a failed Read.
    ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/").c_str(), 0, false), B_OK);
    char buffer[8];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), -1);
}

TEST_F(HTTPIoTest, SilentBodyTimesOutAndTheNextReadResumes)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int index) {
        std::string head = s.ReadHead(fd);
        if (index == 0) {
            // Four of the eight promised bytes, and then the connection is held open. Unlike a
            // dropped connection this gives the client no sign, so the missing half is noticed
            // only by the time-out.
            LoopbackServer::Send(fd, response("200 OK", "Content-Length: 8\r\n", "1234"));
            s.WaitForClose(fd);
            return;
        }
        LoopbackServer::Send(fd, with_length("206 Partial Content", "5678"));
    });
    HTTP_Io stream;
    stream.SetTimeouts(2000000, 200000);
    ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/").c_str(), 0, false), B_OK);
    char buffer[16];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 4);
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), -1) << "the rest never comes";
    // The failed read dropped the stalled exchange but kept the position, so this one connects
    // again and asks from byte 4.
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 4);
    EXPECT_EQ(std::string(buffer, 4), "5678");
    EXPECT_EQ(range_start(server.Requests().back()), 4);
}

TEST_F(HTTPIoTest, SendAndReceiveFailuresCloseTheConnection)
{
    RangeServer resource("payload");
    LoopbackServer server([&](LoopbackServer& s, int fd, int) { resource.Serve(s, fd); });
    HTTP_Io stream(loopback_url(server.Port(), "/").c_str(), 0, false);
    // Armed after the stream is built; the constructor made no exchange, so the failure is met by
    // the request that Read sends.
    socket_fail_call(SocketCall::Send, 1, EPIPE);
    char buffer[16];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(stream.connection, nullptr);

    socket_fail_call(SocketCall::Recv, 3, ECONNRESET); // inside the status line
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(stream.connection, nullptr);

    // Neither failure moved the position or left a half-used connection behind, so this read
    // starts over and gets the whole payload.
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 7);
    EXPECT_EQ(std::string(buffer, 7), "payload");
}

TEST_F(HTTPIoTest, HostChangeOpensANewConnection)
{
    RangeServer resource("one");
    LoopbackServer first([&](LoopbackServer& s, int fd, int) { resource.Serve(s, fd); });
    LoopbackServer second([&](LoopbackServer& s, int fd, int) { resource.Serve(s, fd); });
    HTTP_Io stream(loopback_url(first.Port(), "/").c_str(), 0, true);
    // The connection left by the HEAD is what makes this test useful: a stream that did not
    // compare the target would send the next request down it.
    EXPECT_NE(stream.connection, nullptr) << "a persistent HEAD keeps its connection";
    ASSERT_EQ(stream.SetTo(loopback_url(second.Port(), "/").c_str(), 0, false), B_OK);
    EXPECT_EQ(read_all(stream), "one");
    // The body cannot show which server answered, since both send the same one. The counts do; the
    // hosts are equal too, and the port is the difference that matters.
    EXPECT_EQ(first.Connections(), 1);
    EXPECT_EQ(second.Connections(), 1);
}

TEST_F(HTTPIoTest, InterruptionEndsABlockedReceive)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        // Holds the connection open without an answer, so the client stays in its receive until it
        // is interrupted.
        s.WaitForClose(fd, 20000);
    });
    BlockedFetch fetch(loopback_url(server.Port(), "/"));
    // Once the server has the request, the reader waits for the answer.
    ASSERT_TRUE(eventually([&] { return server.Requests().size() == 1; }));
    ASSERT_TRUE(fetch.Interrupt()) << "the read stayed blocked";
    EXPECT_EQ(fetch.result.load(), -1);
}

TEST_F(HTTPIoTest, InterruptionEndsABlockedConnect)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer holds signals back while a thread is in connect(), so the "
                    "interruption cannot reach it in this build; the other builds run this test";
#endif
    // With the listener's queue full a new connect gets no answer and blocks, which a closed port
    // would not achieve, as it refuses at once.
    FullListener full;
    // Checked first, because with room in the queue the connect would succeed and the test would
    // no longer exercise a blocked one.
    ASSERT_TRUE(full.IsFull()) << "the listener's queue should be full";
    BlockedFetch fetch(loopback_url(full.Port(), "/"));
    // No server sees a request here, so the test waits for the fetching thread's own flag before
    // it interrupts.
    ASSERT_TRUE(eventually([&] { return fetch.entered.load(); }));
    ASSERT_TRUE(fetch.Interrupt()) << "the connect stayed blocked";
    EXPECT_EQ(fetch.result.load(), -1);
}
