// SPDX-License-Identifier: GPL-3.0-or-later
// Replies shaped like today's web servers', served on loopback a few bytes
// at a time: how HTTP_Io frames, follows and refuses them.

#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

#include "http/HTTP_Io.h"
#include "http/tests/LoopbackServer.h"
#include "kernel/OS.h"

namespace
{

// Runs a real HTTP_Io against a LoopbackServer whose handler plays a scripted reply, then compares
// the body, the last Read result, LastError and the time taken with what the script calls for. The
// table test sends its rows with send_in_pieces and collects the client's side with read_url in an
// Outcome. Time is part of the result, because the server holds the connection open and a client
// that misses the end of a body would sit until its time-out. drip plays the peers that keep
// sending or fall silent, for the time limits and the cap on interim replies. The wording of
// describe_http_error is checked without a server.
constexpr auto kPiecePause = std::chrono::milliseconds(5);

// Sends the reply in the pieces given, pausing between them so that they
// arrive apart, then keeps the connection open (as a kept-alive server
// would) until the client closes it.
void send_in_pieces(LoopbackServer& server, int fd, const std::vector<std::string>& pieces)
{
    // Without TCP_NODELAY the kernel may hold a small piece back until the one before it is
    // acknowledged and join it to the next, and the splits written in the cases would be lost.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    for (const std::string& piece : pieces) {
        LoopbackServer::Send(fd, piece);
        std::this_thread::sleep_for(kPiecePause);
    }
    // Returning would close the connection, and a client that misread the framing could then take
    // the close for the end of the body.
    server.WaitForClose(fd, 20000);
}

// What one run of read_url saw. When SetTo fails no Read is made, so body stays empty and last
// stays 0, and the reason is in error alone.
struct Outcome {
    std::string body;
    ssize_t last = 0; // the last Read's result
    HTTPError error;
    double seconds = 0;
};

// Opens the URL and reads to the end or to a failure. With checkExists, SetTo makes a HEAD
// exchange first, so a bad reply can already fail there. setTo may be null; otherwise it receives
// SetTo's status, which Outcome does not hold.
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
            // 0 is the end of the body and a negative result is a failure; last keeps which of the
            // two it was.
            if (out.last <= 0)
                break;
            out.body.append(buffer, size_t(out.last));
        }
    }
    // Taken after a failed SetTo as well, since that is where a refused HEAD leaves its reason.
    out.error = stream.LastError();
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

// The raw bytes sent for /start and what the client must make of them. A row with a null body
// expects the stream to hand out nothing, whether SetTo or Read is the call that fails.
struct ReplyCase {
    const char* name;
    std::vector<std::string> pieces; // of the reply to /start
    const char* body;                // expected; nullptr: the read fails
    HTTPFailure failure;
    // 0 where the failure is not put down to a status, as with a bad chunk size or a redirect
    // loop.
    int32 status; // of the failure
};

const char kMetar[] = "KSEA 251753Z 17012G20KT 10SM -RA BKN020 OVC035 08/04 A2992";

} // namespace

