// SPDX-License-Identifier: GPL-3.0-or-later
// The applet's hosts on a private X server, as the tests drive them: the
// nimbolo program with settings for a weather service of the test's own
// on loopback, trayer, and the applet's windows looked up by name, class
// and process. Every wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deskbar/tests/BusTestSupport.h"
#include "deskbar/tests/TrayTestSupport.h"
#include "desktop/WDefs.h"
#include "settings/WPrefs.h"
#include "settings/tests/TempSettingsDir.h"
#include "storage/tests/TempDir.h"
#include "weather/tests/UpdateTestSupport.h"

namespace test
{

constexpr std::chrono::milliseconds kWait(10000);
// Rows of the context menu below its top edge (the menu's own layout).
constexpr int kDeskbarModeRow = 9;
constexpr int kQuitRow = 122;

class HostingX11 : public ::testing::Test
{
protected:
    HostingX11()
        : fService([this](const std::string&, const std::string& target) {
            std::lock_guard<std::mutex> lock(fAlertsLock);
            if (target.rfind("/alerts", 0) == 0) {
                updatetest::Reply reply;
                reply.body = fAlerts;
                reply.type = "application/geo+json";
                return reply;
            }
            for (const auto& [station, report] : fStations) {
                if (target.find("mgetmetar") != std::string::npos &&
                    target.find("cccc=" + station) != std::string::npos) {
                    updatetest::Reply reply;
                    reply.body =
                        updatetest::metar_page(updatetest::observed_minutes_ago(report, 5));
                    return reply;
                }
            }
            if (!fReport.empty() && target.find("mgetmetar") != std::string::npos) {
                updatetest::Reply reply;
                reply.body = updatetest::metar_page(updatetest::observed_minutes_ago(fReport, 5));
                return reply;
            }
            return updatetest::seattle_reply(target);
        })
    {
    }

