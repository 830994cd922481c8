// SPDX-License-Identifier: GPL-3.0-or-later
// The hosts on a private X server. The tray with real XEmbed trays: trayer
// (the screen's visual) and tint2 under xcompmgr (a 32-bit visual); the
// item host docks the item, draws it, keeps it visible while no tray runs
// and docks again when a tray comes back; RemoveItem ends it. The desktop
// shelf: an archive becomes a borderless window at the drop point, which
// goes when the replicant asks; archives it cannot re-create are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sys/stat.h>

#include "app/AppDefs.h"
#include "app/Roster.h"
#include "deskbar/Deskbar.h"
#include "deskbar/Shelf.h"
#include "deskbar/tests/TrayTestSupport.h"
#include "support/Errors.h"

using namespace test;

namespace
{

constexpr char kItemName[] = "TestItem";
constexpr char kItemSignature[] = "application/x-vnd.Nimbolo-TestItem";

class HostsX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* tool : {"trayer", "tint2", "xcompmgr"})
            ASSERT_TRUE(program_exists(tool)) << tool << " is not installed (tools/install-deps)";
        fXvfb = std::make_unique<Xvfb>("640x480x24",
                                       std::vector<std::string>{"+extension", "Composite"});
        ASSERT_TRUE(fXvfb->ok()) << fXvfb->failure();
        setenv("DISPLAY", fXvfb->display().c_str(), 1);
        char dir[] = "/tmp/nimbolo-tray-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        fRuntime = dir;
        setenv("XDG_RUNTIME_DIR", dir, 1);
        // The XEmbed tray: never the desktop's session bus and its panel.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        fDisplay = XOpenDisplay(fXvfb->display().c_str());
        ASSERT_NE(fDisplay, nullptr);
        XSetErrorHandler(ignore_x_errors);
        fItem.path = NIMBOLO_TEST_ITEM;
    }
    void TearDown() override
    {
        if (!fRuntime.empty())
            (void)BDeskbar().RemoveItem(kItemName);
        fTray.reset();
        fCompositor.reset();
        if (fDisplay != nullptr)
            XCloseDisplay(fDisplay);
        if (!fRuntime.empty())
            rmdir(fRuntime.c_str());
    }

    void StartTrayer(const char* tint = nullptr) { start_trayer(fDisplay, &fTray, tint); }

    // The shelf's windows.
    std::vector<Window> ShelfWindows()
    {
        std::vector<Window> found;
        find_windows(
            fDisplay, DefaultRootWindow(fDisplay),
            [&](Window w) { return window_name(fDisplay, w) == "Desktop" && Viewable(w); }, &found);
        return found;
    }
    BMessage Archive(const char* className)
    {
        BMessage archive(B_ARCHIVED_OBJECT);
        archive.AddString("class", className);
        archive.AddString("add_on", kItemSignature);
        archive.AddRect("_frame", BRect(0, 0, 29, 19));
        archive.AddPoint("_drop_point_", BPoint(200, 150));
        archive.AddPoint("_drop_offset_", BPoint(5, 5));
        return archive;
    }

    // The item's window (one at most), or 0.
    Window Icon()
    {
        std::vector<Window> found;
        find_windows(
            fDisplay, DefaultRootWindow(fDisplay),
            [&](Window w) { return window_class(fDisplay, w) == "Nimbolo"; }, &found);
        return found.size() == 1 ? found[0] : 0;
    }
    bool Viewable(Window window)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(fDisplay, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }
    bool Docked()
    {
        Window icon = Icon();
        return icon != 0 && parent_of(fDisplay, icon) != DefaultRootWindow(fDisplay) &&
               Viewable(icon);
    }
    bool StandIn()
    {
        Window icon = Icon();
        return icon != 0 && parent_of(fDisplay, icon) == DefaultRootWindow(fDisplay) &&
               Viewable(icon);
    }
    // The icon's centre pixel as 0xRRGGBB (0xffffffff when unreadable).
    uint32 CentrePixel() { return Pixel(8, 8); }
    uint32 Pixel(int x, int y) { return PixelOf(Icon(), x, y); }
    // The corner of the tray's panel: the top-level window the icon is in.
    uint32 TrayPixel()
    {
        Window top = Icon();
        for (Window parent = top != 0 ? parent_of(fDisplay, top) : 0;
             parent != 0 && parent != DefaultRootWindow(fDisplay);
             parent = parent_of(fDisplay, parent))
            top = parent;
        return top != Icon() ? PixelOf(top, 0, 0) : 0xffffffff;
    }
    uint32 PixelOf(Window window, int x, int y)
    {
        XImage* image =
            window != 0 ? XGetImage(fDisplay, window, x, y, 1, 1, AllPlanes, ZPixmap) : nullptr;
        if (image == nullptr)
            return 0xffffffff;
        uint32 pixel = uint32(XGetPixel(image, 0, 0)) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }

    std::unique_ptr<Xvfb> fXvfb;
    std::string fRuntime;
    Display* fDisplay = nullptr;
    std::unique_ptr<Background> fTray;
    std::unique_ptr<Background> fCompositor;
    entry_ref fItem;
};

