// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "http/HTTPUtils.h"
#include "http/tests/TestStreams.h"

// Checks percent-escaping, its reverse, and the splitting of a URI into a brokenURI and its
// joining back into text. The escaping and parsing tables read from a GuardedText, so an overrun
// of the input faults, and they prefill the output so that a missing terminator shows. The joining
// tests mostly take their brokenURI from parse_URI, so a change in how it splits can fail them
// too. Limits are tested at their edges, where an escape, a field or a whole URI just fits or just
// doesn't.
struct EscapeCase {
    const char* input;
    int32 n;
    bool plus;
    const char* keep;
    const char* output;
};

TEST(UriEscStr, Table)
{
    const EscapeCase cases[] = {
        {"a b/c", 64, true, "", "a+b%2fc"},
        {"a b/c", 64, false, "", "a%20b%2fc"},
        {"a b/c", 64, true, "/", "a+b/c"},
        {";/?:@&=+ \"#%<>", 64, false, "", "%3b%2f%3f%3a%40%26%3d%2b%20%22%23%25%3c%3e"},
        {"plain-text_~.", 64, false, "", "plain-text_~."},
        {"\x01\xff", 64, false, "", "\x01\xff"}, // only reserved characters are escaped
        {"ab/", 5, false, "", "ab"},             // 2 + 3 is not below 5: the escape does not fit
        {"ab/", 6, false, "", "ab%2f"},
        {"abcdef", 3, false, "", "abc"},
        {"a b", 2, true, "", "a+"},
        {"", 8, false, "", ""},
    };
    for (const EscapeCase& c : cases) {
        // The limit passed below leaves out the terminator, so the largest one, 64, needs 65 bytes
        // here.
        char out[80];
        memset(out, '#', sizeof(out));
        GuardedText input(c.input);
        int32 count = uri_esc_str(out, input.get(), c.n, c.plus, c.keep);
        EXPECT_STREQ(out, c.output) << c.input << " n=" << c.n;
        EXPECT_EQ(count, int32(strlen(c.output))) << c.input;
        EXPECT_LE(count, c.n);
    }
}

// Strings, since an escape can decode to a NUL. The limit counts bytes written, not characters
// read: "%41%42%43" with 2 gives "AB" out of six characters.
struct UnescapeCase {
    std::string input;
    int32 n;
    std::string output; // the bytes written, terminator excluded
};

TEST(UriUnescapeStr, Table)
{
    using namespace std::string_literals;
    const UnescapeCase cases[] = {
        {"a%2Fb+c", 64, "a/b c"},
        {"%2f%2F%41", 64, "//A"},
        {"100%", 64, "100\0"s}, // a cut escape gives the byte of what is there
        {"x%4", 64, "x\x04"},
        {"%zz", 64, "\0"s},  // not hex: 0
        {"%4g", 64, "\x04"}, // the leading hex digit's value
        {"abcdef", 3, "abc"},
        {"%41%42%43", 2, "AB"},
        {"", 8, ""},
    };
    for (const UnescapeCase& c : cases) {
        char out[80];
        memset(out, '#', sizeof(out));
        // A cut escape such as "x%4" ends right before the unreadable page, so looking for its
        // second digit beyond the NUL would fault.
        GuardedText input(c.input);
        int32 count = uri_unescape_str(out, input.get(), c.n);
        // Compared by the returned count, because a C string comparison would stop at a decoded
        // NUL: "100%" gives four bytes, the last one zero.
        EXPECT_EQ(std::string(out, size_t(count)), c.output) << c.input;
        EXPECT_EQ(out[count], '\0');
    }
}

// Expected fields after parsing. Paths are stored without their leading slash. In these rows
// pathType is 2 when the path is empty, 0 when a port or a leading slash comes before it, and 1
// otherwise. A '#' ends the path but stays inside a query.
struct ParseCase {
    const char* text;
    int32 relative;
    const char* scheme;
    const char* host;
    const char* port;
    int32 pathType;
    const char* path;
    const char* params;
    const char* query;
};

