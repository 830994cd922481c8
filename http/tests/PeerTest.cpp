// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP_Io against real peers over loopback: nginx for persistent and
// closing responses, resumption and bodies without a length; tinyproxy for
// the proxy form.

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

#include "http/HTTP_Io.h"
#include "http/SocketCalls.h"
#include "http/tests/Peers.h"

namespace
{

// A linear congruential generator with a fixed seed makes the bytes, so the same size gives the
// same content on each run and a mismatch can be reproduced.
std::string pattern(size_t size)
{
    std::string content(size, '\0');
    uint32 state = 12345;
    for (char& c : content) {
        state = state * 1103515245 + 12345;
        // The top byte is taken because the low bits of such a generator cycle quickly: the lowest
        // byte repeats every 256 steps, which would hide a range resumed at an offset wrong by
        // 256.
        c = char(state >> 24);
    }
    return content;
}

// Collects the body until Read returns 0. Without `failures` the first negative result ends the
// loop and the partial body is returned; with it, up to five are counted and retried and the sixth
// gives up. The counter is not cleared here, so callers start it at 0.
std::string read_all(HTTP_Io& stream, size_t chunk, int* failures = nullptr,
                     int injectAfterBytes = -1)
{
    std::string all;
    std::string buffer(chunk, '\0');
    for (int round = 0; round < 100000; round++) {
        // Checked only between reads, so the fault comes at or after the threshold: with
        // 65536-byte reads that all come back full, 300000 is first passed at 327680, after the
        // fifth. Setting -1 afterwards keeps it to one injection.
        if (injectAfterBytes >= 0 && all.size() >= size_t(injectAfterBytes)) {
            socket_fail_call(SocketCall::Recv, 1, ECONNRESET);
            injectAfterBytes = -1;
        }
        ssize_t n = stream.Read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (failures == nullptr || ++*failures > 5)
                break;
            continue;
        }
        all.append(buffer.data(), size_t(n));
    }
    return all;
}

class NginxTest : public testing::Test
{
protected:
    // One nginx serves the whole suite and its documents stay between tests, so each test puts its
    // content under a path of its own.
    static void SetUpTestSuite() { sServer = new peers::Nginx; }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }
    // The constructor reports trouble only through Error(); a fatal failure here keeps the test
    // body from running against a dead server.
    void SetUp() override { ASSERT_TRUE(sServer->Error().empty()) << sServer->Error(); }
    void TearDown() override { socket_reset_faults(); }

    static peers::Nginx* sServer;
};

peers::Nginx* NginxTest::sServer = nullptr;

} // namespace

TEST_F(NginxTest, PersistentResponseKeepsTheConnectionAfterTheBody)
{
    ASSERT_TRUE(sServer->Put("/ten.txt", "0123456789"));
    HTTP_Io stream;
    ASSERT_EQ(stream.SetTo(sServer->Url("/ten.txt").c_str(), 0, true), B_OK);
    int64 size = 0;
    EXPECT_EQ(stream.GetSize(&size), B_OK);
    EXPECT_EQ(size, 10);
    char buffer[4096];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    // The connection is still open here, so the end has to come from the announced length, and
    // asking again must not wait for more.
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
    EXPECT_NE(stream.connection, nullptr) << "nginx answered HTTP/1.1 without Connection: close";
    int32 code = 0;
    stream.GetStatusCode(&code);
    EXPECT_EQ(code, 200);
}

TEST_F(NginxTest, ClosingResponseEndsTheConnectionWithTheBody)
{
    ASSERT_TRUE(sServer->Put("/close/ten.txt", "abcdefghij"));
    HTTP_Io stream(sServer->Url("/close/ten.txt").c_str(), 0, false);
    char buffer[4096];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 10);
    // Already gone after the read that delivered the last byte, before any Read has returned 0.
    EXPECT_EQ(stream.connection, nullptr);
    EXPECT_NE(stream.FindHeader("Connection: close", nullptr, 0), nullptr);
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 0);
    // A new position is asked for with a Range: nginx answers 206.
    EXPECT_EQ(stream.Seek(4, SEEK_SET), 4);
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 6);
    EXPECT_EQ(std::string(buffer, 6), "efghij");
}

