// SPDX-License-Identifier: GPL-3.0-or-later
// Bodies sent gzip or deflate coded, served on loopback: inflated while
// they are read, whatever their framing; a cut or broken stream fails in
// words; the reader's limit bounds the inflated bytes.

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "http/ConnectionPool.h"
#include "http/HTTP_Io.h"
#include "http/tests/Compress.h"
#include "http/tests/LoopbackServer.h"

namespace
{

// Sends coded replies from a LoopbackServer and reads them back through HTTP_Io, comparing the
// text, the last return of Read, the position and the request headers. A body goes from page
// through zlib_compress and, for some replies, chunked; the server's handler sends it, and
// read_limited drains the stream on the test's side. The handlers capture by reference, so the
// strings they send are declared before the server. SetAcceptCompressed comes before the request,
// since it decides both the header sent and whether the reply is inflated.
std::string chunked(const std::string& body, size_t piece)
{
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece) {
        std::string part = body.substr(at, piece);
        char size[16];
        // The size line is hexadecimal and counts this part alone: 2000 bytes in pieces of 777
        // give 309, 309 and 1be. The piece must be above 0 for the loop to advance.
        snprintf(size, sizeof(size), "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Over 120,000 bytes, so reading it takes many turns of the 3000-byte buffer, and the line numbers
// make a lost or repeated stretch show up in the comparison.
std::string page()
{
    std::string text;
    for (int i = 0; i < 2000; i++)
        text += "WAZ558-251800- ... RAIN LIKELY. HIGHS IN THE LOWER 50S. LINE " +
                std::to_string(i) + "\n";
    return text;
}

struct Served {
    std::string head; // status line and headers, without the empty line
    std::string body; // as sent
};

// Reads until limit bytes are in or Read returns 0 at the end or -1 on failure, and leaves that
// last return in *last. Stopping at the limit leaves a positive count there, so a caller that
// wants to see the end passes one byte more than it expects.
std::string read_limited(HTTP_Io& stream, size_t limit, ssize_t* last)
{
    std::string all;
    char buffer[3000];
    while (all.size() < limit) {
        // Capped so that the stream is never asked for more than the limit; the position check on
        // the large body needs this to be exact.
        size_t want = std::min(sizeof(buffer), limit - all.size());
        *last = stream.Read(buffer, want);
        if (*last <= 0)
            break;
        all.append(buffer, size_t(*last));
    }
    return all;
}

} // namespace

TEST(CompressedBodies, InflatedWhateverTheFraming)
{
    const std::string text = page();
    const std::string gzip = zlib_compress(text, 15 + 16);
    const std::string zlib = zlib_compress(text, 15);
    const std::string raw = zlib_compress(text, -15);
    // Content-Length counts the bytes as sent, so the coded string is passed here, not the text.
    auto length = [](const std::string& body) {
        return "Content-Length: " + std::to_string(body.size()) + "\r\n";
    };
    // The cut row gives no length, so the connection's end could pass for the body's end and only
    // the unfinished gzip stream shows the loss. The last row has a correct length but plain text
    // for a body, so there the inflating fails, not the framing.
    struct Case {
        const char* name;
        Served reply;
        bool whole;         // the text reads whole; else the read fails
        const char* detail; // of the failure
    } cases[] = {
        {"gzip, length",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n" + length(gzip), gzip},
         true,
         ""},
        {"gzip, chunked",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
          chunked(gzip, 777)},
         true,
         ""},
        {"gzip, the connection's end",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: GZIP\r\nConnection: close\r\n", gzip},
         true,
         ""},
        {"deflate",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n" + length(zlib), zlib},
         true,
         ""},
        {"raw deflate",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\n" + length(raw), raw},
         true,
         ""},
        {"not coded", {"HTTP/1.1 200 OK\r\n" + length(text), text}, true, ""},
        {"cut inside the stream",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nConnection: close\r\n",
          gzip.substr(0, gzip.size() / 2)},
         false,
         "the reply ended inside its body"},
        {"not gzip at all",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n" + length(text), text},
         false,
         "a compressed body that cannot be inflated"},
    };
    for (const Case& c : cases) {
        // A server for each case, so that Requests()[0] below is this case's own request.
        LoopbackServer server([&](LoopbackServer& s, int fd, int) {
            s.ReadHead(fd);
            // The head already ends with a line end; one more makes the empty line that closes the
            // headers.
            LoopbackServer::Send(fd, c.reply.head + "\r\n" + c.reply.body);
        });
        HTTP_Io stream;
        stream.SetAcceptCompressed(true);
        ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/page").c_str(), 0, false), B_OK);
        ssize_t last = 0;
        std::string got = read_limited(stream, text.size() + 1, &last);
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_NE(server.Requests()[0].find("\r\nAccept-Encoding: gzip, deflate\r\n"),
                  std::string::npos)
            << c.name;
        if (c.whole) {
            EXPECT_EQ(got, text) << c.name;
            EXPECT_EQ(last, 0) << c.name << ": " << stream.LastError().detail;
            // The position counts inflated bytes, not those that came over the wire.
            EXPECT_EQ(stream.Position(), off_t(text.size())) << c.name;
        } else {
            // Text inflated before the failure may already have been handed out, so got is not
            // compared here.
            EXPECT_EQ(last, -1) << c.name;
            EXPECT_STREQ(stream.LastError().detail, c.detail) << c.name;
        }
    }
}

