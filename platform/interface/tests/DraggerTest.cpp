// SPDX-License-Identifier: GPL-3.0-or-later
// The dragger on the headless display: its handle in the corner of the
// target, and a drag that hands the target's archive to the drop handler.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "interface/Dragger.h"
#include "interface/tests/WidgetTestSupport.h"

using namespace test;

namespace
{

// Stands in for the weather view: adds its own fields to the archive.
class Replicable : public BView
{
public:
    explicit Replicable(BRect frame)
        : BView(frame, "Nimbolo", B_FOLLOW_ALL, B_WILL_DRAW)
    {
        SetViewColor(120, 160, 220);
    }
    status_t Archive(BMessage* into, bool deep) const override
    {
        if (fFail)
            return B_ERROR;
        BView::Archive(into, deep);
        into->AddString("add_on", "application/x-vnd.Quarvel-Nimbolo");
        return B_OK;
    }
    bool fFail = false;
};

std::mutex gDropsLock;
std::vector<BMessage> gDrops;

void record_drop(const BMessage& archive)
{
    std::lock_guard<std::mutex> lock(gDropsLock);
    gDrops.push_back(archive);
}

std::vector<BMessage> drops()
{
    std::lock_guard<std::mutex> lock(gDropsLock);
    return gDrops;
}

class DraggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        use_headless_display();
        {
            std::lock_guard<std::mutex> lock(gDropsLock);
            gDrops.clear();
        }
        fPrevious = BDragger::SetDropHandler(record_drop);
        // The window's content at (200, 100); the view fills it, 60 × 40,
        // with the handle in its bottom-right 8 × 8 corner.
        fWindow = new BWindow(BRect(200, 100, 259, 139), "replicant", B_TITLED_WINDOW, 0);
        fView = new Replicable(fWindow->Bounds());
        BRect b = fView->Bounds();
        fDragger = new BDragger(BRect(b.right - 7, b.bottom - 7, b.right, b.bottom), fView);
        fView->AddChild(fDragger);
        fWindow->AddChild(fView);
        fWindow->Show();
        wait_idle();
    }
    void TearDown() override
    {
        quit(fWindow);
        BDragger::SetDropHandler(fPrevious);
    }

    // A drag from the handle's middle to a screen point.
    void Drag(int32 toX, int32 toY)
    {
        inject(mouse(InputType::MouseDown, 255, 135, 1, 1));
        move_to(256, 136, 1); // within the slack: not a drag yet
        move_to(toX, toY, 1);
        inject(mouse(InputType::MouseUp, toX, toY, 1, 0));
        wait_idle();
    }

    BDragger::drop_handler fPrevious = nullptr;
    BWindow* fWindow = nullptr;
    Replicable* fView = nullptr;
    BDragger* fDragger = nullptr;
};

} // namespace

TEST_F(DraggerTest, TheHandleSitsInTheTargetsCorner)
{
    rgb_color viewColor = make_color(120, 160, 220);
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, 30, 20), viewColor));
    // The outline, and a raised face inside it.
    rgb_color outline = window_pixel(fWindow, 59, 35);
    EXPECT_LT(outline.red, 120);
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, 53, 33), ui_color(B_SHINE_COLOR)));
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, 51, 35), viewColor)) << "the handle is 8 wide";
    EXPECT_EQ(fDragger->Target(), fView);
}

TEST_F(DraggerTest, ADragHandsTheArchiveToTheDropHandler)
{
    Drag(500, 400);
    auto dropped = drops();
    ASSERT_EQ(dropped.size(), 1u);
    const BMessage& archive = dropped[0];
    EXPECT_EQ(archive.what, uint32(B_ARCHIVED_OBJECT));
    EXPECT_STREQ(archive.GetString("add_on", ""), "application/x-vnd.Quarvel-Nimbolo");
    EXPECT_STREQ(archive.GetString("_name", ""), "Nimbolo");
    BRect frame;
    EXPECT_EQ(archive.FindRect("_frame", &frame), B_OK);
    EXPECT_EQ(frame, fView->Frame());
    std::string className = archive.GetString("class", "");
    EXPECT_NE(className.find("Replicable"), std::string::npos) << className;
    BPoint point, offset;
    EXPECT_EQ(archive.FindPoint("_drop_point_", &point), B_OK);
    EXPECT_EQ(point, BPoint(500, 400));
    EXPECT_EQ(archive.FindPoint("_drop_offset_", &offset), B_OK);
    EXPECT_EQ(offset, BPoint(55, 35));
}

TEST_F(DraggerTest, AReleaseFarFromThePressDragsWhenTheMovesWereMerged)
{
    // A busy window may see the press and the release with no move between.
    inject(mouse(InputType::MouseDown, 255, 135, 1, 1));
    inject(mouse(InputType::MouseUp, 500, 400, 1, 0));
    wait_idle();
    auto dropped = drops();
    ASSERT_EQ(dropped.size(), 1u);
    BPoint point;
    EXPECT_EQ(dropped[0].FindPoint("_drop_point_", &point), B_OK);
    EXPECT_EQ(point, BPoint(500, 400));
}

TEST_F(DraggerTest, NoDragWithoutMovementOrWithoutAnArchive)
{
    click(255, 135); // a click on the handle
    Drag(257, 137);  // within the slack
    click(30 + 200, 20 + 100); // on the view, not the handle
    inject(mouse(InputType::MouseDown, 230, 120, 1, 1));
    move_to(400, 300, 1);
    inject(mouse(InputType::MouseUp, 400, 300, 1, 0));
    wait_idle();
    EXPECT_TRUE(drops().empty());

    ASSERT_TRUE(fWindow->Lock());
    fView->fFail = true;
    fWindow->Unlock();
    Drag(500, 400);
    EXPECT_TRUE(drops().empty()) << "an archive that failed was dropped";
}