TEST_F(NginxTest, DroppedConnectionResumesWithARange)
{
    std::string content = pattern(1 << 20);
    ASSERT_TRUE(sServer->Put("/big.bin", content));
    HTTP_Io stream(sServer->Url("/big.bin").c_str(), 0, false);
    int failures = 0;
    // Comparing to a bool keeps a failure from printing a megabyte of binary.
    EXPECT_EQ(read_all(stream, 64 * 1024, &failures, 300000) == content, true);
    EXPECT_EQ(failures, 1);
    EXPECT_NE(sServer->AccessLog().find("\" 206 "), std::string::npos)
        << "the rest was asked for with a Range";
}

TEST_F(NginxTest, ReadAtAndSeekFromTheEnd)
{
    std::string content = pattern(100000);
    ASSERT_TRUE(sServer->Put("/mid.bin", content));
    HTTP_Io stream(sServer->Url("/mid.bin").c_str(), 0, true);
    char buffer[100];
    // The offset counts back from the end, unlike lseek: 100000 - 10 = 99990.
    EXPECT_EQ(stream.Seek(10, SEEK_END), 99990) << "from the size the HEAD announced";
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), 10);
    EXPECT_EQ(std::string(buffer, 10), content.substr(99990));
    ASSERT_EQ(stream.ReadAt(50000, buffer, sizeof(buffer)), 100);
    EXPECT_EQ(std::string(buffer, 100), content.substr(50000, 100));
}

TEST_F(NginxTest, BodyWithoutLengthEndsWithTheConnection)
{
    std::string content = pattern(50000);
    ASSERT_TRUE(sServer->Put("/ssi/page.txt", content));
    HTTP_Io stream(sServer->Url("/ssi/page.txt").c_str(), 0, false);
    EXPECT_EQ(read_all(stream, 4096) == content, true);
    EXPECT_EQ(stream.FindHeader("Content-Length", nullptr, 0), nullptr)
        << "nginx sent a length after all";
    int64 size = 0;
    // The size stays unknown even after all 50000 bytes have been read.
    EXPECT_EQ(stream.GetSize(&size), B_BAD_VALUE);
}

TEST_F(NginxTest, MissingResourceIsAFailureThatCarriesTheStatus)
{
    HTTP_Io stream;
    ASSERT_EQ(stream.SetTo(sServer->Url("/nothing/here").c_str(), 0, true), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(stream.LastError().kind, HTTPFailure::Status);
    EXPECT_EQ(stream.LastError().statusCode, 404);
    // With false, SetTo succeeds before the status is known, so the 404 surfaces at the first
    // Read.
    ASSERT_EQ(stream.SetTo(sServer->Url("/nothing/here").c_str(), 0, false), B_OK);
    char buffer[64];
    EXPECT_EQ(stream.Read(buffer, sizeof(buffer)), -1) << "the 404 page is not the document";
    EXPECT_EQ(stream.LastError().statusCode, 404);
}

TEST_F(NginxTest, UseProxyGoesThroughTinyproxy)
{
    peers::Tinyproxy proxy;
    ASSERT_TRUE(proxy.Error().empty()) << proxy.Error();
    std::string content = pattern(200000);
    ASSERT_TRUE(sServer->Put("/proxied.bin", content));
    HTTP_Io stream;
    // Set before SetTo, which with true already contacts the server.
    stream.UseProxy("127.0.0.1", proxy.Port());
    ASSERT_EQ(stream.SetTo(sServer->Url("/proxied.bin").c_str(), 0, true), B_OK);
    EXPECT_EQ(read_all(stream, 16384) == content, true);
    EXPECT_NE(stream.FindHeader("Via", nullptr, 0), nullptr) << "no Via header from the proxy";
    EXPECT_NE(proxy.Log().find("/proxied.bin"), std::string::npos);
}
