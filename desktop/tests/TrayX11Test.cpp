// SPDX-License-Identifier: GPL-3.0-or-later
// The applet's icon in real XEmbed trays (lxpanel, trayer) on a private X
// server: "Quit" ends the item's host whatever windows the icon opened are
// open, many times in a row; the icon's tooltip.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "deskbar/Deskbar.h"
#include "deskbar/TrayToolTip.h"
#include "desktop/tests/HostingX11Support.h"
#include "interface/tests/X11CloseBox.h"

using namespace test;
using deskbar::kToolTipDelay;
using deskbar::kToolTipTitle;

namespace
{

// Rows of the context menu below its top edge, between "Deskbar Mode"
// (kDeskbarModeRow) and "Quit" (kQuitRow).
constexpr int kAboutRow = 37;
constexpr int kPreferencesRow = 56;
constexpr int kInfoRow = 94;

enum class Tray { Lxpanel, Trayer };

// Whether the process runs: an ended one whose parent has gone stays a
// zombie until the system's first process reaps it, which may take a while.
bool running(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z';
}

class TrayX11 : public HostingX11
{
protected:
    void StartTray(Tray tray)
    {
        if (tray == Tray::Trayer) {
            StartTrayer();
            return;
        }
        ASSERT_TRUE(program_exists("lxpanel")) << "lxpanel is not installed (tools/install-deps)";
        // A panel of its own profile, with nothing but the tray, in the
        // test's configuration directory.
        std::string config = fRuntime.File("lxpanel");
        std::string panels = config + "/lxpanel/nimbolo/panels";
        ASSERT_EQ(run_program({"mkdir", "-p", panels}), 0);
        {
            std::ofstream out(panels + "/panel");
            out << "Global {\n  edge=top\n  align=left\n  widthtype=percent\n  width=100\n"
                   "  height=26\n  iconsize=24\n  setdocktype=0\n  setpartialstrut=0\n}\n"
                   "Plugin {\n  type=tray\n}\n";
        }
        std::string home = std::string("XDG_CONFIG_HOME=") + config;
        fTray = std::make_unique<Background>(
            std::vector<std::string>{"env", home, "lxpanel", "--profile", "nimbolo"});
        ASSERT_TRUE(fTray->ok());
        ASSERT_TRUE(eventually(
            [&] { return selection_owner(fDisplay, "_NET_SYSTEM_TRAY_S0") != 0; }, kWait))
            << "lxpanel took no tray selection";
    }

    // Removes the item and stops the tray.
    void Undock()
    {
        ASSERT_EQ(BDeskbar().RemoveItem(kViewName), B_OK);
        EXPECT_TRUE(eventually([&] { return TrayIcon() == 0; }, kWait));
        fTray.reset();
    }

