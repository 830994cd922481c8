// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "http/HTTPUtils.h"
#include "http/tests/TestStreams.h"

using namespace std::string_literals;

// Checks the text helpers declared in http/HTTPUtils.h: bounded copying, splitting into tokens and
// fields, wildcard matching and Base64 decoding. Table rows hold the input and the expected
// result, and the loops print the row's text so that a failing row can be found. The token, field
// and pattern tables keep their input in a GuardedText, so reading past the terminator faults. The
// splitters return a pointer into their input, and the tests without a table feed it back into the
// next call to check that a sequence of calls loses nothing.
TEST(Strxcpy, ExactFitReturnsLastCopiedCharacter)
{
    char buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    char* end = strxcpy(buffer, "abc", 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[3], '\0');
    EXPECT_EQ(end, buffer + 2) << "a cut (or exactly fitting) source points at its last character";
    EXPECT_EQ(buffer[4], 'x') << "nothing beyond n + 1 bytes is touched";
}

TEST(Strxcpy, ShortSourceReturnsCopiedNulSoNextCopyAppends)
{
    char buffer[16];
    // The source ends before the limit of 10, so the result is the address of the copied NUL,
    // index 2. The second copy starts there and replaces the NUL, which joins the pieces without a
    // strlen.
    char* end = strxcpy(buffer, "ab", 10);
    EXPECT_EQ(end, buffer + 2);
    EXPECT_EQ(*end, '\0');
    strxcpy(end, "cd", 5);
    EXPECT_STREQ(buffer, "abcd");
}

TEST(Strxcpy, CutSourceIsOverwrittenByTheNextPiece)
{
    char buffer[16];
    // The limit cuts after "abcd" and the result points at the 'd', index 3, not at the NUL behind
    // it. The next copy therefore starts on the 'd': "abc" stays and "XY" follows.
    char* end = strxcpy(buffer, "abcdef", 4);
    EXPECT_STREQ(buffer, "abcd");
    strxcpy(end, "XY", 10);
    EXPECT_STREQ(buffer, "abcXY");
}

TEST(Strxcpy, ZeroCountStoresNulAndPointsBeforeDestination)
{
    char buffer[4] = "zzz";
    // The destination is the second element, so that the expected result, one before the
    // destination, is still inside the array. With buffer itself as destination that pointer would
    // lie outside it.
    char* end = strxcpy(buffer + 1, "abc", 0);
    EXPECT_EQ(buffer[1], '\0');
    EXPECT_EQ(end, buffer);
}

// One call of get_next_token. The size includes the terminator, so 16 allows 15 characters. A null
// quotes turns quoting off, one character opens and closes a quotation, and two characters form an
// opening and closing pair that can nest.
struct TokenCase {
    const char* text;
    size_t size;
    const char* delimiters;
    const char* quotes;
    const char* token;
    const char* rest; // what the returned pointer points at
};

TEST(GetNextToken, Table)
{
    const TokenCase cases[] = {
        {"  GET /a HTTP/1.1", 16, " ", nullptr, "GET", " /a HTTP/1.1"},
        {"abcdefghijklmnopqrst", 16, " ", nullptr, "abcdefghijklmno", "pqrst"},
        {"\"a b\" c", 64, " ", "\"", "\"a b\"", " c"},
        {"f(a b) c", 64, " ", "()", "f(a b)", " c"},
        {"a) b c", 64, " ", "()", "a)", " b c"}, // depth below 0 counts as outside
        {"((a b) c) d", 64, " ", "()", "((a b) c)", " d"},
        {"   ", 8, " ", nullptr, "", ""},
        {"", 8, " ", nullptr, "", ""},
        {"==name=value", 64, "=", nullptr, "name", "=value"},
        {"\t\r\n x", 8, ",", nullptr, "x", ""},   // whitespace is always skipped first
        {"a b,c", 64, ",", nullptr, "a b", ",c"}, // but inside a token it is kept
        {"abc", 1, " ", nullptr, "", "abc"},      // no room for any character
        {"x\"y z\" w", 64, " ", "\"", "x\"y z\"", " w"},
    };
    for (const TokenCase& c : cases) {
        // Must be at least as large as the largest size in the table, now 64, since that size is
        // what the function is told it may fill.
        char out[64];
        memset(out, '#', sizeof(out));
        GuardedText text(c.text);
        const char* rest = get_next_token(out, text.get(), c.size, c.delimiters, c.quotes);
        EXPECT_STREQ(out, c.token) << "text \"" << c.text << "\"";
        // The returned pointer leads into this row's GuardedText, so it has to be compared before
        // the iteration ends and the pages are unmapped.
        EXPECT_STREQ(rest, c.rest) << "text \"" << c.text << "\"";
    }
}