TEST(CompressedBodies, TheLimitCountsInflatedBytes)
{
    // 10 MiB of zeros come as some 10 KiB of gzip.
    const std::string bomb = zlib_compress(std::string(10 << 20, '\0'), 15 + 16);
    // The whole coded body is far smaller than the 2 MiB limit below, so a limit that counted wire
    // bytes would never stop this read.
    ASSERT_LT(bomb.size(), 64u * 1024);
    LoopbackServer server([&](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                     std::to_string(bomb.size()) + "\r\n\r\n" + bomb);
    });
    HTTP_Io stream;
    stream.SetAcceptCompressed(true);
    ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/alerts").c_str(), 0, false), B_OK);
    const size_t limit = (2 << 20) + 1;
    ssize_t last = 0;
    std::string got = read_limited(stream, limit, &last);
    EXPECT_EQ(got.size(), limit);
    EXPECT_EQ(stream.Position(), off_t(limit)) << "no more was inflated than the reader took";
    int64 size = 0;
    EXPECT_EQ(stream.GetSize(&size), B_BAD_VALUE) << "the compressed length is not the body's";
}

TEST(CompressedBodies, NotAskedNotInflatedAndARangeAsksForPlainBytes)
{
    const std::string gzip = zlib_compress(page(), 15 + 16);
    LoopbackServer server([&](LoopbackServer& s, int fd, int) {
        s.ReadHead(fd);
        LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                     std::to_string(gzip.size()) + "\r\n\r\n" + gzip);
    });
    HTTP_Io stream;
    ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/page").c_str(), 0, false), B_OK);
    ssize_t last = 0;
    // The server sends gzip although it was not asked to, and the bytes must come through as sent.
    EXPECT_EQ(read_limited(stream, gzip.size() + 1, &last), gzip);
    EXPECT_EQ(server.Requests()[0].find("Accept-Encoding"), std::string::npos);

    HTTP_Io ranged;
    ranged.SetAcceptCompressed(true);
    ASSERT_EQ(ranged.SetTo(loopback_url(server.Port(), "/page").c_str(), 0, false), B_OK);
    // SetTo has sent no request yet, so this Seek makes the server's second one. A range counts
    // bytes of the coded form, and a gzip stream cannot be inflated from its middle, so plain
    // bytes are asked for.
    ranged.Seek(100, SEEK_SET);
    ASSERT_GE(server.Requests().size(), 2u);
    EXPECT_NE(server.Requests()[1].find("Range: bytes=100-"), std::string::npos);
    EXPECT_EQ(server.Requests()[1].find("Accept-Encoding"), std::string::npos);
}

TEST(CompressedBodies, AnInflatedReplyLeavesItsConnectionForTheNext)
{
    const std::string text = page();
    const std::string gzip = zlib_compress(text, 15 + 16);
    LoopbackServer server([&](LoopbackServer& s, int fd, int) {
        // An empty head means the client has closed, so one connection can carry all three
        // requests.
        while (!s.ReadHead(fd).empty())
            LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n"
                                     "Transfer-Encoding: chunked\r\n\r\n" +
                                         chunked(gzip, 1000));
    });
    auto pool = std::make_shared<HTTPConnectionPool>();
    for (int i = 0; i < 3; i++) {
        HTTP_Io stream;
        stream.UsePool(pool);
        stream.SetAcceptCompressed(true);
        ASSERT_EQ(stream.SetTo(loopback_url(server.Port(), "/page").c_str(), 0, false), B_OK);
        ssize_t last = 0;
        // The gzip stream ends before the closing zero chunk does. That chunk must be consumed
        // too, or its bytes would stand in front of the next reply on the kept connection.
        EXPECT_EQ(read_limited(stream, text.size() + 1, &last), text);
        EXPECT_EQ(last, 0);
    }
    // Dropping the last reference closes the kept connection, which lets the handler's loop see an
    // empty head and return.
    pool.reset();
    EXPECT_EQ(server.Connections(), 1);
}