    // Starts the program in tray mode; it ends at once, leaving its icon
    // docked in the tray already running.
    void Dock(Window* icon)
    {
        WriteSettings(true);
        ASSERT_EQ(run_program({NIMBOLO_PROGRAM}), 0);
        ASSERT_TRUE(eventually([&] { return (*icon = TrayIcon()) != 0; }, kWait)) << "not docked";
        // The view is attached once docked: a menu before that has no target.
        ASSERT_TRUE(eventually([&] { return ShowsText(*icon, 17, 17); }, kWait))
            << "no temperature in the icon";
    }
};

struct OpenWindow {
    const char* name; // the window's title
    int row;          // the menu row that opens it
};
const OpenWindow kInfo{"Nimbolo Info", kInfoRow};
const OpenWindow kPreferences{"Nimbolo Preferences", kPreferencesRow};
const OpenWindow kAbout{"About Nimbolo", kAboutRow};

TEST_F(TrayX11, Quit_EndsTheHostWhateverWindowIsOpen)
{
    // A race shows in some tries only: many of them, fewer where a
    // sanitizer makes every start several times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr int kManyRounds = 6;
#else
    constexpr int kManyRounds = 20;
#endif
    struct Case {
        Tray tray;
        std::vector<OpenWindow> open;
        int rounds;
    };
    const Case cases[] = {
        {Tray::Lxpanel, {kInfo}, kManyRounds}, {Tray::Trayer, {kInfo}, kManyRounds},
        {Tray::Lxpanel, {}, 3},       {Tray::Lxpanel, {kPreferences}, 3},
        {Tray::Lxpanel, {kAbout}, 3}, {Tray::Trayer, {kPreferences}, 3},
        {Tray::Trayer, {kAbout}, 3},  {Tray::Lxpanel, {kInfo, kPreferences, kAbout}, 3},
    };
    for (const Case& c : cases) {
        std::string windows;
        for (const OpenWindow& w : c.open)
            windows += (windows.empty() ? "" : ", ") + std::string(w.name);
        if (windows.empty())
            windows = "no window";
        const char* trayName = c.tray == Tray::Lxpanel ? "lxpanel" : "trayer";
        SCOPED_TRACE(std::string(trayName) + " with " + windows);
        ASSERT_NO_FATAL_FAILURE(StartTray(c.tray));
        std::chrono::milliseconds longest{0};
        int ended = 0;
        for (int round = 0; round < c.rounds; round++) {
            SCOPED_TRACE(round);
            Window icon = 0;
            ASSERT_NO_FATAL_FAILURE(Dock(&icon));
            pid_t host = Pid(icon);
            ASSERT_GT(host, 0);
            for (const OpenWindow& w : c.open) {
                ASSERT_NO_FATAL_FAILURE(Choose(icon, w.row));
                Window opened = 0;
                ASSERT_TRUE(eventually([&] { return (opened = TopLevel(w.name)) != 0; }, kWait))
                    << "no window " << w.name;
                // Kept inside the small test screen, a window may lie over
                // the tray: below it, the icon stays in reach of the pointer.
                XLowerWindow(fDisplay, opened);
                XSync(fDisplay, False);
            }
            // Timed from the moment the menu is asked for.
            auto start = std::chrono::steady_clock::now();
            ASSERT_NO_FATAL_FAILURE(Choose(icon, kQuitRow));
            bool gone = eventually([&] { return !running(host); }, kWait);
            auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            EXPECT_TRUE(gone) << "the host lives on after Quit";
            if (!gone) {
                kill(host, SIGKILL);
                continue;
            }
            ended++;
            longest = std::max(longest, took);
            EXPECT_EQ(TrayIcon(), Window(0));
            for (const OpenWindow& w : c.open)
                EXPECT_EQ(TopLevel(w.name), Window(0)) << w.name;
        }
        EXPECT_EQ(ended, c.rounds);
        printf("[ quit  ] %s with %s: %d of %d ended, the longest %lld ms from the menu's click\n",
               trayName, windows.c_str(), ended, c.rounds, (long long)longest.count());
        fTray.reset();
    }
}

TEST_F(TrayX11, Click_ASingleClickOpensTheInformationWindowADoubleClickToo)
{
    for (Tray tray : {Tray::Lxpanel, Tray::Trayer}) {
        SCOPED_TRACE(tray == Tray::Lxpanel ? "lxpanel" : "trayer");
        ASSERT_NO_FATAL_FAILURE(StartTray(tray));
        Window icon = 0;
        ASSERT_NO_FATAL_FAILURE(Dock(&icon));
        int x, y;
        Origin(icon, &x, &y);
        struct Case {
            const char* gesture;
            int clicks;
        };
        for (Case c : {Case{"click", 1}, Case{"double-click", 2}}) {
            SCOPED_TRACE(c.gesture);
            ASSERT_TRUE(Click(x + 8, y + 8, 1, c.clicks));
            EXPECT_TRUE(eventually([&] { return TopLevel("Nimbolo Info") != 0; }, kWait))
                << "no information window";
            EXPECT_EQ(Named("Nimbolo Info").size(), 1u);
            EXPECT_EQ(TopLevel("contextmenu"), Window(0)) << "a click is no hold";
            press_close_box(fDisplay, TopLevel("Nimbolo Info"));
            EXPECT_TRUE(eventually([&] { return TopLevel("Nimbolo Info") == 0; }, kWait));
            // The next click is no double-click of this one.
            ASSERT_TRUE(run_program({"xdotool", "mousemove", "20", "200", "sleep", "0.6"}) == 0);
        }
        ASSERT_NO_FATAL_FAILURE(Undock());
    }
}

TEST_F(TrayX11, Slot_TheIconIsDrawnToTheSlotsSizeAndShape)
{
    struct Case {
        int trayHeight;    // trayer's --height
        int width, height; // the slot it gives
        int textBottom;    // the digits' lowest row
    };
    for (Case c : {Case{19, 17, 17, 11}, Case{22, 17, 20, 18}, Case{26, 17, 24, 22}}) {
        SCOPED_TRACE(c.trayHeight);
        fTray = std::make_unique<Background>(std::vector<std::string>{
            "trayer", "--height", std::to_string(c.trayHeight), "--widthtype", "pixel", "--width",
            "60", "--edge", "top", "--align", "right", "--SetDockType", "false"});
        ASSERT_TRUE(eventually(
            [&] { return selection_owner(fDisplay, "_NET_SYSTEM_TRAY_S0") != 0; }, kWait));
        Window icon = 0;
        ASSERT_NO_FATAL_FAILURE(Dock(&icon));
        XWindowAttributes slot;
        ASSERT_NE(XGetWindowAttributes(fDisplay, icon, &slot), 0);
        ASSERT_EQ(slot.width, c.width);
        ASSERT_EQ(slot.height, c.height);
        // The digits right-aligned at the bottom of the slot's shape.
        BRect text;
        ASSERT_TRUE(eventually(
            [&] { return (text = DarkBox(icon, c.width, c.height)).bottom == c.textBottom; },
            kWait))
            << text.left << "," << text.top << "," << text.right << "," << text.bottom;
        EXPECT_LE(text.right, c.width - 1);
        EXPECT_GE(text.left, c.width / 4);
        // The picture starts at the top, and above the digits and their
        // halo as much of it shows as the slot's extra rows allow: rows
        // that are most of the width picture (the rain picture's cloud).
        uint32 panel = Pixel(icon, c.width - 1, 0);
        int top = -1, rows = 0;
        for (int y = 0; y < int(text.top) - 1; y++) {
            int wide = 0;
            for (int x = 0; x < c.width; x++)
                wide += Pixel(icon, x, y) != panel ? 1 : 0;
            if (wide > 0 && top < 0)
                top = y;
            rows += wide >= c.width / 2 ? 1 : 0;
        }
        // (The square slot keeps the square layout: only its digits' row.)
        if (c.height > c.width) {
            printf("[ slot  ] %d x %d: picture from row %d, %d wide rows above the digits (rows %d "
                   "to %d)\n",
                   c.width, c.height, top, rows, int(text.top), int(text.bottom));
            EXPECT_LE(top, 3) << "the rain picture's cloud begins on its fourth row";
            EXPECT_GE(rows, c.height - 17) << "the picture hides behind the digits";
        }
        ASSERT_NO_FATAL_FAILURE(Undock());
    }
}

TEST_F(TrayX11, ToolTip_ComesAfterARestBesideTheIconAndGoesOnLeaveOrPress)
{
    for (Tray tray : {Tray::Trayer, Tray::Lxpanel}) {
        SCOPED_TRACE(tray == Tray::Lxpanel ? "lxpanel" : "trayer");
        ASSERT_NO_FATAL_FAILURE(StartTray(tray));
        Window icon = 0;
        ASSERT_NO_FATAL_FAILURE(Dock(&icon));
        int x, y;
        Origin(icon, &x, &y);
        XWindowAttributes slot;
        ASSERT_NE(XGetWindowAttributes(fDisplay, icon, &slot), 0);
        auto move = [&](int px, int py) {
            return run_program({"xdotool", "mousemove", std::to_string(px), std::to_string(py)}) ==
                   0;
        };

        // Resting on the icon: the tip comes after the delay, not at once.
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(move(x + slot.width / 2, y + slot.height / 2));
        Window tip = 0;
        ASSERT_TRUE(eventually([&] { return (tip = TopLevel(kToolTipTitle)) != 0; }, kWait))
            << "no tooltip";
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        EXPECT_GE(took.count(), 500);
        printf("[ tip   ] shown %lld ms after the pointer came\n", (long long)took.count());

        // Just below the icon (both trays are at the screen's top), inside
        // the screen, with text on it: the place's name and the values.
        int tx, ty;
        Origin(tip, &tx, &ty);
        XWindowAttributes a;
        ASSERT_NE(XGetWindowAttributes(fDisplay, tip, &a), 0);
        EXPECT_GT(ty, y + slot.height - 1);
        EXPECT_LE(ty, y + slot.height + 4);
        EXPECT_GE(tx, 0);
        EXPECT_LE(tx + a.width, 400);
        EXPECT_LE(tx, x) << "left of the icon's left edge only as the screen asks";
        EXPECT_TRUE(ShowsText(tip, a.width, a.height));
        EXPECT_GT(a.width, 100) << "no room for \"Seattle-Tacoma Intl\" in bold";
        EXPECT_GT(a.height, 40) << "fewer than three lines";

        // The pointer leaves: the tip goes.
        ASSERT_TRUE(move(20, 200));
        EXPECT_TRUE(eventually([&] { return TopLevel(kToolTipTitle) == 0; }, kWait))
            << "the tip stayed after the pointer left";

        // Back, and a press (the middle button, which the icon ignores):
        // the tip goes and stays away while the pointer rests.
        ASSERT_TRUE(move(x + slot.width / 2, y + slot.height / 2));
        ASSERT_TRUE(eventually([&] { return TopLevel(kToolTipTitle) != 0; }, kWait));
        ASSERT_EQ(run_program({"xdotool", "click", "2"}), 0);
        EXPECT_TRUE(eventually([&] { return TopLevel(kToolTipTitle) == 0; }, kWait))
            << "the tip stayed after a press";
        EXPECT_FALSE(eventually([&] { return TopLevel(kToolTipTitle) != 0; },
                                std::chrono::milliseconds(2 * kToolTipDelay / 1000)))
            << "the tip came back after the press";
        ASSERT_TRUE(move(20, 200));
        ASSERT_NO_FATAL_FAILURE(Undock());
    }
}

} // namespace
