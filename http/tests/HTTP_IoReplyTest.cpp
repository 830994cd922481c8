// Replies shaped like today's web servers', served on loopback a few bytes
// at a time: how HTTP_Io frames, follows and refuses them.

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "http/HTTP_Io.h"
#include "http/tests/LoopbackServer.h"

namespace
{

constexpr auto kPiecePause = std::chrono::milliseconds(5);

// Sends the reply in the pieces given, pausing between them so that they
// arrive apart, then keeps the connection open (as a kept-alive server
// would) until the client closes it.
void send_in_pieces(LoopbackServer& server, int fd, const std::vector<std::string>& pieces)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    for (const std::string& piece : pieces) {
        LoopbackServer::Send(fd, piece);
        std::this_thread::sleep_for(kPiecePause);
    }
    server.WaitForClose(fd, 20000);
}

struct Outcome {
    std::string body;
    ssize_t last = 0; // the last Read's result
    HTTPError error;
    double seconds = 0;
};

Outcome read_url(const std::string& url, bool checkExists, status_t* setTo = nullptr)
{
    Outcome out;
    auto start = std::chrono::steady_clock::now();
    HTTP_Io stream;
    // Wide margins: a reply whose end is found only by the time-out shows
    // as a run of about this long.
    stream.SetTimeouts(10000000, 10000000);
    status_t status = stream.SetTo(url.c_str(), 0, checkExists);
    if (setTo != nullptr)
        *setTo = status;
    if (status == B_OK) {
        char buffer[7]; // small reads split the body at odd places too
        for (;;) {
            out.last = stream.Read(buffer, sizeof(buffer));
            if (out.last <= 0)
                break;
            out.body.append(buffer, size_t(out.last));
        }
    }
    out.error = stream.LastError();
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

struct ReplyCase {
    const char* name;
    std::vector<std::string> pieces; // of the reply to /start
    const char* body;                // expected; nullptr: the read fails
    HTTPFailure failure;
    int32 status; // of the failure
};

const char kMetar[] = "KSEA 251753Z 17012G20KT 10SM -RA BKN020 OVC035 08/04 A2992";

} // namespace

