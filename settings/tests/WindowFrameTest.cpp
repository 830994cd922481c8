// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>

#include "settings/WPrefs.h"
#include "settings/WindowFrame.h"

namespace
{

// The edges are inclusive coordinates, and a BRect's width is right minus left. This 1280 by 1024
// pixel screen therefore measures 1279 by 1023, the largest frame the cases below accept.
const BRect kScreen(0, 0, 1279, 1023);
constexpr float kMinWidth = 250;
constexpr float kMinHeight = 320;

// The sizes step across a limit by one unit: a width of 250 passes and 249 fails, 1279 passes and
// 1280 fails. For position, sharing one edge coordinate is enough: a left edge at 1279 is still on
// the screen, one at 1280 is not.
TEST(WindowFrame, FitsTheScreenOnlyWhenSaneLargeEnoughAndOnIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rectangle built from this value has a width of twice the largest float, which overflows
    // to infinity. A NaN compares false with everything, so a check written as a rejection could
    // let it through. Both cases guard against that.
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        BRect frame;
        bool fits;
    } cases[] = {
        {"the default", kDefaultPrefRect, true},
        {"the minimum size", BRect(0, 0, 250, 320), true},
        {"a unit narrower", BRect(0, 0, 249, 320), false},
        {"a unit lower", BRect(0, 0, 250, 319), false},
        {"1 x 1", BRect(13824, 13824, 13825, 13825), false},
        {"as large as the screen", kScreen, true},
        {"wider than the screen", BRect(0, 0, 1280, 400), false},
        {"taller than the screen", BRect(0, 0, 300, 1024), false},
        {"partly off the left", BRect(-200, 100, 100, 500), true},
        {"touching the right edge", BRect(1279, 100, 1579, 500), true},
        {"wholly off the right", BRect(1280, 100, 1580, 500), false},
        {"wholly off the top", BRect(100, -401, 400, -1), false},
        {"wholly off the bottom", BRect(100, 1024, 400, 1424), false},
        {"far away", BRect(13824, 13824, 14124, 14224), false},
        {"NaN", BRect(nan, 100, 400, 500), false},
        {"3.4e38", BRect(-huge, -huge, huge, huge), false},
        {"inverted", BRect(400, 500, 100, 100), false},
    };
    // EXPECT keeps the loop going after a mismatch, and the streamed name tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(frame_fits_screen(c.frame, kScreen, kMinWidth, kMinHeight), c.fits) << c.what;
    // A screen that is not one fits nothing.
    EXPECT_FALSE(frame_fits_screen(kDefaultPrefRect, BRect(0, 0, -1, -1), 0, 0));
    // Off a screen whose origin is not (0, 0) as well.
    EXPECT_FALSE(frame_fits_screen(BRect(0, 0, 300, 400), BRect(2000, 0, 3919, 1079), 0, 0));
}

// The frame is chosen through a pointer to member, so the call can both return a frame and write
// the replacement back into the same setting. Both effects are checked, first for a frame beyond
// the screen, then for one that fits and must stay as it was.
TEST(WindowFrame, UsableFrameReplacesAFrameThatDoesNotFit)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    prefs.opPrefRect = BRect(20000, 20000, 20300, 20400);
    EXPECT_EQ(
        usable_frame(&prefs, &WPrefs::opPrefRect, kDefaultPrefRect, kScreen, kMinWidth, kMinHeight),
        kDefaultPrefRect);
    EXPECT_EQ(prefs.opPrefRect, kDefaultPrefRect) << "the default is kept for the next Save";

    // It measures 300 by 400 and lies inside the screen, so neither limit applies.
    const BRect moved(700, 50, 1000, 450);
    prefs.opPrefRect = moved;
    EXPECT_EQ(
        usable_frame(&prefs, &WPrefs::opPrefRect, kDefaultPrefRect, kScreen, kMinWidth, kMinHeight),
        moved);
    EXPECT_EQ(prefs.opPrefRect, moved);
    // The lock is free again.
    ASSERT_EQ(prefs.sem.get(), B_OK);
    // Reached only when the ASSERT above got the lock, so it never releases one that is not held.
    prefs.sem.rel();
}

} // namespace