TEST(ParseURI, Table)
{
    const ParseCase cases[] = {
        {"http://h/dir/page?x=1", 0, "http", "h", "", 1, "dir/page", "", "x=1"},
        {"http://h:80/a", 0, "http", "h", "80", 0, "a", "", ""},
        {"http://h:8080/p;x?y#z", 0, "http", "h", "8080", 0, "p", "x", "y#z"},
        {"http://h/p;only", 0, "http", "h", "", 1, "p", "only", ""},
        {"http://h/p#frag?q", 0, "http", "h", "", 1, "p", "", ""},
        {"http://host", 0, "http", "host", "", 2, "", "", ""},
        {"http://host:81", 0, "http", "host", "81", 2, "", "", ""},
        {"http://host/", 0, "http", "host", "", 2, "", "", ""},
        {"host/x", 1, "", "", "", 1, "host/x", "", ""},
        {"/abs/path?q", 1, "", "", "", 0, "abs/path", "", "q"},
        {"", 1, "", "", "", 2, "", "", ""},
        {"mailto:someone", 0, "mailto", "meone", "", 2, "", "", ""},
        {"x:", 0, "x", "", "", 2, "", "", ""},
        {"x:/", 0, "x", "", "", 2, "", "", ""},
        {"averyveryverylongscheme://h/", 0, "averyveryverylo", "h", "", 2, "", "", ""},
        {"http://h:123456789/p", 0, "http", "h", "1234567", 0, "p", "", ""},
    };
    for (const ParseCase& c : cases) {
        brokenURI uri;
        // Leaves no zero byte in the struct, so a field expected to be empty passes only if
        // parse_URI terminated it itself.
        memset(&uri, 'x', sizeof(uri));
        GuardedText text(c.text);
        parse_URI(text.get(), &uri);
        EXPECT_EQ(uri.relative, c.relative) << c.text;
        EXPECT_STREQ(uri.scheme, c.scheme) << c.text;
        EXPECT_STREQ(uri.host, c.host) << c.text;
        EXPECT_STREQ(uri.port, c.port) << c.text;
        EXPECT_EQ(uri.pathType, c.pathType) << c.text;
        EXPECT_STREQ(uri.path, c.path) << c.text;
        EXPECT_STREQ(uri.params, c.params) << c.text;
        EXPECT_STREQ(uri.query, c.query) << c.text;
    }
}

TEST(ParseURI, LongFieldsAreCutAndTerminated)
{
    std::string host(100, 'h');
    std::string path(3000, 'p');
    std::string text = "http://" + host + "/" + path + "?" + std::string(3000, 'q');
    brokenURI uri;
    parse_URI(text.c_str(), &uri);
    EXPECT_EQ(std::string(uri.host), host.substr(0, 63));
    EXPECT_EQ(std::string(uri.path), path.substr(0, 2047));
    // The query must still be filled to its limit although 953 characters of the path before it
    // were dropped, so cutting one field doesn't end the parsing.
    EXPECT_EQ(strlen(uri.query), 2047u);
}

TEST(URIToString, RequestTargetAndFullForm)
{
    struct Case {
        const char* url;
        bool full;
        const char* text;
    } cases[] = {
        {"http://h/dir/page?q=1", false, "/dir/page?q=1"},
        {"http://h", false, "/"},
        {"http://h/p;x?y", false, "/p;x?y"},
        {"http://h:81/p;x?y", true, "http://h:81/p;x?y"},
        {"http://h", true, "http://h/"}, // no path: "/" is still added behind the host
        {"host/x", true, "/host/x"},     // no scheme: the full form is the target
    };
    for (const Case& c : cases) {
        brokenURI uri;
        parse_URI(c.url, &uri);
        char out[256];
        char* end = URI_to_string(&uri, out, sizeof(out), c.full);
        EXPECT_STREQ(out, c.text) << c.url;
        // The result points at the terminator, so a caller can go on writing from there.
        EXPECT_EQ(end, out + strlen(out));
    }
}

TEST(URIToString, EmptyPathStillGivesSlashBeforeParamsAndQuery)
{
    brokenURI uri;
    memset(&uri, 0, sizeof(uri));
    // strxcpy puts the NUL behind the counted characters, hence the size less one.
    strxcpy(uri.query, "q", sizeof(uri.query) - 1);
    strxcpy(uri.params, "p", sizeof(uri.params) - 1);
    char out[32];
    URI_to_string(&uri, out, sizeof(out), false);
    EXPECT_STREQ(out, "/;p?q");
}

TEST(URIToString, NeverPassesTheBuffer)
{
    brokenURI uri;
    parse_URI("http://host:8080/abcdefgh;pp?qq", &uri);
    std::string full = "http://host:8080/abcdefgh;pp?qq";
    // The full text has 31 characters, so sizes from 2 to 31 cut it at each possible place, 32 is
    // the first that holds it with its NUL, and 33 and 34 leave room over.
    for (size_t size = 2; size < full.size() + 4; size++) {
        // The eight extra bytes lie behind the size that URI_to_string is told, so any write past
        // that size changes a '#'.
        std::string buffer(size + 8, '#');
        URI_to_string(&uri, buffer.data(), size, true);
        EXPECT_LE(strlen(buffer.c_str()), size - 1) << "size " << size;
        EXPECT_EQ(buffer.substr(size), std::string(8, '#')) << "size " << size;
    }
}