TEST(HTTPIoReplies, FramingStatusAndRedirects)
{
    // The report in chunks of 0x15, the middle and 0x14 bytes: the first
    // size line is split between two pieces, a chunk ends inside a group.
    const std::string m = kMetar;
    const size_t middle = m.size() - 21 - 20;
    char middleSize[16];
    snprintf(middleSize, sizeof(middleSize), "%zx", middle);
    const ReplyCase cases[] = {
        {"plain, with a length",
         {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m.size()) + "\r\n\r\n", m},
         kMetar,
         HTTPFailure::None,
         0},
        {"chunked, split inside a group and inside a size line",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1", "5\r\n" + m.substr(0, 14),
          m.substr(14, 7) + "\r\n" + middleSize + "\r",
          "\n" + m.substr(21, middle) + "\r\n14\r\n" + m.substr(m.size() - 20), "\r\n0\r\n\r\n"},
         kMetar,
         HTTPFailure::None,
         0},
        {"chunked with extensions and a trailer",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
          "a;ext=1\r\nKSEA 25175\r\n", "0\r\nExpires: never\r\n\r\n"},
         "KSEA 25175",
         HTTPFailure::None,
         0},
        {"chunked with a size that is not hex",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "zz\r\nKSEA\r\n0\r\n\r\n"},
         nullptr,
         HTTPFailure::Protocol,
         0},
        {"chunked with a size that overflows",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "fffffffffffffffff1\r\nx"},
         nullptr,
         HTTPFailure::Protocol,
         0},
        {"a length and chunked: the coding wins",
         {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n",
          "4\r\nKSEA\r\n0\r\n\r\n"},
         "KSEA",
         HTTPFailure::None,
         0},
        {"204 has no body", {"HTTP/1.1 204 No Content\r\n\r\n"}, nullptr, HTTPFailure::NoData, 204},
        {"404 page is not the document",
         {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot here."},
         nullptr,
         HTTPFailure::Status,
         404},
        {"429 with Retry-After",
         {"HTTP/1.1 429 Too Many Requests\r\nRetry-After: 60\r\nContent-Length: 0\r\n\r\n"},
         nullptr,
         HTTPFailure::Status,
         429},
        {"403 with an HTML page, chunked",
         {"HTTP/1.1 403 Forbidden\r\nContent-Type: text/html\r\nTransfer-Encoding: "
          "chunked\r\n\r\n",
          "16\r\n<html>Forbidden</html>\r\n0\r\n\r\n"},
         nullptr,
         HTTPFailure::Status,
         403},
        {"redirect loop",
         {"HTTP/1.1 302 Found\r\nLocation: /start\r\nContent-Length: 0\r\n\r\n"},
         nullptr,
         HTTPFailure::Redirect,
         0},
        {"301 to another path, absolute",
         {"HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:PORT/moved\r\n"
          "Content-Type: text/html\r\nContent-Length: 20\r\n\r\n<html>moved</html>\r\n"},
         "moved here",
         HTTPFailure::None,
         0},
        {"302 relative",
         {"HTTP/1.1 302 Found\r\nLocation: moved\r\nContent-Length: 0\r\n\r\n"},
         "moved here",
         HTTPFailure::None,
         0},
        {"interim replies before the final one",
         {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n",
          "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
         "ok",
         HTTPFailure::None,
         0},
        {"endless interim replies",
         {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n"
          "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n"
          "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
         nullptr,
         HTTPFailure::Protocol,
         0},
        {"not HTTP at all", {"SSH-2.0-OpenSSH_9.2\r\n\r\n"}, nullptr, HTTPFailure::Protocol, 0},
    };

    for (const ReplyCase& c : cases) {
        for (bool checkExists : {false, true}) {
            uint16 port = 0;
            LoopbackServer server([&](LoopbackServer& s, int fd, int) {
                std::string head = s.ReadHead(fd);
                bool isHead = head.rfind("HEAD ", 0) == 0;
                if (head.find(" /moved ") != std::string::npos) {
                    send_in_pieces(s, fd,
                                   {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" +
                                    std::string(isHead ? "" : "moved here")});
                    return;
                }
                std::vector<std::string> pieces = c.pieces;
                for (std::string& piece : pieces) {
                    size_t at = piece.find("PORT");
                    if (at != std::string::npos)
                        piece.replace(at, 4, std::to_string(port));
                }
                if (isHead) {
                    // The head alone: HEAD replies carry no body.
                    std::string all;
                    for (const std::string& piece : pieces)
                        all += piece;
                    size_t end =
                        all.rfind("\r\n\r\n", all.find("HTTP/1.1 1") == 0 ? std::string::npos
                                                                          : all.find("\r\n\r\n"));
                    pieces = {all.substr(0, end + 4)};
                }
                send_in_pieces(s, fd, pieces);
            });
            port = server.Port();
            std::string label = std::string(c.name) + (checkExists ? ", checked first" : "");
            Outcome got = read_url(loopback_url(port, "/start"), checkExists);
            if (c.body != nullptr) {
                EXPECT_EQ(got.body, c.body) << label;
                EXPECT_EQ(got.last, 0) << label;
            } else {
                EXPECT_TRUE(got.body.empty()) << label << ": " << got.body;
            }
            EXPECT_EQ(got.error.kind, c.failure) << label;
            EXPECT_EQ(got.error.statusCode, c.status) << label;
            EXPECT_LT(got.seconds, 5.0) << label << ": the end was found by the time-out";
            if (c.failure == HTTPFailure::Redirect) {
                EXPECT_EQ(server.Connections(), 1 + kMaxRedirects) << label;
            }
        }
    }
}

TEST(HTTPIoReplies, ARedirectMovesTheStreamAndItsDescription)
{
    LoopbackServer server([](LoopbackServer& s, int fd, int) {
        std::string head = s.ReadHead(fd);
        if (head.find(" /old/a?x=1 ") != std::string::npos)
            LoopbackServer::Send(fd, "HTTP/1.1 308 Permanent Redirect\r\nLocation: ../new/b\r\n"
                                     "Content-Length: 0\r\n\r\n");
        else
            LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew");
    });
    HTTP_Io stream;
    ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/old/a?x=1").c_str(), 0, true), B_OK);
    EXPECT_EQ(std::string(stream.GetURL()), loopback_url(server.Port(), "/old/../new/b"));
    char buffer[8];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 3);
    EXPECT_EQ(server.Requests().back().rfind("GET /old/../new/b HTTP/1.1\r\n", 0), 0u)
        << "the GET goes where the HEAD was sent on to";
}

TEST(HTTPIoReplies, FailuresAreOneLineOfWords)
{
    struct Case {
        HTTPError error;
        const char* text;
    } cases[] = {
        {{HTTPFailure::Resolve, 0, "tgftp.nws.noaa.gov", "Unknown host"},
         "cannot resolve the host name tgftp.nws.noaa.gov (Unknown host)"},
        {{HTTPFailure::Refused, 0, "h.test", ""}, "cannot connect to h.test: connection refused"},
        {{HTTPFailure::TimedOut, 0, "h.test", ""}, "h.test did not answer in time"},
        {{HTTPFailure::Certificate, 0, "h.test", "certificate has expired"},
         "the certificate of h.test is not trusted (certificate has expired)"},
        {{HTTPFailure::Proxy, 407, "proxy.lan", "Proxy Authentication Required"},
         "the proxy proxy.lan refused the request: HTTP 407 Proxy Authentication Required"},
        {{HTTPFailure::Status, 404, "h.test", "Not Found"}, "h.test answered HTTP 404 Not Found"},
        {{HTTPFailure::NoData, 204, "h.test", ""},
         "h.test has no data for this request (HTTP 204)"},
    };
    for (const Case& c : cases) {
        char line[512];
        EXPECT_STREQ(describe_http_error(c.error, line, sizeof(line)), c.text);
    }
}
