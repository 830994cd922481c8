// SPDX-License-Identifier: GPL-3.0-or-later
// The shelf host's fitting of a dropped view to the screen, before the
// view is re-created from its archive.
#include <gtest/gtest.h>

#include <limits>

#include "app/AppDefs.h"
#include "deskbar/Shelf.h"

namespace
{

// Runs a table of archived frames, drop points and grip offsets through fit_archived_view, which
// rewrites the frame inside the archive and returns the window's frame separately, so both results
// are checked. BRect edges are inclusive: this screen is 640 by 480 pixels though its right and
// bottom are 639 and 479.
const BRect kScreen(0, 0, 639, 479);

BMessage archive_of(BRect frame, BPoint where, BPoint offset)
{
    BMessage archive(B_ARCHIVED_OBJECT);
    archive.AddRect("_frame", frame);
    archive.AddPoint("_drop_point_", where);
    archive.AddPoint("_drop_offset_", offset);
    return archive;
}

TEST(Shelf, ArchivedViewsAreFittedToTheScreen)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Finite edges can still span an infinite width: huge - (-huge) overflows a float. That case
    // must be cut to the screen, while an edge that is itself infinite is refused.
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        const char* what;
        BRect frame;
        BPoint where, offset;
        status_t status;
        // The size is kept or cut on each axis separately, and the origin moves to 0,0: 7,8,36,27
        // becomes 0,0,29,19.
        BRect view;   // the archived frame afterwards
        // The left top is the drop point less the offset, then held on the screen: 200 - 5 gives
        // 195, but 5000 - 5 is pulled back to 639 - 29 = 610.
        BRect window; // the shelf window's frame
    } cases[] = {
        {"a view that fits", BRect(7, 8, 36, 27), BPoint(200, 150), BPoint(5, 5), B_OK,
         BRect(0, 0, 29, 19), BRect(195, 145, 224, 164)},
        {"40000 x 40000", BRect(0, 0, 39999, 39999), BPoint(200, 150), BPoint(5, 5), B_OK,
         BRect(0, 0, 639, 479), BRect(0, 0, 639, 479)},
        {"wider than the screen", BRect(0, 0, 4000, 19), BPoint(200, 150), BPoint(0, 0), B_OK,
         BRect(0, 0, 639, 19), BRect(0, 150, 639, 169)},
        {"-3.4e38 to 3.4e38", BRect(-huge, -huge, huge, huge), BPoint(10, 10), BPoint(0, 0), B_OK,
         BRect(0, 0, 639, 479), BRect(0, 0, 639, 479)},
        {"dropped past the bottom right", BRect(0, 0, 29, 19), BPoint(5000, 5000), BPoint(5, 5),
         B_OK, BRect(0, 0, 29, 19), BRect(610, 460, 639, 479)},
        {"a grip offset past the view", BRect(0, 0, 29, 19), BPoint(200, 150),
         BPoint(1e30f, -1e30f), B_OK, BRect(0, 0, 29, 19), BRect(0, 460, 29, 479)},
        {"NaN in the frame", BRect(0, 0, nan, 19), BPoint(200, 150), BPoint(5, 5), B_BAD_VALUE,
         BRect(), BRect()},
        {"an infinite frame", BRect(-inf, 0, 29, 19), BPoint(200, 150), BPoint(5, 5), B_BAD_VALUE,
         BRect(), BRect()},
        {"an inverted frame", BRect(30, 20, 0, 0), BPoint(200, 150), BPoint(5, 5), B_BAD_VALUE,
         BRect(), BRect()},
        {"NaN at the drop point", BRect(0, 0, 29, 19), BPoint(nan, 150), BPoint(5, 5), B_BAD_VALUE,
         BRect(), BRect()},
        {"an infinite offset", BRect(0, 0, 29, 19), BPoint(200, 150), BPoint(5, inf), B_BAD_VALUE,
         BRect(), BRect()},
    };
    for (const Case& c : cases) {
        BMessage archive = archive_of(c.frame, c.where, c.offset);
        BRect window;
        ASSERT_EQ(fit_archived_view(&archive, kScreen, &window), c.status) << c.what;
        // For refused input only the status is checked; the empty rectangles in those rows are
        // never compared.
        if (c.status != B_OK)
            continue;
        BRect view;
        ASSERT_EQ(archive.FindRect("_frame", &view), B_OK);
        EXPECT_EQ(view, c.view) << c.what;
        EXPECT_EQ(window, c.window) << c.what;
    }
    // Both drop points are valid here, so the absent frame alone accounts for the refusal.
    BMessage noFrame(B_ARCHIVED_OBJECT);
    noFrame.AddPoint("_drop_point_", BPoint(1, 1));
    noFrame.AddPoint("_drop_offset_", BPoint(0, 0));
    BRect window;
    EXPECT_EQ(fit_archived_view(&noFrame, kScreen, &window), B_BAD_VALUE);
}

} // namespace