constexpr std::chrono::milliseconds kWait(10000);

TEST_F(HostsX11, Trayer_DocksDrawsAnswersByNameAndEndsOnRemove)
{
    ASSERT_NO_FATAL_FAILURE(StartTrayer());
    ASSERT_EQ(BDeskbar().AddItem(&fItem), B_OK);
    ASSERT_TRUE(eventually([&] { return Docked(); }, kWait)) << "not reparented into the tray";
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(fDisplay, Icon(), &attributes), 0);
    EXPECT_EQ(attributes.width, 17);
    EXPECT_EQ(attributes.height, 17);
    EXPECT_TRUE(eventually([&] { return CentrePixel() == 0xc82828; }, kWait))
        << std::hex << CentrePixel();

    EXPECT_TRUE(BDeskbar().HasItem(kItemName));
    EXPECT_FALSE(BDeskbar().HasItem("Other"));
    EXPECT_EQ(BDeskbar().AddItem(&fItem), B_NAME_IN_USE);
    EXPECT_EQ(BDeskbar().RemoveItem(kItemName), B_OK);
    EXPECT_FALSE(BDeskbar().HasItem(kItemName));
    EXPECT_TRUE(eventually([&] { return Icon() == 0; }, kWait)) << "the host did not end";
    EXPECT_EQ(BDeskbar().RemoveItem(kItemName), B_NAME_NOT_FOUND);
}

TEST_F(HostsX11, NoTray_StandInDocksWhenATrayStartsAndAfterItRestarts)
{
    ASSERT_EQ(BDeskbar().AddItem(&fItem), B_OK);
    ASSERT_TRUE(eventually([&] { return StandIn(); }, kWait)) << "no stand-in window";
    EXPECT_TRUE(eventually([&] { return CentrePixel() == 0xc82828; }, kWait));

    uint32 standInBackground = Pixel(0, 0);

    // Each tray's colour around the item once it is docked, whatever the
    // stand-in or the tray before had.
    ASSERT_NO_FATAL_FAILURE(StartTrayer());
    ASSERT_TRUE(eventually([&] { return Docked(); }, kWait)) << "did not dock into the new tray";
    EXPECT_NE(TrayPixel(), standInBackground) << "the tray must differ from the stand-in";
    EXPECT_TRUE(eventually([&] { return Pixel(0, 0) == TrayPixel(); }, kWait))
        << std::hex << Pixel(0, 0) << " on a tray of " << TrayPixel();
    EXPECT_EQ(CentrePixel(), 0xc82828u);
    uint32 firstTray = TrayPixel();

    fTray->Stop();
    ASSERT_TRUE(eventually([&] { return StandIn(); }, kWait)) << "lost with the tray";
    EXPECT_TRUE(eventually([&] { return CentrePixel() == 0xc82828; }, kWait));
    EXPECT_TRUE(eventually([&] { return Pixel(0, 0) == standInBackground; }, kWait))
        << std::hex << Pixel(0, 0);

    ASSERT_NO_FATAL_FAILURE(StartTrayer("0x3070a0"));
    ASSERT_TRUE(eventually([&] { return Docked(); }, kWait)) << "not back in the restarted tray";
    // trayer's tint comes out a shade off the colour asked for.
    EXPECT_TRUE(eventually([&] { return TrayPixel() != firstTray; }, kWait))
        << "trayer is not tinted: " << std::hex << TrayPixel();
    EXPECT_TRUE(eventually([&] { return Pixel(0, 0) == TrayPixel(); }, kWait))
        << std::hex << Pixel(0, 0) << " on a tray of " << TrayPixel();
    EXPECT_TRUE(eventually([&] { return CentrePixel() == 0xc82828; }, kWait));
    EXPECT_EQ(BDeskbar().RemoveItem(kItemName), B_OK);
    EXPECT_TRUE(eventually([&] { return Icon() == 0; }, kWait)) << "the host did not end";
}

