// SPDX-License-Identifier: GPL-3.0-or-later
// The type-ahead's folding, its ranks, and its text over time on a clock
// of the test's.
#include <gtest/gtest.h>

#include <string>

#include "interface/TypeAhead.h"

TEST(TypeAhead, FoldsCaseAndAccents)
{
    struct Case {
        const char* text;
        const char* folded;
    } const cases[] = {
        {"Seattle-Tacoma Intl", "seattle-tacoma intl"},
        {"KSEA", "ksea"},
        {"Z\xC3\xBCrich", "zurich"},       // Zürich
        {"Z\xC3\x9CRICH", "zurich"},       // ZÜRICH
        {"Zu\xCC\x88rich", "zurich"},      // u and a combining diaeresis
        {"S\xC3\xA3o Paulo", "sao paulo"}, // São
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "lodz"}, // Łódź
        {"Stra\xC3\x9F"
         "e",
         "strasse"},                              // Straße
        {"\xC3\x86r\xC3\xB8", "aero"},            // Ærø
        {"Gen\xC3\xA8ve", "geneve"},              // Genève
        {"\xC4\xB0stanbul", "istanbul"},          // İstanbul
        {"\xC3\x97", "\xC3\x97"},                 // × stays
        {"\xD0\x9C\xD0\xBE", "\xD0\x9C\xD0\xBE"}, // Cyrillic stays
        {"a\xC3", "a\xC3"},                       // a cut character stays
        {"\xFF"
         "b",
         "\xFF"
         "b"}, // a stray byte stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(fold_for_search(c.text), c.folded) << c.text;
}

TEST(TypeAhead, RanksExactPrefixWordAndInside)
{
    struct Case {
        const char* text;
        const char* typed;
        int32 rank;
    } const cases[] = {
        {"seattle-tacoma intl", "seattle-tacoma intl", kMatchExact},
        {"seattle-tacoma intl", "sea", kMatchPrefix},
        {"seattle-tacoma intl", "tac", kMatchWord},
        {"sao jose dos campo", "jose", kMatchWord},
        {"craig field / selma", "selma", kMatchWord},
        {"roseau", "sea", kMatchContains},
        {"roseau", "xyz", kMatchNone},
        {"roseau", "", kMatchNone},
        {"", "a", kMatchNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_match_rank(c.text, c.typed), c.rank) << c.text << " / " << c.typed;
}

TEST(TypeAhead, APauseOfASecondStartsTheTextAnew)
{
    bigtime_t now = 5000000;
    BTypeAhead typed;
    typed.SetClock([&now] { return now; });
    EXPECT_FALSE(typed.IsTyping());
    EXPECT_EQ(typed.Add("S", 1), "s");
    now += 999999; // just within the second
    EXPECT_EQ(typed.Add("e", 1), "se");
    EXPECT_TRUE(typed.IsTyping());
    now += 400000;
    EXPECT_EQ(typed.Add("\xC3\x81", 2), "sea"); // Á
    now += 1000000;                             // a whole second: the next key starts anew
    EXPECT_FALSE(typed.IsTyping());
    EXPECT_EQ(typed.Add("b", 1), "b");
    typed.Reset();
    EXPECT_EQ(typed.Text(), "");
    EXPECT_FALSE(typed.IsTyping());
    EXPECT_EQ(typed.Add("o", 1), "o");
}