TEST(HTTPIoReplies, FramingStatusAndRedirects)
{
    // The report in chunks of 0x15, the middle and 0x14 bytes: the first
    // size line is split between two pieces, a chunk ends inside a group.
    const std::string m = kMetar;
    // The report has 58 characters, so the middle is 58 - 21 - 20 = 17. The first chunk ends after
    // "17012G20" and the middle one after "BKN02", so both cuts fall inside a group and a lost or
    // doubled byte shows in the comparison.
    const size_t middle = m.size() - 21 - 20;
    char middleSize[16];
    // Chunk sizes are written in hexadecimal: 17 goes out as "11", as 21 and 20 do as "15" and
    // "14" in the case below.
    snprintf(middleSize, sizeof(middleSize), "%zx", middle);
    // The two long-line cases lie on either side of a limit. "X-Long: " and 4086 letters make 4094
    // characters, 4096 bytes with the CR LF, and must be accepted. With 4090 letters and the
    // "Content-Length: 2" glued on, the line has 4115 characters; a reader that cut it and took
    // the tail for a new header would deliver "KS" as the body, so the reply has to be refused.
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
        {"a length and chunked: refused, either could be the end",
         {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n",
          "4\r\nKSEA\r\n0\r\n\r\n"},
         nullptr,
         HTTPFailure::Protocol,
         0},
        {"two lengths that disagree",
         {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 4\r\n\r\nKSEA"},
         nullptr,
         HTTPFailure::Protocol,
         0},
        {"a length hidden in the tail of a long line",
         {"HTTP/1.1 200 OK\r\nX-Long: " + std::string(4090, 'a') + "Content-Length: 2\r\n\r\nKSEA"},
         nullptr,
         HTTPFailure::Protocol,
         0},
        {"a line of 4094 characters before its CR LF",
         {"HTTP/1.1 200 OK\r\nX-Long: " + std::string(4086, 'a') +
          "\r\nContent-Length: 4\r\n\r\nKSEA"},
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
        // The second round puts a HEAD before the GET, so the same reply also meets the existence
        // check; the expectations do not differ between the rounds.
        for (bool checkExists : {false, true}) {
            // The port is known only once the server listens, yet the handler needs it for the
            // Location line. It captures the variable by reference, and the value is set before
            // read_url makes the first connection.
            uint16 port = 0;
            LoopbackServer server([&](LoopbackServer& s, int fd, int) {
                std::string head = s.ReadHead(fd);
                // rfind with position 0 can match only at the start, which makes it a test for the
                // prefix.
                bool isHead = head.rfind("HEAD ", 0) == 0;
                // The target of the redirect cases. The spaces on both sides make the whole
                // request target match, so a wrongly resolved path gets the /start reply again and
                // the case fails.
                if (head.find(" /moved ") != std::string::npos) {
                    send_in_pieces(s, fd,
                                   {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" +
                                    std::string(isHead ? "" : "moved here")});
                    return;
                }
                // A copy, because the row is const and is served again with another port in the
                // next round.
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
                    // Finds the blank line that ends the final head. Normally it is the first one,
                    // since a chunked body ends in a blank line too. A reply that opens with a 1xx
                    // status has several heads, so there the last blank line counts: for the 100
                    // and 103 case the cut falls after "Content-Length: 2" and drops just the
                    // "ok".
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
                // An error page must not leak out as data: the "Not here." of the 404 case may not
                // appear here.
                EXPECT_TRUE(got.body.empty()) << label << ": " << got.body;
            }
            EXPECT_EQ(got.error.kind, c.failure) << label;
            EXPECT_EQ(got.error.statusCode, c.status) << label;
            // The stream's time-outs are 10 s, so a run that needed one of them to finish cannot
            // come in under 5 s.
            EXPECT_LT(got.seconds, 5.0) << label << ": the end was found by the time-out";
            // The first request and one for each redirect followed. The count also holds when
            // checked first, because the failed HEAD leaves no GET to be made.
            if (c.failure == HTTPFailure::Redirect) {
                EXPECT_EQ(server.Connections(), 1 + kMaxRedirects) << label;
            }
        }
    }
}

// Sends `head` and then `drip` again and again, a piece every 50 ms, until
// the client goes or the server stops.
void drip(LoopbackServer& server, int fd, const std::string& head, const std::string& piece)
{
    LoopbackServer::Send(fd, head);
    while (!server.Stopping()) {
        // The poll sets the pace of 50 ms and also notices the client leaving: a closed connection
        // becomes readable and recv then gives 0. Bytes that the client does send are thrown away.
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 50) > 0) {
            char sink[256];
            if (recv(fd, sink, sizeof(sink), 0) <= 0)
                return;
        }
        // An empty piece sends nothing, which makes the silent peer. MSG_NOSIGNAL turns a write to
        // a closed connection into an error instead of a SIGPIPE that would end the test program.
        if (!piece.empty() && send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0)
            return;
    }
}

