// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/Translate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Without a catalogue every marker gives the English back, the context
// never leaks into what is shown, and plurals follow English's rule.
TEST(TranslateTest, TheSourceTextIsShownWithoutACatalogue)
{
    EXPECT_STREQ(_("Update"), "Update");
    EXPECT_STREQ(C_("menu", "Wind"), "Wind");
    EXPECT_STREQ(P_("%d minute ago", "%d minutes ago", 1), "%d minute ago");
    EXPECT_STREQ(P_("%d minute ago", "%d minutes ago", 5), "%d minutes ago");
    static const char* const kTable[] = {N_("Calm")};
    EXPECT_STREQ(_(kTable[0]), "Calm");
}

// Numbers stay C for the program, whatever LANG says.
TEST(TranslateTest, NumbersStayCAfterTheStart)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    start_translations();
    char text[16];
    std::snprintf(text, sizeof(text), "%.1f", 2.5);
    EXPECT_STREQ(text, "2.5");
    EXPECT_DOUBLE_EQ(std::strtod("2.5", nullptr), 2.5);
    unsetenv("LC_ALL");
}
