// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "http/HTTPMessage.h"
#include "http/tests/TestStreams.h"

// Exercises the header list and the request and response messages that use it, with scripted
// streams in place of a connection. Sending puts the start line and headers into one write and
// then copies the body. Receiving reads the head, stores its fields and leaves the body in the
// stream, which is attached to the message when a length is given. The counts returned are built
// from line lengths plus 2 for a line end, so many expectations are written as such sums. A list
// or message can be reset and used again, and must then behave like a fresh one.
TEST(FieldList, AddFindRemoveKeepOrder)
{
    FieldList list;
    EXPECT_TRUE(list.AddField("Host", "h"));
    EXPECT_TRUE(list.AddField("Content-Length: 42", -1));
    // The number is how much of the text to take, -1 meaning all of it: the first 8 characters are
    // "X-Cut: a".
    EXPECT_TRUE(list.AddField("X-Cut: abcdef", 8));
    ASSERT_EQ(list.CountItems(), 3);
    EXPECT_STREQ(static_cast<const char*>(list.ItemAt(0)), "Host: h");
    EXPECT_STREQ(static_cast<const char*>(list.ItemAt(2)), "X-Cut: a");

    char value[16];
    EXPECT_STREQ(list.FindField("content-length", value, sizeof(value)), "Content-Length: 42");
    EXPECT_STREQ(value, "42");
    // A size of 2 leaves room for one character and the terminator, so 42 is cut to 4 while the
    // line is still found.
    EXPECT_NE(list.FindField("Content-Length", value, 2), nullptr);
    EXPECT_STREQ(value, "4");

    strxcpy(value, "junk", sizeof(value) - 1);
    EXPECT_EQ(list.FindField("Missing", value, sizeof(value)), nullptr);
    EXPECT_STREQ(value, "") << "no match empties the value";

    EXPECT_TRUE(list.RemoveFieldByName("HOST"));
    EXPECT_FALSE(list.RemoveFieldByName("Host"));
    EXPECT_FALSE(list.RemoveField("X-Cut: a")) << "only the very item, not an equal text";
    EXPECT_TRUE(list.RemoveField(static_cast<const char*>(list.ItemAt(1))));
    EXPECT_EQ(list.CountItems(), 1);
    list.MakeEmpty();
    EXPECT_EQ(list.CountItems(), 0);
}

TEST(FieldList, NameIsAPrefixAndMayCarryAValue)
{
    FieldList list;
    list.AddField("Content-Length-Extra: 1", -1);
    list.AddField("connection: CLOSE", -1);
    list.AddField("Connection:close", -1);
    char value[16];
    EXPECT_STREQ(list.FindField("Content-Length", value, sizeof(value)), "Content-Length-Extra: 1");
    EXPECT_STREQ(value, "1");
    // The search text is compared as a plain prefix of the line, blank included and without regard
    // to case. That passes over the first entry and uses up the whole of the second.
    EXPECT_STREQ(list.FindField("Connection: close", value, sizeof(value)), "connection: CLOSE");
    EXPECT_STREQ(value, "") << "no whitespace behind the matched part: empty value";

    FieldList other;
    other.AddField("Connection:close", -1);
    other.AddField("Connection: keep-alive, close", -1);
    // The first line lacks the blank and the second has another token in front, so neither begins
    // with the searched text. A null value of size 0 asks for the line alone.
    EXPECT_EQ(other.FindField("Connection: close", nullptr, 0), nullptr);
}

TEST(FieldList, ValueKeepsTrailingBlanks)
{
    FieldList list;
    list.AddField("X-A:   padded  ", -1);
    char value[32];
    list.FindField("X-A", value, sizeof(value));
    EXPECT_STREQ(value, "padded  ");
}

namespace
{

class TestMessage : public HTTPMessage
{
public:
    int32 ReceiveMessage(BDataIO* stream) override { return ReceiveStartLine(stream); }
};

} // namespace