TEST(HTTPIoReplies, PeersThatTrickleOrStallRunIntoTheDeadlines)
{
    // Both body cases announce 100000 bytes, the chunked one as 186a0 in hexadecimal. At a byte
    // every 50 ms about 20 arrive in a second, so the body cannot finish before the deadline.
    struct Case {
        const char* name;
        std::string head;
        std::string piece;
        bool deadline; // the whole-exchange deadline, not only the head's limit
    } cases[] = {
        {"a byte at a time in the head", "HTTP/1.1 200 OK\r\nX-Slow: ", "a", false},
        {"header lines without an end", "HTTP/1.1 200 OK\r\n", "X-More: yes\r\n", false},
        {"a byte at a time in the body", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "b",
         true},
        {"a byte at a time in a chunked body",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n186a0\r\n", "c", true},
        {"silence after the head", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", "", true},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](LoopbackServer& s, int fd, int) {
            s.ReadHead(fd);
            drip(s, fd, c.head, c.piece);
        });
        HTTP_Io stream;
        // At 5 s these lie beyond the upper bounds checked below, so a run ended by one of them
        // fails the test. A trickling peer would not set them off in any case, as something
        // arrives every 50 ms.
        stream.SetTimeouts(5000000, 5000000);
        stream.SetHeadTimeLimit(500000);
        auto start = std::chrono::steady_clock::now();
        // An absolute time on the system_time clock, in microseconds. It is set after start is
        // taken, so the measured time covers the whole second.
        stream.SetDeadline(system_time() + 1000000);
        // Without the existence check SetTo succeeds before the peer has been heard, and the stall
        // is met inside Read.
        ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/").c_str(), 0, false), B_OK);
        Outcome got;
        char buffer[64];
        // The body cases may hand out some bytes first; the loop goes on until the limit turns a
        // read into a failure.
        while ((got.last = stream.Read(buffer, sizeof(buffer))) > 0) {
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(got.last, -1) << c.name;
        EXPECT_EQ(stream.LastError().kind, HTTPFailure::TimedOut) << c.name;
        // The head's limit ends the head cases at about 0.5 s, the deadline
        // the body cases at about 1 s; wide margins for a loaded machine.
        EXPECT_LT(seconds, c.deadline ? 3.0 : 2.5) << c.name;
        // The lower bounds show that the right limit fired: a body case stopped by the head's 0.5
        // s would end well before 0.9 s.
        EXPECT_GT(seconds, c.deadline ? 0.9 : 0.4) << c.name;
    }
}

TEST(HTTPIoReplies, InterimRepliesWithoutAnEndAreCut)
{
    LoopbackServer server([&](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        // With an empty head the 102 replies start at once and no final reply follows them. The
        // count of interim replies has to end the exchange, which is why Protocol and not TimedOut
        // is expected.
        drip(s, fd, "", "HTTP/1.1 102 Processing\r\n\r\n");
    });
    HTTP_Io stream;
    EXPECT_EQ(stream.SetTo(loopback_url(server.Port(), "/").c_str(), 0, true), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(stream.LastError().kind, HTTPFailure::Protocol);
    EXPECT_STREQ(stream.LastError().detail, "too many interim replies");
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
    // The relative Location replaces what follows the last slash of the old path, and the old
    // query goes with it: /old/a?x=1 and ../new/b give /old/../new/b. The dots are sent as they
    // are, not folded to /new/b.
    EXPECT_EQ(std::string(stream.GetURL()), loopback_url(server.Port(), "/old/../new/b"));
    char buffer[8];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 3);
    EXPECT_EQ(server.Requests().back().rfind("GET /old/../new/b HTTP/1.1\r\n", 0), 0u)
        << "the GET goes where the HEAD was sent on to";
}

TEST(HTTPIoReplies, FailuresAreOneLineOfWords)
{
    // The initialisers give the kind, the status code, the host and the detail. The code is 0 for
    // failures that come before an HTTP answer; where there is one, the sentence includes it, even
    // with an empty detail as in the 204 case.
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
