// SPDX-License-Identifier: GPL-3.0-or-later
// The place shown, switched from the context menu and with the mouse wheel
// over the applet's window.
#include "desktop/tests/AppletTestSupport.h"

#include <optional>

#include "interface/InterfaceDefs.h"
#include "interface/MenuItem.h"
#include "interface/PopUpMenu.h"
#include "settings/WPlaces.h"

namespace applet
{
namespace
{

using display::InputType;

class PlacesSwitchTest : public AppletTest
{
protected:
    // Seattle (shown) and Denver, both served by the test's service.
    WPrefs* MakePlaces() { return MakePrefsWithPlaces({saved_place("Denver", "KDEN", "COZ040")}); }

    // The menu's labels, "*" before a marked one, "-" for a separator.
    std::vector<std::string> MenuLabels()
    {
        std::vector<std::string> labels;
        EXPECT_TRUE(with_locked(fWindow, [&] {
            BPopUpMenu* menu = fView->ContextMenu();
            for (int32 i = 0; i < menu->CountItems(); i++) {
                BMenuItem* item = menu->ItemAt(i);
                if (dynamic_cast<BSeparatorItem*>(item) != nullptr)
                    labels.push_back("-");
                else
                    labels.push_back(std::string(item->IsMarked() ? "*" : "") + item->Label());
            }
        }));
        return labels;
    }

    std::string ShownCode()
    {
        std::string code;
        EXPECT_TRUE(with_locked(fWindow, [&] {
            WSemHolder hold(fView->Prefs()->sem);
            code = fView->Prefs()->opLocCode;
        }));
        return code;
    }

    void OpenMenu()
    {
        BPoint where = screen_point(fView, BPoint(50, 40));
        // The secondary button opens the menu at once.
        test::inject(test::mouse(InputType::MouseDown, int32(where.x), int32(where.y),
                                 B_SECONDARY_MOUSE_BUTTON, B_SECONDARY_MOUSE_BUTTON));
        test::wait_idle();
        test::inject(test::mouse(InputType::MouseUp, int32(where.x), int32(where.y),
                                 B_SECONDARY_MOUSE_BUTTON, 0));
        test::wait_idle();
        ASSERT_TRUE(eventually([] { return open_menu().has_value(); })) << "no menu";
    }
    void CloseMenu()
    {
        test::key("\x1b", B_ESCAPE);
        EXPECT_TRUE(eventually([] { return !open_menu().has_value(); })) << "the menu stayed";
    }
};

TEST_F(PlacesSwitchTest, OnePlaceKeepsTheMenuAsItWas)
{
    OpenApplet();
    OpenMenu();
    const std::vector<std::string> expected = {
        "Deskbar Mode", "-", "About Nimbolo", "Preferences", "Update", "Info", "-", "Quit"};
    EXPECT_EQ(MenuLabels(), expected);
    CloseMenu();
    // The wheel has no other place to go to.
    Wheel(1);
    EXPECT_EQ(ShownCode(), "KSEA");
}

TEST_F(PlacesSwitchTest, TheMenuListsThePlacesAndSwitchesThePlaceShown)
{
    OpenApplet(MakePlaces());
    ASSERT_TRUE(WaitForReport(9));
    OpenMenu();
    std::vector<std::string> labels = MenuLabels();
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0], "*Seattle-Tacoma Intl");
    EXPECT_EQ(labels[1], "Denver");
    EXPECT_EQ(labels[2], "-");
    EXPECT_EQ(labels[3], "Deskbar Mode");
    CloseMenu();

    // What the item of Denver sends: Denver is shown and fetched at once.
    int before = fService.AsksFor("KDEN");
    BMessage choose(kMsgShowPlace);
    choose.AddInt32("index", 1);
    Send(&choose);
    EXPECT_EQ(ShownCode(), "KDEN");
    EXPECT_TRUE(eventually([&] { return fService.AsksFor("KDEN") > before; }))
        << "Denver's report was not asked for";
    OpenMenu();
    labels = MenuLabels();
    EXPECT_EQ(labels[0], "Seattle-Tacoma Intl");
    EXPECT_EQ(labels[1], "*Denver");
    EXPECT_EQ(labels[3], "Deskbar Mode") << "the places' items are not doubled";
    CloseMenu();
    // An index past the list changes nothing.
    BMessage past(kMsgShowPlace);
    past.AddInt32("index", 7);
    Send(&past);
    EXPECT_EQ(ShownCode(), "KDEN");
}

TEST_F(PlacesSwitchTest, TheWheelStepsRoundThePlaces)
{
    OpenApplet(MakePlaces());
    ASSERT_TRUE(WaitForReport(9));
    Wheel(1); // down: the next place
    EXPECT_EQ(ShownCode(), "KDEN");
    Wheel(1); // past the last: the first again
    EXPECT_EQ(ShownCode(), "KSEA");
    Wheel(-1); // up: the one before, round the list
    EXPECT_EQ(ShownCode(), "KDEN");
    // A tray that draws the item itself: its steps up, the one before;
    // sideways, nothing.
    ASSERT_TRUE(with_locked(fWindow, [&] { fView->TrayScroll(120, TrayScrollAxis::Vertical); }));
    test::wait_idle();
    EXPECT_EQ(ShownCode(), "KSEA");
    ASSERT_TRUE(with_locked(fWindow, [&] { fView->TrayScroll(-120, TrayScrollAxis::Horizontal); }));
    test::wait_idle();
    EXPECT_EQ(ShownCode(), "KSEA");
    ASSERT_TRUE(with_locked(fWindow, [&] { fView->TrayScroll(-120, TrayScrollAxis::Vertical); }));
    test::wait_idle();
    EXPECT_EQ(ShownCode(), "KDEN");
    std::string placesText;
    ASSERT_TRUE(with_locked(fWindow, [&] {
        WSemHolder hold(fView->Prefs()->sem);
        placesText = fView->Prefs()->opPlaces;
    }));
    WPlaceList list = parse_places(placesText.c_str());
    EXPECT_EQ(list.shown, 1u) << "the list marks the place shown";
}

} // namespace
} // namespace applet
