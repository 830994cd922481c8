// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/DisplayTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "locale/Translate.h"
#include "locale/tests/ScopedLocale.h"

namespace
{

// Checks the clock times, dates, weekday names and decimals shown to a user under several locales,
// and what a short buffer receives. The tests choose the display locale through ScopedLocale, or
// through set_display_locale("") when the environment is to decide, and compare the texts with
// fixed ones. That locale is shared by the whole process, so it has to be set before a text is
// made.
std::string clock(int hour, int minute, ClockForm form = ClockForm::Minute)
{
    char text[64];
    display_clock(hour, minute, form, text, sizeof(text));
    return text;
}

// Nothing here calls mktime, so the weekday is filled in by hand and must agree with the date.
// tm_year counts from 1900 and tm_mon from 0: the fields are 127, 0, 4 and 1.
tm monday_4_january_2027()
{
    tm parts = {};
    parts.tm_year = 2027 - 1900;
    parts.tm_mon = 0;
    parts.tm_mday = 4;
    parts.tm_wday = 1;
    return parts;
}

} // namespace

// Each locale's own clock without seconds, names and decimal separator;
// the C locale keeps the applet's "9:59 pm".
TEST(DisplayTimeTest, EachLocaleShowsItsOwnForms)
{
    static const struct {
        const char* locale;
        const char* evening;  // 21:59
        const char* midnight; // 00:05
        const char* noon;     // 12:00
        const char* hour;     // 15:00 to the hour
        const char* morning;  // 09:00 to the hour
        const char* day;
        const char* date;
        const char* weekday;
        const char* decimal;
    } kCases[] = {
        {"C", "9:59 pm", "12:05 am", "12:00 pm", "3 pm", "9 am", "Mon 4", "Mon 4 Jan", "Monday",
         "2.5"},
        {"en_US.UTF-8", "9:59 PM", "12:05 AM", "12:00 PM", "3 PM", "9 AM", "Mon 4", "Mon 4 Jan",
         "Monday", "2.5"},
        {"de_DE.UTF-8", "21:59", "00:05", "12:00", "15:00", "09:00", "Mo 4", "Mo 4 Jan", "Montag",
         "2,5"},
        {"fr_FR.UTF-8", "21:59", "00:05", "12:00", "15:00", "09:00", "lun. 4", "lun. 4 janv.",
         "lundi", "2,5"},
    };
    for (const auto& c : kCases) {
        ScopedLocale scope(c.locale);
        ASSERT_TRUE(scope.Active())
            << c.locale << " is not generated (tools/install-deps generates it)";
        EXPECT_EQ(clock(21, 59), c.evening) << c.locale;
        EXPECT_EQ(clock(0, 5), c.midnight) << c.locale;
        EXPECT_EQ(clock(12, 0), c.noon) << c.locale;
        EXPECT_EQ(clock(15, 0, ClockForm::Hour), c.hour) << c.locale;
        EXPECT_EQ(clock(9, 0, ClockForm::Hour), c.morning) << c.locale;
        tm monday = monday_4_january_2027();
        char text[64];
        display_weekday_day(monday, text, sizeof(text));
        EXPECT_STREQ(text, c.day) << c.locale;
        display_date(monday, text, sizeof(text));
        EXPECT_STREQ(text, c.date) << c.locale;
        display_weekday(monday, text, sizeof(text));
        EXPECT_STREQ(text, c.weekday) << c.locale;
        EXPECT_EQ(display_decimal(2.5, 1), c.decimal) << c.locale;
        // The second character of the decimal text is the locale's separator: "2,5" gives ',' and
        // so "1013,2 hPa" is expected.
        EXPECT_EQ(localize_decimal("1013.2 hPa"), std::string("1013") + c.decimal[1] + "2 hPa")
            << c.locale;
    }
}

// The forms come from the environment's categories one by one: a German
// clock with C numbers.
TEST(DisplayTimeTest, TheEnvironmentNamesEachCategory)
{
    // LC_ALL overrides the single categories, so it has to go before LC_TIME and LC_NUMERIC can
    // count.
    unsetenv("LC_ALL");
    setenv("LC_TIME", "de_DE.UTF-8", 1);
    setenv("LC_NUMERIC", "C", 1);
    ASSERT_TRUE(set_display_locale(""));
    EXPECT_EQ(clock(21, 59), "21:59");
    EXPECT_EQ(display_decimal(2.5, 1), "2.5");
    unsetenv("LC_TIME");
    unsetenv("LC_NUMERIC");
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_TRUE(set_display_locale(""));
    EXPECT_EQ(clock(21, 59), "9:59 pm");
}

// A buffer too small for the form gives a terminated, shorter text.
TEST(DisplayTimeTest, ASmallBufferStaysTerminated)
{
    ScopedLocale scope("de_DE.UTF-8");
    ASSERT_TRUE(scope.Active());
    char text[4] = "xxx";
    display_clock(21, 59, ClockForm::Minute, text, sizeof(text));
    // strnlen gives 4 when none of the four bytes is zero, so a smaller result means the text is
    // terminated.
    EXPECT_LT(strnlen(text, sizeof(text)), sizeof(text));
    set_display_locale("C");
    display_clock(21, 59, ClockForm::Minute, text, sizeof(text));
    // "9:59 pm" cut to the three characters that fit before the terminator.
    EXPECT_STREQ(text, "9:5");
}