TEST(HTTPMessage, FreshAndInitialisedMessages)
{
    HTTPResponse response;
    EXPECT_STREQ(response.GetVersion(), "HTTP/1.1");
    EXPECT_STREQ(response.GetStartLine(), "");
    EXPECT_EQ(response.GetContentLength(), 0);
    EXPECT_EQ(response.GetMessageBody(), nullptr);
    EXPECT_EQ(response.htmlBody, nullptr);

    HTTPRequest request;
    EXPECT_EQ(request.GetPort(), 80);
    EXPECT_EQ(request.GetReplyIO(), nullptr);
    EXPECT_STREQ(request.GetRemoteHost(), "");

    ScriptedIO body("x");
    request.SetVersion("HTTP/1.0");
    request.AddHeader("A", "b");
    request.SetMessageBody(&body);
    request.SetContentLength(7);
    request.SetBodyBuffering(true);
    request.SetStartLine("GET / HTTP/1.0");
    request.InitMessage();
    EXPECT_STREQ(request.GetVersion(), "HTTP/1.1");
    EXPECT_EQ(request.CountHeaders(), 0);
    EXPECT_EQ(request.GetMessageBody(), nullptr);
    EXPECT_EQ(request.GetContentLength(), 0);
    EXPECT_FALSE(request.bodyBuffering);
    EXPECT_STREQ(request.GetStartLine(), "");
}

TEST(HTTPMessage, SettersCutAtTheFieldLimits)
{
    HTTPRequest request;
    std::string longText(5000, 'v');
    request.SetVersion(longText.c_str());
    EXPECT_EQ(strlen(request.GetVersion()), 15u);
    request.SetStartLine(longText.c_str());
    EXPECT_EQ(strlen(request.GetStartLine()), 4095u);
    request.SetRemoteHost(longText.c_str());
    EXPECT_EQ(strlen(request.GetRemoteHost()), 63u);
    EXPECT_EQ(request.HeaderAt(0), nullptr);
    EXPECT_EQ(request.HeaderAt(-1), nullptr);
}

TEST(HTTPMessage, SendMessageWritesTheHeadInOneWriteAndCounts40)
{
    HTTPRequest request;
    request.SetRequestLine("GET", "/");
    request.AddHeader("Host", "h");
    request.AddHeader("User-Agent", "a");
    ScriptedIO wire;
    // The lines with their ends make 16 + 9 + 15. The empty line that closes the head is written
    // but not counted, so 42 bytes go out.
    EXPECT_EQ(request.SendMessage(&wire, false), 40);
    ASSERT_EQ(wire.writes.size(), 1u);
    EXPECT_EQ(wire.writes[0], "GET / HTTP/1.1\r\nHost: h\r\nUser-Agent: a\r\n\r\n");
}

TEST(HTTPMessage, SimpleFormsAndBodies)
{
    ScriptedIO body("hello world");
    HTTPRequest request;
    request.SetRequestLine("GET /x");
    request.AddHeader("Host", "h");
    // The simple form leaves out headers and body, so this stream is still unread when the
    // response below sends it.
    request.SetMessageBody(&body);
    ScriptedIO wire;
    EXPECT_EQ(request.SendMessage(&wire, true), 8) << "the start line alone";
    EXPECT_EQ(wire.Written(), "GET /x\r\n");

    HTTPResponse response;
    response.SetStatusLine(200);
    response.AddHeader("Content-Length", "5");
    response.SetMessageBody(&body);
    response.SetContentLength(5);
    ScriptedIO simpleWire;
    // The content length limits the copy: 5 of the 11 bytes are taken. That leaves the stream at "
    // world", which is why the full response gets a new one.
    EXPECT_EQ(response.SendMessage(&simpleWire, true), 5);
    EXPECT_EQ(simpleWire.Written(), "hello") << "a simple response is the body only";

    ScriptedIO fullBody("HELLO and more");
    response.SetMessageBody(&fullBody);
    ScriptedIO fullWire;
    // The head of 17 + 19 + 2 bytes is sent but is not in this result, while the buffered request
    // in the next test returns head and body added up.
    EXPECT_EQ(response.SendMessage(&fullWire, false), 5) << "the body's count alone";
    EXPECT_EQ(fullWire.Written(), "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nHELLO");
}