    void SetUp() override
    {
        fXvfb = std::make_unique<Xvfb>("400x300x24");
        ASSERT_TRUE(fXvfb->ok()) << fXvfb->failure();
        setenv("DISPLAY", fXvfb->display().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", fRuntime.Path().c_str(), 1);
        // The XEmbed tray unless a test starts a bus of its own: never the
        // desktop's session bus, whose panel would take the item.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        fDisplay = XOpenDisplay(fXvfb->display().c_str());
        ASSERT_NE(fDisplay, nullptr);
        XSetErrorHandler(ignore_x_errors);
    }
    void TearDown() override
    {
        // Every process with a window of the applet (shown or not) is one
        // of ours.
        if (fDisplay != nullptr) {
            std::vector<Window> all;
            find_windows(
                fDisplay, DefaultRootWindow(fDisplay),
                [&](Window w) { return window_class(fDisplay, w) == "Nimbolo"; }, &all);
            for (Window w : all)
                if (pid_t pid = Pid(w); pid > 0)
                    kill(pid, SIGKILL);
            XCloseDisplay(fDisplay);
        }
    }

    // The service's alerts from now on (a GeoJSON reply); none (and no
    // alert service in the settings) while empty.
    void ServeAlerts(std::string reply)
    {
        std::lock_guard<std::mutex> lock(fAlertsLock);
        fAlerts = std::move(reply);
    }
    // The service's report line from now on (observed five minutes before
    // each request); Seattle's usual one while empty.
    void ServeReport(std::string report)
    {
        std::lock_guard<std::mutex> lock(fAlertsLock);
        fReport = std::move(report);
    }
    // The report line of another station than Seattle from now on.
    void ServeStation(const std::string& station, std::string report)
    {
        std::lock_guard<std::mutex> lock(fAlertsLock);
        fStations[station] = std::move(report);
    }
    // How many times the service was asked for the report.
    size_t Reports()
    {
        std::vector<updatetest::Hit> hits = fService.Hits();
        return size_t(std::count_if(hits.begin(), hits.end(), [](const updatetest::Hit& hit) {
            return hit.target.find("mgetmetar") != std::string::npos;
        }));
    }
    // Two updates of the item `service` in NeedsAttention, as `peer` hears
    // its signals: the same weather again signals neither a picture nor a
    // Status (a minute's turn may change the tooltip's age); a warmer
    // report signals its picture, attention picture and tooltip once each,
    // and no Status.
    void CheckUpdateSignals(StandInPeer* peer, const std::string& service)
    {
        ASSERT_TRUE(eventually(
            [&] {
                std::vector<std::string> props = peer->Ask("props " + service, "end");
                return count_of(props, "prop Status NeedsAttention") == 1;
            },
            kWait))
            << "not in NeedsAttention";
        // The start's own changes are over.
        (void)item_signals(peer, std::chrono::milliseconds(1000));
        std::vector<std::string> before = peer->Ask("props " + service, "end");

        size_t reports = Reports();
        EXPECT_EQ(peer->AskOne("call " + service + " SecondaryActivate 0 0"), "ok");
        ASSERT_TRUE(eventually([&] { return Reports() > reports; }, kWait)) << "no update";
        std::vector<std::string> same = item_signals(peer, std::chrono::milliseconds(1000));
        std::string seen = ::testing::PrintToString(same) + "\nbefore: " +
                           ::testing::PrintToString(before) + "\nafter: " +
                           ::testing::PrintToString(peer->Ask("props " + service, "end"));
        EXPECT_EQ(count_of(same, "signal NewStatus"), 0u) << seen;
        EXPECT_EQ(count_of(same, "signal NewIcon"), 0u) << seen;
        EXPECT_LE(count_of(same, "signal NewToolTip"), 1u) << seen;

        ServeReport("KSEA 221553Z 19014G24KT 6SM BR BKN014 OVC025 12/07 A2967");
        EXPECT_EQ(peer->AskOne("call " + service + " SecondaryActivate 0 0"), "ok");
        ASSERT_NE(peer->WaitForEvent("signal NewIcon ", kWait), "") << "no new picture";
        std::vector<std::string> warmer = item_signals(peer, std::chrono::milliseconds(1000));
        warmer.push_back("signal NewIcon");
        for (const char* once : {"signal NewIcon", "signal NewAttentionIcon", "signal NewToolTip"})
            EXPECT_EQ(count_of(warmer, once), 1u)
                << once << ": " << ::testing::PrintToString(warmer);
        EXPECT_EQ(count_of(warmer, "signal NewStatus"), 0u) << ::testing::PrintToString(warmer);
        std::vector<std::string> props = peer->Ask("props " + service, "end");
        EXPECT_EQ(count_of(props, "prop Status NeedsAttention"), 1u);
        EXPECT_EQ(count_of(props, "tooltip title Seattle-Tacoma Intl \xE2\x80\x94 12 \xC2\xB0"
                                  "C, Moderate mist"),
                  1u)
            << ::testing::PrintToString(props);
    }
    // Settings for the service (the fixture's unless a test names its own)
    // with Seattle chosen.
    void WriteSettings(bool inDeskbar, updatetest::FakeService* own = nullptr)
    {
        WPrefs prefs;
        updatetest::FakeService& service = own != nullptr ? *own : fService;
        copy_setting(prefs.opMetarServer, service.Url("/cgi-bin/mgetmetar.pl?cccc=").c_str());
        copy_setting(prefs.opIwinServer, service.Url("/iwin/").c_str());
        bool alerts;
        {
            std::lock_guard<std::mutex> lock(fAlertsLock);
            alerts = !fAlerts.empty();
        }
        copy_setting(prefs.opAlertServer,
                     alerts ? service.Url("/alerts/active?zone={ZONE}").c_str() : "");
        copy_setting(prefs.opForecastServer, "");
        copy_setting(prefs.opLocName, "Seattle-Tacoma Intl");
        copy_setting(prefs.opLocCode, "KSEA");
        copy_setting(prefs.opLocZone, "WAZ558");
        prefs.opFirstOpen = false;
        prefs.opInDeskbar = inDeskbar;
        prefs.opWinRect = BRect(40, 50, 140, 130);
        // Within the small screen, clear of the tray in its top-right
        // corner (a window larger than the screen would cover it).
        prefs.opInfoRect = BRect(20, 40, 300, 260);
    }
    // A setting as the companion tool prints it (without writing the file,
    // which a record of our own would do when it goes).
    std::string Setting(const char* key)
    {
        std::string out;
        if (run_program({NIMBOLO_CLI, "settings", "get", key}, &out) != 0)
            return "?";
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    void StartTrayer() { start_trayer(fDisplay, &fTray); }
    // tint2 with a light panel (so the temperature's digits are dark) and
    // tray slots of `iconSize` pixels.
    void StartTint2(int iconSize)
    {
        ASSERT_TRUE(program_exists("tint2")) << "tint2 is not installed (tools/install-deps)";
        std::string rc = fRuntime.File("tint2rc");
        {
            std::ofstream out(rc);
            out << "rounded = 0\nborder_width = 0\nbackground_color = #e0e0e0 100\n"
                   "panel_items = S\npanel_size = 100% "
                << iconSize + 4
                << "\npanel_position = top center horizontal\npanel_background_id = 1\n"
                   "systray_padding = 0 0 1\nsystray_icon_size = "
                << iconSize << "\n";
        }
        // tint2 waits for a window manager to tell the number of desktops.
        long desktops = 1, current = 0;
        Window root = DefaultRootWindow(fDisplay);
        XChangeProperty(fDisplay, root, XInternAtom(fDisplay, "_NET_NUMBER_OF_DESKTOPS", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&desktops), 1);
        XChangeProperty(fDisplay, root, XInternAtom(fDisplay, "_NET_CURRENT_DESKTOP", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&current), 1);
        XSync(fDisplay, False);
        fTray = std::make_unique<Background>(std::vector<std::string>{"tint2", "-c", rc});
        ASSERT_TRUE(fTray->ok());
        ASSERT_TRUE(eventually(
            [&] { return selection_owner(fDisplay, "_NET_SYSTEM_TRAY_S0") != 0; }, kWait))
            << "tint2 took no tray selection";
    }

    // Starts the program in tray mode with trayer running; it must end at
    // once, leaving its icon docked.
    void StartInTray(Window* icon)
    {
        WriteSettings(true);
        ASSERT_NO_FATAL_FAILURE(StartTrayer());
        ASSERT_EQ(run_program({NIMBOLO_PROGRAM}), 0);
        ASSERT_TRUE(eventually([&] { return (*icon = TrayIcon()) != 0; }, kWait)) << "not docked";
    }

    // Drags the handle of the applet's window 150 pixels right and 120
    // down; the replicant that this makes on the desktop.
    void DragToDesktop(Window* replicant)
    {
        ASSERT_TRUE(eventually([&] { return TopLevel(kViewName) != 0; }, kWait));
        // The handle is the view's bottom-right 8 x 8 pixels (the view is
        // 101 x 81 at 40, 50).
        int x = 40 + 96, y = 50 + 76;
        ASSERT_EQ(run_program({"xdotool", "mousemove", std::to_string(x), std::to_string(y),
                               "mousedown", "1", "mousemove", std::to_string(x + 20),
                               std::to_string(y + 20), "mousemove", std::to_string(x + 150),
                               std::to_string(y + 120), "mouseup", "1"}),
                  0);
        ASSERT_TRUE(eventually([&] { return (*replicant = TopLevel("Desktop")) != 0; }, kWait))
            << "no replicant on the desktop";
    }

    // The applet's viewable windows whose name passes `match`.
    template <typename Match>
    std::vector<Window> Windows(const Match& match)
    {
        std::vector<Window> found;
        find_windows(
            fDisplay, DefaultRootWindow(fDisplay),
            [&](Window w) {
                XWindowAttributes a;
                return window_class(fDisplay, w) == "Nimbolo" &&
                       XGetWindowAttributes(fDisplay, w, &a) != 0 && a.map_state == IsViewable &&
                       match(window_name(fDisplay, w));
            },
            &found);
        return found;
    }
    std::vector<Window> Named(const char* name)
    {
        return Windows([&](const std::string& n) { return n == name; });
    }
    Window TrayIcon()
    {
        for (Window w : Named(kViewName))
            if (parent_of(fDisplay, w) != DefaultRootWindow(fDisplay))
                return w;
        return 0;
    }
    Window TopLevel(const char* name)
    {
        for (Window w : Named(name))
            if (parent_of(fDisplay, w) == DefaultRootWindow(fDisplay))
                return w;
        return 0;
    }
    pid_t Pid(Window w)
    {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* value = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(fDisplay, w, XInternAtom(fDisplay, "_NET_WM_PID", False), 0, 1,
                               False, XA_CARDINAL, &type, &format, &items, &after,
                               &value) == Success &&
            value != nullptr && items == 1)
            pid = pid_t(*reinterpret_cast<unsigned long*>(value));
        XFree(value);
        return pid;
    }
    void Origin(Window w, int* x, int* y)
    {
        Window child;
        XTranslateCoordinates(fDisplay, w, DefaultRootWindow(fDisplay), 0, 0, x, y, &child);
    }
    bool Click(int x, int y, int button, int repeat = 1)
    {
        return run_program({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
                            "--repeat", std::to_string(repeat), "--delay", "80",
                            std::to_string(button)}) == 0;
    }
    // A runtime "directory" that is a file: no host can listen there, so
    // every add to the tray fails.
    void BreakRuntimeDirectory()
    {
        std::string file = fRuntime.File("file");
        ASSERT_EQ(run_program({"touch", file}), 0);
        setenv("XDG_RUNTIME_DIR", file.c_str(), 1);
    }
    // Presses "Ok", in the bottom-right corner of an alert box.
    void PressOk(Window box)
    {
        XWindowAttributes attributes;
        ASSERT_NE(XGetWindowAttributes(fDisplay, box, &attributes), 0);
        int x, y;
        Origin(box, &x, &y);
        ASSERT_TRUE(Click(x + attributes.width - 51, y + attributes.height - 24, 1));
    }
    // Opens the context menu over `w` and picks the item at `row`.
    void Choose(Window w, int row)
    {
        int x, y;
        Origin(w, &x, &y);
        ASSERT_TRUE(Click(x + 8, y + 8, 3));
        Window menu = 0;
        ASSERT_TRUE(eventually([&] { return (menu = TopLevel("contextmenu")) != 0; }, kWait))
            << "no context menu";
        int mx, my;
        Origin(menu, &mx, &my);
        ASSERT_TRUE(Click(mx + 30, my + row, 1));
    }
    // The colour of a pixel of a window as 0xRRGGBB.
    uint32 Pixel(Window w, int x, int y)
    {
        XImage* image = XGetImage(fDisplay, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xffffffff;
        uint32 pixel = uint32(XGetPixel(image, 0, 0)) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }
    // The box around the window's dark pixels (the temperature's black
    // text); invalid when there are fewer than four.
    BRect DarkBox(Window w, int width, int height)
    {
        XImage* image =
            XGetImage(fDisplay, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        BRect box(width, height, -1, -1);
        if (image == nullptr)
            return box;
        int dark = 0;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                unsigned long p = XGetPixel(image, x, y);
                if ((p & 0xff) < 60 && ((p >> 8) & 0xff) < 60 && ((p >> 16) & 0xff) < 60) {
                    dark++;
                    box = box | BRect(x, y, x, y);
                }
            }
        }
        XDestroyImage(image);
        return dark >= 4 ? box : BRect(width, height, -1, -1);
    }
    bool ShowsText(Window w, int width, int height) { return DarkBox(w, width, height).IsValid(); }

    std::mutex fAlertsLock; // and the report
    std::string fAlerts;    // under fAlertsLock
    std::string fReport;    // under fAlertsLock
    std::map<std::string, std::string> fStations; // under fAlertsLock
    updatetest::FakeService fService;
    TempSettingsDir fSettings;
    TempDir fRuntime;
    std::unique_ptr<Xvfb> fXvfb;
    Display* fDisplay = nullptr;
    std::unique_ptr<Background> fTray;
};

} // namespace test
