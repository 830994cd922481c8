// SPDX-License-Identifier: GPL-3.0-or-later
// What the applet tells the user about its updates: the status line of the
// information window, the forecast tab's note, the "?" of an icon without
// values and the dimmed temperature of old values, on the headless display.

#include <gtest/gtest.h>

#include <string>

#include "app/Application.h"
#include "app/MessageRunner.h"
#include "desktop/WInfoWindow.h"
#include "desktop/WTextInk.h"
#include "desktop/tests/AppletTestSupport.h"
#include "http/tests/Peers.h"
#include "interface/StringView.h"
#include "interface/TextView.h"

using namespace applet;
using namespace std::chrono_literals;

namespace
{

// The tests start the applet against local servers, read its texts and pixels back and compare
// them with exact wording and colours. A test sets the report's age or the preferences first, then
// calls OpenApplet, waits for the report if it needs one, and only then opens the information
// window and reads it. Texts and weather state belong to running windows, so they are read under
// the window's lock, while pixels are read without it.
WInfoWindow* info_window()
{
    for (int32 i = 0; i < BApplication::CountWindows(); i++) {
        if (auto* window = dynamic_cast<WInfoWindow*>(BApplication::WindowAt(i)))
            return window;
    }
    return nullptr;
}

class StatusLineTest : public AppletTest
{
protected:
    // The text is copied out while the window is locked, so the caller's string no longer depends
    // on the view. The check is an EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value; when it fails, the result is an empty string.
    std::string StatusLine(WInfoWindow* info)
    {
        std::string text;
        EXPECT_TRUE(with_locked(info, [&] { text = info->statusText->Text(); }));
        return text;
    }
    std::string ForecastTab(WInfoWindow* info)
    {
        std::string text;
        EXPECT_TRUE(with_locked(info, [&] { text = info->forecastText->Text(); }));
        return text;
    }
    // The message is handled some time after Send returns, so the window is polled for. On a
    // timeout this returns nullptr, hence the callers' ASSERT_NE before they use the result.
    WInfoWindow* OpenInfoWindow()
    {
        Send(kMsgInfo);
        EXPECT_TRUE(eventually([] { return info_window() != nullptr; }));
        return info_window();
    }
    // Expected status lines are built from this text, so they check the wording and the age
    // without fixing a clock time.
    std::string ObservedAt(WInfoWindow* info)
    {
        std::string text;
        EXPECT_TRUE(with_locked(info, [&] { text = info->timeText->Text(); }));
        return text;
    }

    // The darkest pixel of the temperature's area of the applet's window,
    // below the picture and left of the dragger's handle.
    rgb_color DarkestText()
    {
        // Starting from white means an area with nothing drawn in it can't pass for black text.
        // Darkness is the sum of the three channels.
        rgb_color darkest = make_color(255, 255, 255);
        for (int32 y = 50; y <= 80; y++) {
            for (int32 x = 40; x <= 90; x++) {
                rgb_color c = Pixel(x, y);
                if (c.red + c.green + c.blue < darkest.red + darkest.green + darkest.blue)
                    darkest = c;
            }
        }
        return darkest;
    }
};

} // namespace

TEST_F(StatusLineTest, WhenAllIsWellTheLineSaysWhenTheReportWasObserved)
{
    OpenApplet();
    ASSERT_TRUE(WaitForReport(9));
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(StatusLine(info), "Observed " + ObservedAt(info) + ", 5 min ago");
    EXPECT_NE(ForecastTab(info).find("Rain"), std::string::npos);
    EXPECT_TRUE(test::same_rgb(DarkestText(), make_color(0, 0, 0), 40)) << "a black temperature";
}

TEST_F(StatusLineTest, AnOldObservationIsDimmedAndSaidToBeOutOfDate)
{
    // In minutes: 190, which the line must show as "3 h 10 min". It is set before the applet opens
    // so that the first report fetched already has this age.
    fService.SetReportAge(3 * 60 + 10);
    OpenApplet();
    ASSERT_TRUE(WaitForReport(9));
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(StatusLine(info), "Observed " + ObservedAt(info) + ", 3 h 10 min ago (out of date)");
    // The text is drawn, in the dimmed colour of the window's background.
    rgb_color dimmed = temperature_color(make_color(216, 216, 216), true);
    rgb_color darkest = DarkestText();
    EXPECT_TRUE(test::same_rgb(darkest, dimmed, 24))
        << int(darkest.red) << "," << int(darkest.green) << "," << int(darkest.blue);
    // The expected colour above comes from temperature_color itself, so this fixed bound also
    // catches a dimmed colour that is nearly black.
    EXPECT_GT(darkest.red, 90) << "not black";
}

