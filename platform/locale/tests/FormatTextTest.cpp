// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/FormatText.h"

#include <gtest/gtest.h>

#include <string>

// A translation reorders the values by their numbers; a value longer than
// any fixed buffer comes through whole; an empty result is empty.
TEST(FormatTextTest, FillsTheFormatWhateverItsOrderAndLength)
{
    // As a catalogue hands it over: not a literal the compiler checks.
    const char* reordered = "%2$s, %1$s";
    EXPECT_EQ(format_text(reordered, "10 Uhr", "Mittwoch"), "Mittwoch, 10 Uhr");
    std::string longArea(5000, 'x');
    std::string text = format_text("Area: %s.", longArea.c_str());
    EXPECT_EQ(text.size(), longArea.size() + 7);
    EXPECT_EQ(text.substr(text.size() - 3), "xx.");
    EXPECT_EQ(format_text("%s", ""), "");
    EXPECT_EQ(format_text("%d%%", 80), "80%");
}