TEST(GetNextToken, CutTokenComesBackAsTheNextOne)
{
    const char* text = "abcdefghijklmnopqrst next";
    char out[16];
    const char* rest = get_next_token(out, text, sizeof(out), " ", nullptr);
    EXPECT_STREQ(out, "abcdefghijklmno");
    // The first call kept 15 of the 20 letters and returned the address of the 'p'. Calling again
    // from there yields the remaining five, so a caller can't tell a cut token from two separate
    // ones by the text alone.
    rest = get_next_token(out, rest, sizeof(out), " ", nullptr);
    EXPECT_STREQ(out, "pqrst");
    rest = get_next_token(out, rest, sizeof(out), " ", nullptr);
    EXPECT_STREQ(out, "next");
    EXPECT_EQ(*rest, '\0');
}

TEST(GetNextToken, NullOutputSkipsAWholeTokenWhateverTheSize)
{
    const char* text = "  abcdefghijklmnopqrst next";
    // Without an output buffer the size of 4 limits nothing: the two leading spaces and all 20
    // letters are passed over.
    const char* rest = get_next_token(nullptr, text, 4, " ", nullptr);
    EXPECT_STREQ(rest, " next");
}

// One call of get_next_field. In the long row, 26 letters and 5 digits fill the 31 characters that
// a 32-byte name can hold, and the digits left over are returned as the value.
struct FieldCase {
    const char* text;
    const char* name;
    const char* value;
    const char* rest;
};