TEST_F(StatusLineTest, AFailureIsSaidInWordsAndTheIconShowsAPlainQuestionMark)
{
    peers::RefusingPort closed;
    ASSERT_NE(closed.Port(), 0);
    WPrefs* prefs = MakePrefs();
    copy_setting(prefs->opMetarServer,
                 ("http://127.0.0.1:" + std::to_string(closed.Port()) + "/{STATION}.TXT").c_str());
    OpenApplet(prefs);
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    // The text stops before the delay, which varies; rfind with position 0 then tests only that
    // the line starts with it.
    const std::string expected = "Cannot reach 127.0.0.1 (connection refused); trying again in ";
    ASSERT_TRUE(eventually([&] { return StatusLine(info).rfind(expected, 0) == 0; }, 10000ms))
        << StatusLine(info);
    EXPECT_EQ(ForecastTab(info),
              StatusLine(info) + ".\n\nThe forecast is fetched once a report has come.")
        << "the forecast tab says why it is empty";
    // No picture, and a "?" where the temperature goes.
    ASSERT_TRUE(eventually([&] {
        bool noValue = false;
        // The window's lock is taken first, then the weather's semaphore. If the lock fails,
        // noValue stays false and the poll tries again.
        with_locked(fWindow, [&] {
            WWeather* weather = fView->Weather();
            weather->sem.get();
            noValue = weather->ShowsNoValue() && weather->ChooseBitmapId() == 0;
            weather->sem.rel();
        });
        return noValue;
    }));
    // The state can change before the window is redrawn, so drawing must settle before pixels are
    // read.
    test::wait_idle();
    EXPECT_TRUE(test::same_rgb(DarkestText(), make_color(0, 0, 0), 40)) << "the ? is drawn";
    EXPECT_TRUE(test::same_rgb(Pixel(30, 30), make_color(216, 216, 216))) << "no picture";
}

TEST_F(StatusLineTest, NoLocationSaysSoInsteadOfUpdatingForEver)
{
    WPrefs* prefs = MakePrefs();
    // As a record that was never given a location holds it (a name with no
    // station is a town far from any station).
    copy_setting(prefs->opLocName, "None");
    copy_setting(prefs->opLocCode, kNoLocationCode);
    OpenApplet(prefs);
    WInfoWindow* info = OpenInfoWindow();
    ASSERT_NE(info, nullptr);
    // Read once, without polling: the line must be right as soon as the window exists.
    EXPECT_EQ(StatusLine(info), "No location chosen: pick one in the preferences");
    bool noValue = false;
    ASSERT_TRUE(with_locked(fWindow, [&] {
        WWeather* weather = fView->Weather();
        weather->sem.get();
        noValue = weather->ShowsNoValue() && weather->ChooseBitmapId() == 0;
        weather->sem.rel();
    }));
    EXPECT_TRUE(noValue) << "no update picture while nothing is fetched";
}

TEST_F(StatusLineTest, TheViewChecksForADueUpdateWellWithinTenSeconds)
{
    OpenApplet();
    ASSERT_TRUE(WaitForReport(9));
    bigtime_t interval = 0;
    // A failed ASSERT inside the lambda leaves only the lambda, so interval stays 0 and the check
    // for a positive value fails as well.
    ASSERT_TRUE(with_locked(fWindow, [&] {
        ASSERT_NE(fView->DueRunner(), nullptr);
        bigtime_t i = 0;
        int32 count = 0;
        ASSERT_EQ(fView->DueRunner()->GetInfo(&i, &count), B_OK);
        interval = i;
    }));
    EXPECT_GT(interval, 0);
    // Microseconds: at most 5 s, half of the ten seconds in the test's name.
    EXPECT_LE(interval, 5000000);
}