TEST(HTTPMessage, BufferedBodyGoesOutAfterTheHead)
{
    ScriptedIO body(std::string(100, 'b'));
    HTTPRequest request;
    request.SetRequestLine("POST", "/p");
    request.SetMessageBody(&body);
    request.SetBodyBuffering(true);
    ScriptedIO wire;
    // "POST /p HTTP/1.1" and its line end are 18 characters. No content length was set, so the
    // body is copied until its stream ends.
    EXPECT_EQ(request.SendMessage(&wire, false), 18 + 100);
    ASSERT_EQ(wire.writes.size(), 2u) << "one write for the head, one for the buffered body";
    EXPECT_EQ(wire.writes[1], std::string(100, 'b'));
}

TEST(HTTPMessage, FailedFlushGivesMinusOne)
{
    HTTPRequest request;
    request.SetRequestLine("GET", "/");
    request.AddHeader("Host", "h");
    ScriptedIO failing;
    failing.failWrites = 1;
    EXPECT_EQ(request.SendMessage(&failing, false), -1);
    EXPECT_EQ(request.SendHeaders(&failing, false), 16 + 9);
}

TEST(HTTPMessage, VeryLongLinesKeepTheirLineEnd)
{
    HTTPRequest request;
    std::string target = "/" + std::string(5000, 'p');
    request.SetRequestLine("GET", target.c_str());
    request.AddHeader("Host", "h");
    ScriptedIO wire;
    ASSERT_GT(request.SendMessage(&wire, false), 0);
    std::string sent = wire.Written();
    std::string line(request.GetStartLine());
    ASSERT_EQ(line.size(), 4095u);
    // The line end has to be added after the cut. Were both cut together, the Host line would run
    // into the request line.
    EXPECT_EQ(sent.substr(0, line.size() + 2), line + "\r\n");
    EXPECT_EQ(sent.substr(line.size() + 2), "Host: h\r\n\r\n");
}