TEST(GetNextField, Table)
{
    const FieldCase cases[] = {
        {"a=1", "a", "1", ""},
        {"a=\"x y\" b=c", "a", "x y", " b=c"},
        {"  b=c", "b", "c", ""},
        {"   ", "", "", ""},
        {"k=\"p=q\" z", "k", "p=q", " z"},
        {"noequals rest", "noequals", "", " rest"},
        {"n=\"unterminated value", "n", "unterminated value", ""},
        {"abcdefghijklmnopqrstuvwxyz0123456789=v", "abcdefghijklmnopqrstuvwxyz01234", "56789", ""},
    };
    for (const FieldCase& c : cases) {
        // get_next_field is given no sizes, so these arrays must be as large as it assumes;
        // shrinking them here would let it write past their ends.
        char name[32];
        char value[4096];
        GuardedText text(c.text);
        const char* rest = get_next_field(text.get(), name, value);
        // Even the row of blanks must give a pointer, with name and value empty. Null is kept for
        // a text that is already at its terminator.
        ASSERT_NE(rest, nullptr) << c.text;
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_STREQ(value, c.value) << c.text;
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
}

TEST(GetNextField, WalksAListAndEndsWithNull)
{
    char name[32];
    char value[4096];
    const char* at = "a=\"x y\" b=c";
    at = get_next_field(at, name, value);
    EXPECT_STREQ(name, "a");
    at = get_next_field(at, name, value);
    EXPECT_STREQ(name, "b");
    EXPECT_STREQ(value, "c");
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(*at, '\0');
    // The end takes one extra call: after the last field the pointer is at the NUL but not null,
    // and just the call from there returns null. A loop that stops on null thus still handles the
    // last field.
    EXPECT_EQ(get_next_field(at, name, value), nullptr);
    EXPECT_EQ(get_next_field("", name, value), nullptr);
}

TEST(GetNextField, NullNameSkipsTheName)
{
    char value[4096];
    EXPECT_NE(get_next_field("a=1", nullptr, value), nullptr);
    EXPECT_STREQ(value, "1");
}

struct MatchCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(MatchPattern, Table)
{
    const MatchCase cases[] = {
        {"", "anything", true},    {"", "", true},
        {"*", "anything", true},   {"*", "", true},
        {"abc", "abc", true},      {"abc", "abcdef", true}, // the end is not anchored
        {"abc", "ab", false},      {"abc", "xabc", false},
        {"*abc", "xxabcxx", true}, {"*abc", "xxab", false},
        {"a*c", "abbbc", true},    {"a*c", "acxx", true},
        {"a*c", "ab", false},      {"a*c", "ba", false},
        {"a?c", "abc", true},      {"a?c", "axcd", true},
        {"a?", "a", false}, // a wildcard never matches the end
        {"a**b", "axb", true},     {"*b*d", "abcd", true},
        {"*b*d", "abc", false},    {"A", "a", false}, // case-sensitive
        {"a*", "a", true},         {"?*", "", false},
    };
    for (const MatchCase& c : cases) {
        // Rows such as "*abc" against "xxab" make the search run out of text, and the guard page
        // shows whether it stops at the NUL.
        GuardedText text(c.text);
        EXPECT_EQ(match_pattern(c.pattern, text.get()), c.matches)
            << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
    }
}

TEST(WildStrncmp, ReturnsTextBehindTheMatch)
{
    const char* text = "abcdef";
    EXPECT_EQ(wild_strncmp(text, "ab", "?"), text + 2);
    EXPECT_EQ(wild_strncmp(text, "a?c", "?"), text + 3);
    EXPECT_EQ(wild_strncmp(text, "", "?"), text);
    EXPECT_EQ(wild_strncmp(text, "abcdef?", "?"), nullptr);
    EXPECT_EQ(wild_strncmp(text, "b", "?"), nullptr);
    EXPECT_EQ(wild_strncmp(text, "a*c", "*"), text + 3);
}

TEST(WildStrstr, LeftmostMatchOrNull)
{
    const char* text = "xabyab";
    // The result lies behind the match, not at its start: the leftmost "ab" covers indexes 1 and
    // 2, giving text + 3, while the second one would give text + 6.
    EXPECT_EQ(wild_strstr(text, "ab", "?"), text + 3);
    EXPECT_EQ(wild_strstr(text, "y?b", "?"), text + 6);
    EXPECT_EQ(wild_strstr(text, "zz", "?"), nullptr);
    EXPECT_EQ(wild_strstr("", "", "?"), nullptr);
    EXPECT_EQ(wild_strstr(text, "", "?"), text);
}

// Strings rather than C strings, because decoded bytes may include NUL. In "Y!J?" the values 24,
// 0, 9, 0 make the 24 bits that split into 0x60, 0x02 and 0x40.
struct Base64Case {
    std::string input;
    std::string bytes; // the decoded bytes the count covers
    int32 count;
};

TEST(DecodeBase64, Table)
{
    const Base64Case cases[] = {
        {"YWJj", "abc", 3},
        {"YWI=", "ab", 2},
        {"YQ==", "a", 1},
        {"", "", 0},
        {"dXNlcjpwYXNz", "user:pass", 9},
        {"+/+/", "\xfb\xff\xbf", 3},
        {"YW", "a", 3},               // a group cut by the end is completed with zero values
        {"Y!J?", "`\x02@", 3},        // characters outside the alphabet count as 0
        {"YQ==YWJj", "a\0\0abc"s, 4}, // the pad of the last group with '=' wins
    };
    for (const Base64Case& c : cases) {
        char out[64];
        memset(out, 0x55, sizeof(out));
        int32 count = decode_base64(out, c.input.data(), int32(c.input.size()));
        EXPECT_EQ(count, c.count) << c.input;
        // Compares no more bytes than both the row and the count cover. "YW" reports 3 but lists
        // one byte, so the other two are left unchecked; "YQ==YWJj" decodes to six bytes, of which
        // the count covers four.
        size_t compare = std::min(c.bytes.size(), size_t(count < 0 ? 0 : count));
        EXPECT_EQ(std::string(out, compare), c.bytes.substr(0, compare)) << c.input;
    }
}

TEST(DecodeBase64, TableHoldsTheStandardAlphabet)
{
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int code = 43; code <= 122; code++) {
        const char* found = strchr(alphabet, code);
        // The table starts at '+', code 43, so 'A', code 65, is at index 22 with value 0. '=' also
        // holds 0, which lets padding add zero bits, and other codes between '+' and 'z' hold 255.
        uint8 expected = found != nullptr ? uint8(found - alphabet) : (code == '=' ? 0 : 255);
        EXPECT_EQ(ascii_to_base64T[code - 43], expected) << "code " << code;
    }
}