TEST_F(HostsX11, Tint2WithCompositor_DocksWithTheTraysArgbVisual)
{
    fCompositor = std::make_unique<Background>(std::vector<std::string>{"xcompmgr"});
    ASSERT_TRUE(fCompositor->ok());
    ASSERT_TRUE(eventually([&] { return selection_owner(fDisplay, "_NET_WM_CM_S0") != 0; }, kWait))
        << "xcompmgr took no compositing selection";
    std::string rc = fRuntime + "/tint2rc";
    {
        std::ofstream out(rc);
        // Icons of 24 pixels: more room than the item needs.
        out << "panel_items = S\npanel_size = 100% 26\npanel_position = bottom center "
               "horizontal\nsystray_padding = 0 0 1\nsystray_icon_size = 24\n";
    }
    // tint2 waits for a window manager to tell the number of desktops.
    long desktops = 1, current = 0;
    Window root = DefaultRootWindow(fDisplay);
    XChangeProperty(fDisplay, root, XInternAtom(fDisplay, "_NET_NUMBER_OF_DESKTOPS", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&desktops),
                    1);
    XChangeProperty(fDisplay, root, XInternAtom(fDisplay, "_NET_CURRENT_DESKTOP", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&current),
                    1);
    XSync(fDisplay, False);
    fTray = std::make_unique<Background>(std::vector<std::string>{"tint2", "-c", rc});
    ASSERT_TRUE(fTray->ok());
    ASSERT_TRUE(eventually([&] { return selection_owner(fDisplay, "_NET_SYSTEM_TRAY_S0"); }, kWait))
        << "tint2 took no tray selection";

    ASSERT_EQ(BDeskbar().AddItem(&fItem), B_OK);
    ASSERT_TRUE(eventually([&] { return Docked(); }, kWait)) << "not reparented into tint2";
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(fDisplay, Icon(), &attributes), 0);
    EXPECT_EQ(attributes.depth, 32);
    EXPECT_EQ(attributes.width, 24);
    // The 17 x 17 item in the middle (3 to 19) with its square (6 to 16),
    // the tray's colour around and under it.
    EXPECT_TRUE(
        eventually([&] { return Pixel(6, 6) == 0xc82828 && Pixel(16, 16) == 0xc82828; }, kWait))
        << std::hex << Pixel(6, 6) << " " << Pixel(16, 16);
    EXPECT_NE(Pixel(1, 1), 0xc82828u);
    EXPECT_NE(Pixel(21, 21), 0xc82828u);
    EXPECT_EQ(Pixel(3, 3), Pixel(1, 1)) << std::hex << Pixel(3, 3) << " " << Pixel(1, 1);
    EXPECT_EQ(BDeskbar().RemoveItem(kItemName), B_OK);
    EXPECT_TRUE(eventually([&] { return Icon() == 0; }, kWait));
    unlink(rc.c_str());
}

TEST_F(HostsX11, Shelf_ReplicantAtTheDropPointUntilItAsksToGo)
{
    ASSERT_EQ(be_roster->AddAppPath(kItemSignature, NIMBOLO_TEST_ITEM), B_OK);
    ASSERT_EQ(send_to_desktop_shelf(Archive("TestReplicant")), B_OK);
    ASSERT_TRUE(eventually([&] { return ShelfWindows().size() == 1; }, kWait));
    Window window = ShelfWindows()[0];
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(fDisplay, window, &attributes), 0);
    // Where the view's corner was: the drop point less the grip offset.
    EXPECT_EQ(x, 195);
    EXPECT_EQ(y, 145);
    EXPECT_EQ(attributes.width, 30);
    EXPECT_EQ(attributes.height, 20);

    // A click makes the replicant post its delete request.
    ASSERT_EQ(run_program({"xdotool", "mousemove", "205", "155", "click", "1"}), 0);
    EXPECT_TRUE(eventually([&] { return ShelfWindows().empty(); }, kWait))
        << "the replicant was not deleted";
}

// A view archived far larger than any screen (40000 x 40000 would take
// gigabytes of pixels) is cut to the screen and shown on it.
TEST_F(HostsX11, Shelf_AHugeArchivedViewIsCutToTheScreen)
{
    ASSERT_EQ(be_roster->AddAppPath(kItemSignature, NIMBOLO_TEST_ITEM), B_OK);
    BMessage archive = Archive("TestReplicant");
    archive.ReplaceRect("_frame", BRect(0, 0, 39999, 39999));
    ASSERT_EQ(send_to_desktop_shelf(archive), B_OK);
    ASSERT_TRUE(eventually([&] { return ShelfWindows().size() == 1; }, kWait));
    Window window = ShelfWindows()[0];
    int x = -1, y = -1;
    Window child;
    XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(fDisplay, window, &attributes), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);

    ASSERT_EQ(run_program({"xdotool", "mousemove", "320", "240", "click", "1"}), 0);
    EXPECT_TRUE(eventually([&] { return ShelfWindows().empty(); }, kWait))
        << "the replicant was not deleted";
}

TEST_F(HostsX11, Shelf_ArchivesItCannotMakeAreRefused)
{
    ASSERT_EQ(be_roster->AddAppPath(kItemSignature, NIMBOLO_TEST_ITEM), B_OK);
    // A class the program does not have, and one that is not a plain name.
    EXPECT_EQ(send_to_desktop_shelf(Archive("Other")), B_BAD_VALUE);
    EXPECT_EQ(send_to_desktop_shelf(Archive("a::b")), B_BAD_VALUE);
    BMessage noProgram = Archive("TestReplicant");
    noProgram.ReplaceString("add_on", "application/x-vnd.Nobody-Here");
    EXPECT_EQ(send_to_desktop_shelf(noProgram), B_ENTRY_NOT_FOUND);
    BMessage noAddOn(B_ARCHIVED_OBJECT);
    noAddOn.AddString("class", "TestReplicant");
    EXPECT_EQ(send_to_desktop_shelf(noAddOn), B_BAD_VALUE);
    BMessage notANumber = Archive("TestReplicant");
    notANumber.ReplaceRect("_frame", BRect(0, 0, std::numeric_limits<float>::quiet_NaN(), 19));
    EXPECT_EQ(send_to_desktop_shelf(notANumber), B_BAD_VALUE);
    EXPECT_TRUE(ShelfWindows().empty());
}

} // namespace