TEST(HTTPResponse, ReceiveMessageCounts38AndLeavesTheBodyInTheStream)
{
    ScriptedIO wire("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    HTTPResponse response;
    // 17 for the status line, 19 for the length field and 2 for the empty line, which is counted
    // here although SendMessage leaves it out.
    EXPECT_EQ(response.ReceiveMessage(&wire), 38);
    EXPECT_STREQ(response.GetVersion(), "HTTP/1.0");
    EXPECT_EQ(response.GetStatusCode(), 200);
    EXPECT_EQ(response.GetContentLength(), 5);
    // The body is not read: the message points at the stream the head came from, which must
    // therefore outlive any use of the body.
    EXPECT_EQ(response.GetMessageBody(), &wire);
    EXPECT_STREQ(response.GetStartLine(), "HTTP/1.0 200 OK");
    EXPECT_EQ(wire.Rest(), "hello");
}

struct HeadCase {
    std::string wire;
    // What ReceiveMessage should return: the length of each line plus 2, with the closing empty
    // line included. An empty line skipped in front does not count.
    int32 count;
    int32 status;
    std::vector<std::string> headers;
    // What must remain in the stream; reading past the head would eat the start of the body.
    std::string rest;
};

TEST(HTTPResponse, ReceiveHeadTable)
{
    // In the first folded entry the lines have 15, 6 and 3 characters, so 17 + 8 + 5 and 2 for the
    // empty line make 32. Both blanks in front of the 2 become a single one in the stored field.
    const HeadCase cases[] = {
        // bare line feeds still count their length + 2
        {"HTTP/1.1 204 No Content\nX: 1\n\nrest", 25 + 6 + 2, 204, {"X: 1"}, "rest"},
        // continuation lines: a space is kept, a tab is not
        {"HTTP/1.1 200 OK\r\nX-A: 1\r\n  2\r\n\r\n", 17 + 8 + 5 + 2, 200, {"X-A: 1 2"}, ""},
        {"HTTP/1.1 200 OK\r\nX-A: 1\r\n\t2\r\n\r\n", 17 + 8 + 4 + 2, 200, {"X-A: 12"}, ""},
        // an empty line before the status line is skipped
        {"\r\nHTTP/1.1 301 Moved\r\nLocation: /x\r\n\r\n", 20 + 14 + 2, 301, {"Location: /x"}, ""},
        // no status code: 0
        {"HTTP/1.1\r\n\r\n", 10 + 2, 0, {}, ""},
        {"HTTP/1.1 abc\r\n\r\n", 14 + 2, 0, {}, ""},
    };
    for (const HeadCase& c : cases) {
        ScriptedIO wire(c.wire);
        HTTPResponse response;
        EXPECT_EQ(response.ReceiveMessage(&wire), c.count) << c.wire;
        EXPECT_EQ(response.GetStatusCode(), c.status) << c.wire;
        ASSERT_EQ(response.CountHeaders(), int32(c.headers.size())) << c.wire;
        for (size_t i = 0; i < c.headers.size(); i++)
            EXPECT_STREQ(response.HeaderAt(int32(i)), c.headers[i].c_str()) << c.wire;
        EXPECT_EQ(wire.Rest(), c.rest) << c.wire;
        EXPECT_EQ(response.GetMessageBody(), nullptr) << "no Content-Length, no body attached";
    }
}

TEST(HTTPResponse, EndOfStreamInsideTheHeadFailsAndKeepsWhatWasRead)
{
    const char* cut[] = {"", "HTTP/1.1 200", "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2", "\r\n"};
    for (const char* text : cut) {
        ScriptedIO wire(text);
        HTTPResponse response;
        EXPECT_EQ(response.ReceiveMessage(&wire), -1) << text;
    }
    // "B: 2" has its line end, but a field is stored only once the next line shows that it isn't
    // continued. That line breaks off after "C", so only A is kept.
    ScriptedIO wire("HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\nC");
    HTTPResponse response;
    response.ReceiveMessage(&wire);
    EXPECT_STREQ(response.GetStartLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(response.CountHeaders(), 1) << "the pending line is dropped";
}

// Heads that a reader could take for something else than they are. Each
// is refused as a whole (the server answers 400 or 431 and closes, the
// client fails), or read whole; never cut into two messages or lines.
TEST(HTTPMessage, HeadsAreReadWholeOrRefused)
{
    // The name, colon and blank take 8 characters, so length is that of the whole line without its
    // end and must be at least 8.
    auto line_of = [](size_t length) { return "X-Long: " + std::string(length - 8, 'a'); };
    // A line may have 4094 characters. The limit applies to the field after folding, so 4003 and
    // 101 characters fail together though each would pass alone. Range stands behind the long
    // lines because a cut would turn their tail into a line of its own in front of it. The NUL
    // case passes its length of 12, as the string would otherwise end at the NUL. Repeated lengths
    // pass only when they agree, as "3" and " 3 " do.
    struct Case {
        const char* name;
        std::string head; // after the start line, up to and including the empty line
        HeadError error;  // None: read whole
    } cases[] = {
        {"4093 characters", line_of(4093) + "\r\nRange: bytes=1-\r\n\r\n", HeadError::None},
        {"4094 characters", line_of(4094) + "\r\nRange: bytes=1-\r\n\r\n", HeadError::None},
        {"4095 characters", line_of(4095) + "\r\nRange: bytes=1-\r\n\r\n",
         HeadError::HeaderLineTooLong},
        {"4096 characters", line_of(4096) + "\r\nRange: bytes=1-\r\n\r\n",
         HeadError::HeaderLineTooLong},
        {"4094 characters and a bare LF", line_of(4094) + "\n\r\n", HeadError::None},
        {"a field hidden in a long line's tail", line_of(4095) + "Content-Length: 2\r\n\r\nab",
         HeadError::HeaderLineTooLong},
        {"folded lines past the limit",
         "X: " + std::string(4000, 'a') + "\r\n " + std::string(100, 'b') + "\r\n\r\n",
         HeadError::HeaderLineTooLong},
        {"a NUL in a value", std::string("X-A: a\0b\r\n\r\n", 12), HeadError::BadLine},
        {"an escape in a value", "X-A: a\x1b[2Jb\r\n\r\n", HeadError::BadLine},
        {"a CR inside a line", "X-A: a\rContent-Length: 5\r\n\r\n", HeadError::BadLine},
        {"a line without a colon", "A: b\r\nx\r\nbody\r\n\r\n", HeadError::BadLine},
        {"a space before the colon", "Content-Length : 40\r\n\r\n", HeadError::BadLine},
        {"a fold before any field", " cont\r\n\r\n", HeadError::BadLine},
        {"two different lengths", "Content-Length: 0\r\nContent-Length: 40\r\n\r\n",
         HeadError::BadFraming},
        {"the same length twice", "Content-Length: 3\r\nContent-Length:  3 \r\n\r\nabc",
         HeadError::None},
        {"a length that is not a number", "Content-Length: 4x\r\n\r\n", HeadError::BadFraming},
        {"a negative length", "Content-Length: -5\r\n\r\n", HeadError::BadFraming},
        {"a length beside a coding", "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n",
         HeadError::BadFraming},
    };
    for (const Case& c : cases) {
        // Requests and responses must judge a head alike, so every case is read behind both start
        // lines.
        for (const char* start : {"HTTP/1.1 200 OK\r\n", "GET /x HTTP/1.1\r\n"}) {
            ScriptedIO wire(std::string(start) + c.head);
            std::unique_ptr<HTTPMessage> message;
            if (start[0] == 'H')
                message = std::make_unique<HTTPResponse>();
            else
                message = std::make_unique<HTTPRequest>();
            int32 count = message->ReceiveMessage(&wire);
            EXPECT_EQ(message->headError, c.error) << c.name << " / " << start;
            EXPECT_EQ(count < 0, c.error != HeadError::None) << c.name << " / " << start;
            // The search from position 0 tests for a prefix. For an accepted long line the stored
            // field must equal the sent one up to its line end, which proves that nothing was cut
            // off.
            if (c.error == HeadError::None && c.head.rfind("X-Long", 0) == 0) {
                ASSERT_GE(message->CountHeaders(), 1) << c.name;
                EXPECT_EQ(message->HeaderAt(0), c.head.substr(0, c.head.find_first_of("\r\n")))
                    << c.name;
            }
        }
    }
}

TEST(HTTPRequest, ControlBytesInTheRequestLineAreRefused)
{
    // Ending the first text at its NUL, or cutting the third, 4109 characters long, at 4095, would
    // drop the version and leave a line that reads as a simple request without headers. The
    // explicit length of 20 is what carries the NUL into the string.
    for (const std::string& line :
         {std::string("GET /x\0 HTTP/1.1\r\n\r\n", 20), std::string("GET /x\x01 HTTP/1.1\r\n\r\n"),
          std::string("GET /x" + std::string(4094, 'p') + " HTTP/1.1\r\n\r\n")}) {
        ScriptedIO wire(line);
        HTTPRequest request;
        EXPECT_EQ(request.ReceiveMessage(&wire), -1);
        EXPECT_NE(request.headError, HeadError::None);
        EXPECT_STREQ(request.version, "HTTP/1.1") << "never taken for a request of the oldest form";
    }
}

TEST(HTTPResponse, EndlessHeadersAreRefused)
{
    std::string wireText = "HTTP/1.1 200 OK\r\n";
    // A filler line has 112 bytes, far below the limit for a single line, so only the total can
    // cause the refusal.
    while (wireText.size() < size_t(kMAX_HEAD_SIZE) + 10000)
        wireText += "X-Filler: " + std::string(100, 'f') + "\r\n";
    // The closing empty line makes the head complete, so the failure can't come from an early end
    // of the stream.
    ScriptedIO wire(wireText + "\r\n");
    HTTPResponse response;
    EXPECT_EQ(response.ReceiveMessage(&wire), -1);
}

TEST(HTTPResponse, ContentLengthValueIsNotCut)
{
    // This is 2 to the power of 32 plus 1; kept in 32 bits it would become 1.
    ScriptedIO wire("HTTP/1.1 200 OK\r\nContent-Length: 4294967297\r\n\r\n");
    HTTPResponse response;
    response.ReceiveMessage(&wire);
    EXPECT_EQ(response.GetContentLength(), 4294967297);
}

TEST(HTTPResponse, StatusLines)
{
    HTTPResponse response;
    response.SetStatusLine(404);
    EXPECT_STREQ(response.GetStartLine(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(response.GetStatusCode(), 404);
    response.SetStatusLine("299 Custom Text");
    EXPECT_STREQ(response.GetStartLine(), "HTTP/1.1 299 Custom Text");
    EXPECT_EQ(response.GetStatusCode(), 299);
    // Set first, because SetStatusLine builds the line with the version the message holds at that
    // moment.
    response.SetVersion("HTTP/1.0");
    response.SetStatusLine(999);
    EXPECT_STREQ(response.GetStartLine(), "HTTP/1.0 999 Undefined Response");
}

TEST(HTTPRequest, ReceiveRequestsFullAndSimple)
{
    ScriptedIO wire("GET /a?b HTTP/1.0\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
    HTTPRequest request;
    EXPECT_EQ(request.ReceiveMessage(&wire), 19 + 9 + 19 + 2);
    EXPECT_EQ(request.GetMethod(), METHOD_GET);
    EXPECT_STREQ(request.GetVersion(), "HTTP/1.0");
    EXPECT_EQ(request.GetContentLength(), 3);
    EXPECT_EQ(request.GetMessageBody(), &wire);

    // Without a version the line is the whole request. Waiting for headers could block on a client
    // that sends none, so what follows stays in the stream.
    ScriptedIO simple("GET /x\r\nHost: not read\r\n\r\n");
    HTTPRequest old;
    EXPECT_EQ(old.ReceiveMessage(&simple), 8);
    EXPECT_STREQ(old.GetVersion(), "");
    EXPECT_EQ(old.CountHeaders(), 0);
    EXPECT_EQ(simple.Rest(), "Host: not read\r\n\r\n");

    ScriptedIO odd("BREW /pot HTTP/1.1\r\n\r\n");
    HTTPRequest brew;
    EXPECT_GT(brew.ReceiveMessage(&odd), 0);
    EXPECT_EQ(brew.GetMethod(), METHOD_UNKNOWN);
}

TEST(HTTPRequest, RequestLineForms)
{
    HTTPRequest request;
    request.SetRequestLine("HEAD", "/x");
    EXPECT_STREQ(request.GetStartLine(), "HEAD /x HTTP/1.1");
    EXPECT_EQ(request.GetMethod(), METHOD_HEAD);
    request.SetRequestLine("BREW", "/pot");
    EXPECT_STREQ(request.GetStartLine(), "BREW /pot HTTP/1.1");
    EXPECT_EQ(request.GetMethod(), METHOD_UNKNOWN);

    brokenURI uri;
    parse_URI("http://h:81/p;q?r", &uri);
    request.SetRequestLine(METHOD_GET, &uri);
    EXPECT_STREQ(request.GetStartLine(), "GET http://h:81/p;q?r HTTP/1.1");

    // The one-argument form keeps the line as it stands and takes method and version from it,
    // instead of adding the message's own version.
    request.SetRequestLine("DELETE /thing HTTP/1.0");
    EXPECT_EQ(request.GetMethod(), METHOD_DELETE);
    EXPECT_STREQ(request.GetVersion(), "HTTP/1.0");
    char method[16], target[4096], version[16];
    request.GetRequestLine(method, target, version);
    EXPECT_STREQ(method, "DELETE");
    EXPECT_STREQ(target, "/thing");
    EXPECT_STREQ(version, "HTTP/1.0");
    request.ParseURI(&uri);
    EXPECT_STREQ(uri.path, "thing");
    EXPECT_EQ(uri.relative, 1);

    request.SetRequestLine("GET /only");
    EXPECT_STREQ(request.GetVersion(), "");
}

TEST(HTTPRequest, UriRequestLineIsCutAt4095)
{
    // The URL has 9 + 2040 + 1 + 2040 = 4090 characters. With "GET " and " HTTP/1.1" the line
    // would be 4103 long, so the 8 characters cut off are the version.
    std::string url = "http://h/" + std::string(2040, 'p') + "?" + std::string(2040, 'q');
    brokenURI uri;
    parse_URI(url.c_str(), &uri);
    HTTPRequest request;
    request.SetRequestLine(METHOD_GET, &uri);
    EXPECT_EQ(strlen(request.GetStartLine()), 4095u);
}

TEST(FieldList, ResetKeepsTheStorageForTheNextLines)
{
    FieldList list;
    list.AddField("Host: a", -1);
    list.AddField("X-Long", std::string(3000, 'x').c_str()); // a block of its own
    list.AddField("Accept: */*", -1);
    // Kept for comparing addresses only. Reset lets the storage be filled again, so the old text
    // must not be read through these pointers afterwards.
    const void* first = list.ItemAt(0);
    const void* long_ = list.ItemAt(1);
    list.Reset();
    EXPECT_EQ(list.CountItems(), 0);
    list.AddField("Host: b", -1);
    list.AddField("X-Long", std::string(3000, 'y').c_str());
    EXPECT_EQ(list.ItemAt(0), first) << "the first block is filled again";
    EXPECT_EQ(list.ItemAt(1), long_) << "so is the large line's";
    EXPECT_STREQ(static_cast<const char*>(list.ItemAt(0)), "Host: b");
    EXPECT_EQ(std::string(static_cast<const char*>(list.ItemAt(1))),
              "X-Long: " + std::string(3000, 'y'));

    // The line stored last gives its room back when it is removed.
    list.AddField("X-Replaced: 1", -1);
    const void* replaced = list.ItemAt(2);
    EXPECT_TRUE(list.RemoveFieldByName("X-Replaced"));
    list.AddField("X-Replaced: 2", -1);
    EXPECT_EQ(list.ItemAt(2), replaced);
    EXPECT_STREQ(static_cast<const char*>(list.ItemAt(2)), "X-Replaced: 2");

    // More than the kept storage: the lines are still whole after a Reset.
    for (int round = 0; round < 3; round++) {
        list.Reset();
        // Forty lines of about 1000 characters, with another letter in each round, so text left
        // over from the round before would be noticed.
        for (int i = 0; i < 40; i++)
            list.AddField(("X-" + std::to_string(i)).c_str(),
                          std::string(1000, char('a' + round)).c_str());
        ASSERT_EQ(list.CountItems(), 40);
        for (int i = 0; i < 40; i++)
            EXPECT_EQ(std::string(static_cast<const char*>(list.ItemAt(i))),
                      "X-" + std::to_string(i) + ": " + std::string(1000, char('a' + round)));
    }
}

// A message reused with InitMessage reads every head exactly as a fresh
// message does, whatever heads it read before.
TEST(HTTPMessage, ReusedMessagesReadHeadsAsFreshOnes)
{
    // The order matters: a field of 3000 characters comes before short ones, a length of 5 before
    // heads without any, and a refused head before good ones. Each leaves a different state behind
    // that must not reach the next head.
    const std::string heads[] = {
        "GET /a HTTP/1.1\r\nHost: x\r\nRange: bytes=1-\r\n\r\n",
        "GET /b HTTP/1.1\r\nX: " + std::string(3000, 'v') + "\r\nY: 1\r\n  2\r\n\r\n",
        "GET /c HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
        "GET /d HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
        "GET /e\r\n",
        "GET /f HTTP/1.1\r\nA: 1\r\nB",
        "GET /g HTTP/1.0\r\n" + std::string(60, 'Z') + ": z\r\n\r\n",
        "\r\nHEAD /h HTTP/1.1\r\nConnection: close\r\n\r\n",
    };
    HTTPRequest reused;
    // The second pass puts the first head behind the last, so that it too is read by a message
    // already used.
    for (int pass = 0; pass < 2; pass++) {
        for (const std::string& head : heads) {
            ScriptedIO freshWire(head);
            HTTPRequest fresh;
            int32 freshCount = fresh.ReceiveMessage(&freshWire);
            ScriptedIO reusedWire(head);
            reused.InitMessage();
            EXPECT_EQ(reused.ReceiveMessage(&reusedWire), freshCount) << head;
            EXPECT_EQ(reused.headError, fresh.headError) << head;
            EXPECT_STREQ(reused.GetStartLine(), fresh.GetStartLine()) << head;
            EXPECT_STREQ(reused.GetVersion(), fresh.GetVersion()) << head;
            EXPECT_EQ(reused.GetMethod(), fresh.GetMethod()) << head;
            EXPECT_EQ(reused.GetContentLength(), fresh.GetContentLength()) << head;
            ASSERT_EQ(reused.CountHeaders(), fresh.CountHeaders()) << head;
            for (int32 i = 0; i < fresh.CountHeaders(); i++)
                EXPECT_STREQ(reused.HeaderAt(i), fresh.HeaderAt(i)) << head;
            EXPECT_EQ(reusedWire.Rest(), freshWire.Rest()) << head;
        }
    }
}
