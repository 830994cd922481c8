// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse on the weather view: the double-click that opens the
// information window, the one-second press-and-hold menu, and the menus of
// the secondary button and of Control-click.
#include "desktop/tests/AppletTestSupport.h"

#include <optional>

#include "interface/InterfaceDefs.h"

namespace applet
{
namespace
{

using display::InputType;

// Sends mouse events to one point of an open applet and then looks at three outcomes: whether the
// hold timer is armed, whether a menu is open and whether the information window is open. Each
// helper waits for idle after its event, so a check that follows sees its effect.
class AppletGesturesTest : public AppletTest
{
protected:
    void SetUp() override
    {
        AppletTest::SetUp();
        OpenApplet();
        // Needs the open applet, as the point is converted from the view's coordinates to the
        // screen's. The whole-pixel copies are what the events use and what the menu's frame is
        // compared with.
        fPoint = screen_point(fView, BPoint(50, 40));
        fX = int32(fPoint.x);
        fY = int32(fPoint.y);
    }

    void Press(int32 x, int32 y, uint32 button, uint32 modifiers = 0)
    {
        test::inject(test::mouse(InputType::MouseDown, x, y, button, button, modifiers));
        test::wait_idle();
    }
    void Release(int32 x, int32 y, uint32 button)
    {
        // Passes 0 where Press repeats the button, as no button is held any more.
        test::inject(test::mouse(InputType::MouseUp, x, y, button, 0));
        test::wait_idle();
    }
    void Move(int32 x, int32 y)
    {
        test::inject(test::mouse(InputType::MouseMoved, x, y, 0, 0));
        test::wait_idle();
    }
    bool Armed()
    {
        bool armed = false;
        with_locked(fWindow, [&] { armed = fView->IsContextArmed(); });
        return armed;
    }
    // Closes an open menu with Escape.
    void CloseMenu()
    {
        test::key("\x1b", B_ESCAPE);
        // The menu may go some time after the key, so this polls. A menu left open would be found
        // by the next open_menu() and taken for a new one.
        EXPECT_TRUE(eventually([] { return !open_menu().has_value(); })) << "the menu stayed";
    }

    BPoint fPoint;
    int32 fX = 0;
    int32 fY = 0;
};

TEST_F(AppletGesturesTest, ADoubleClickInPlaceOpensTheInformationWindow)
{
    test::click(fX, fY);
    test::click(fX, fY);
    test::wait_idle();
    EXPECT_TRUE(eventually([this] { return InfoOpen(); }));
}

TEST_F(AppletGesturesTest, ASingleClickInTheWindowOpensNothing)
{
    // (In the tray it opens the information window: TrayX11Test.)
    test::click(fX, fY);
    // Lets the click be handled first; otherwise the checks for nothing happening could pass
    // simply by coming too early.
    test::wait_idle();
    EXPECT_FALSE(Armed());
    EXPECT_FALSE(InfoOpen());
}

TEST_F(AppletGesturesTest, AMoveBetweenTheClicksOpensNothing)
{
    test::click(fX, fY);
    // One pixel is enough to keep the two clicks from counting as a double-click. The second click
    // is made at the new point, so this is the only movement between them.
    Move(fX + 1, fY);
    test::click(fX + 1, fY);
    test::wait_idle();
    EXPECT_FALSE(InfoOpen());
}

TEST_F(AppletGesturesTest, TheHoldTimerIsCancelledByReleaseAndMove)
{
    Press(fX, fY, B_PRIMARY_MOUSE_BUTTON);
    EXPECT_TRUE(Armed());
    Release(fX, fY, B_PRIMARY_MOUSE_BUTTON);
    EXPECT_FALSE(Armed()) << "released";

    // Elsewhere, so that the press is no double-click.
    Move(fX + 10, fY);
    Press(fX + 10, fY, B_PRIMARY_MOUSE_BUTTON);
    EXPECT_TRUE(Armed());
    // Three pixels right and two down from the press point disarm the timer while the button has
    // not been released.
    Move(fX + 13, fY + 2);
    EXPECT_FALSE(Armed()) << "moved";
    Release(fX + 13, fY + 2, B_PRIMARY_MOUSE_BUTTON);
    EXPECT_FALSE(open_menu().has_value());
}

TEST_F(AppletGesturesTest, HeldStillForASecondTheMenuOpensAtThePressPoint)
{
    // Taken before the press, so the measured time includes the whole hold. Started after Press
    // returned, it would miss the wait for idle and could fall short of the 1000000 microseconds
    // checked below.
    bigtime_t pressed = system_time();
    Press(fX, fY, B_PRIMARY_MOUSE_BUTTON);
    // Must be an ASSERT, as the lines below dereference the optional.
    ASSERT_TRUE(eventually([] { return open_menu().has_value(); })) << "no menu";
    EXPECT_GE(system_time() - pressed, 1000000) << "opened before the second was over";
    EXPECT_EQ(open_menu()->frame.left, fX);
    EXPECT_EQ(open_menu()->frame.top, fY);
    Release(fX, fY, B_PRIMARY_MOUSE_BUTTON);
    EXPECT_TRUE(open_menu().has_value()) << "a release at the press point keeps it open";
    CloseMenu();
}

TEST_F(AppletGesturesTest, TheSecondaryButtonAndControlClickOpenTheMenuAtOnce)
{
    struct Case {
        const char* name;
        uint32 button;
        uint32 modifiers;
    };
    for (Case c : {Case{"secondary button", B_SECONDARY_MOUSE_BUTTON, 0},
                   Case{"Control-click", B_PRIMARY_MOUSE_BUTTON, B_CONTROL_KEY}}) {
        Press(fX, fY, c.button, c.modifiers);
        // Read once without polling: the menu has to be there as soon as the press is handled, not
        // after a delay.
        std::optional<display::WindowInfo> menu = open_menu();
        ASSERT_TRUE(menu.has_value()) << c.name;
        EXPECT_EQ(menu->frame.left, fX) << c.name;
        EXPECT_EQ(menu->frame.top, fY) << c.name;
        // The menu came straight from the press, so no hold timer may be left running that could
        // open a second one.
        EXPECT_FALSE(Armed()) << c.name;
        Release(fX, fY, c.button);
        CloseMenu();
    }
}

} // namespace
} // namespace applet
