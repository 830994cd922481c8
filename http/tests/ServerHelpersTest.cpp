// SPDX-License-Identifier: GPL-3.0-or-later
#include <crypt.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "http/HTMLError.h"
#include "http/HTTPMessage.h"
#include "http/tests/TestStreams.h"

namespace
{

std::string page_of(BMallocIO* io)
{
    return std::string(static_cast<const char*>(io->Buffer()), io->BufferLength());
}

std::string base64(const std::string& in)
{
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32 group = uint32(uchar(in[i])) << 16;
        if (i + 1 < in.size())
            group |= uint32(uchar(in[i + 1])) << 8;
        if (i + 2 < in.size())
            group |= uint32(uchar(in[i + 2]));
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < in.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < in.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

} // namespace

TEST(HTMLError, PageIsHeadMessageTailFromTheStart)
{
    HTMLError page("Oops <b>&</b>");
    EXPECT_EQ(page.Position(), 0);
    EXPECT_EQ(page_of(&page), std::string(kMessageHead) + "Oops <b>&</b>" + kMessageTail)
        << "the text goes in unescaped";
    EXPECT_EQ(strlen(kMessageHead), 55u);
    EXPECT_EQ(strlen(kMessageTail), 25u);
}

TEST(SetHTMLMessage, NotFoundPageIs102Bytes)
{
    HTTPResponse response;
    HTMLError* page = response.SetHTMLMessage(404, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(response.GetStartLine(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(response.GetStatusCode(), 404);
    EXPECT_EQ(response.GetMessageBody(), page);
    EXPECT_EQ(response.htmlBody, page);
    EXPECT_EQ(response.GetContentLength(), 102);
    EXPECT_EQ(page_of(page), std::string(kMessageHead) + "HTTP/1.1 404 Not Found" + kMessageTail);
    ASSERT_EQ(response.CountHeaders(), 2);
    EXPECT_STREQ(response.HeaderAt(0), "Content-Length: 102");
    EXPECT_STREQ(response.HeaderAt(1), "Content-Type: text/html");
}

TEST(SetHTMLMessage, SuccessWithoutMessageHasNoPage)
{
    HTTPResponse response;
    EXPECT_EQ(response.SetHTMLMessage(200, nullptr), nullptr);
    EXPECT_STREQ(response.GetStartLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(response.GetMessageBody(), nullptr);
    EXPECT_EQ(response.CountHeaders(), 0);
    EXPECT_EQ(response.GetContentLength(), 0);

    HTMLError* page = response.SetHTMLMessage(200, "fine");
    ASSERT_NE(page, nullptr) << "a message makes a page whatever the code";
    EXPECT_EQ(response.GetContentLength(), 55 + 4 + 25);
}

TEST(SetHTMLMessage, SecondCallReplacesThePageAndAddsHeadersAgain)
{
    HTTPResponse response;
    response.SetHTMLMessage(500, "first");
    HTMLError* second = response.SetHTMLMessage(503, "second");
    EXPECT_EQ(response.GetMessageBody(), second);
    EXPECT_EQ(response.CountHeaders(), 4);
    EXPECT_STREQ(response.GetStartLine(), "HTTP/1.1 503 Service Unavailable");
}

TEST(SetHTMLMessage, DeletingTheBodyAlsoForgetsThePage)
{
    HTTPResponse response;
    response.SetHTMLMessage(404, nullptr);
    EXPECT_EQ(response.DeleteMessageBody(), B_OK);
    EXPECT_EQ(response.htmlBody, nullptr) << "the page must not be deleted twice";
    EXPECT_EQ(response.DeleteMessageBody(), -1);
}

TEST(SendReply, FullAndSimpleForms)
{
    HTTPRequest request;
    HTTPResponse response;
    response.SetHTMLMessage(404, nullptr);
    EXPECT_EQ(request.SendReply(&response), -1) << "no reply stream";

    ScriptedIO wire;
    request.SetReplyIO(&wire);
    EXPECT_EQ(request.SendReply(&response), 102);
    std::string sent = wire.Written();
    EXPECT_EQ(sent.substr(0, 24), "HTTP/1.1 404 Not Found\r\n");
    EXPECT_NE(sent.find("\r\nContent-Length: 102\r\nContent-Type: text/html\r\n\r\n<HTML>"),
              std::string::npos);

    HTTPRequest old;
    old.SetRequestLine("GET /x");
    ScriptedIO oldWire;
    old.SetReplyIO(&oldWire);
    HTTPResponse page;
    page.SetHTMLMessage(404, nullptr);
    EXPECT_EQ(old.SendReply(&page), 102);
    EXPECT_EQ(oldWire.Written().substr(0, 6), "<HTML>")
        << "an old-form request gets the body alone";
}

TEST(BasicAuthenticate, PlainCredentials)
{
    const struct {
        std::string header;
        const char* user;
        const char* password;
        bool ok;
    } cases[] = {
        {"Basic " + base64("alice:secret"), "alice", "secret", true},
        {"Basic " + base64("alice:secret:more"), "alice", "secret", true},
        {"basic " + base64("alice:secret"), "alice", "secret", false},
        {"Basic " + base64("alice:wrong"), "alice", "secret", false},
        {"Basic " + base64("bob:secret"), "alice", "secret", false},
        {"Basic " + base64("alice:"), "alice", "", true},
        {"Basic " + base64("alice:"), "alice", "secret", false},
        {"Basic " + base64("alice:x"), "alice", "", false},
        {"XBasicY " + base64("alice:secret"), "alice", "secret", true},
        {"Basic", "alice", "secret", false},
        {"", "", "", true}, // no scheme word
        {"Basic !!!!", "alice", "secret", false},
    };
    for (const auto& c : cases) {
        bool expected = c.ok && !c.header.empty();
        EXPECT_EQ(basic_authenticate(c.header.c_str(), c.user, c.password, false), expected)
            << c.header;
    }
}

TEST(BasicAuthenticate, EncryptedPassword)
{
    crypt_data data{};
    const char* hash = crypt_r("secret", "$6$saltsalt$", &data);
    ASSERT_NE(hash, nullptr);
    std::string stored = hash;
    std::string good = "Basic " + base64("alice:secret");
    std::string bad = "Basic " + base64("alice:secreT");
    EXPECT_TRUE(basic_authenticate(good.c_str(), "alice", stored.c_str(), true));
    EXPECT_FALSE(basic_authenticate(bad.c_str(), "alice", stored.c_str(), true));
    EXPECT_FALSE(basic_authenticate(good.c_str(), "alice", "not a hash", true));
}

TEST(BasicAuthenticate, LongCredentialsStayInTheirBuffers)
{
    std::string header = "Basic " + base64(std::string(2000, 'u') + ":" + std::string(2000, 'p'));
    GuardedText text(header);
    EXPECT_FALSE(basic_authenticate(text.get(), "u", "p", false));
}
