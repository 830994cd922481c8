// SPDX-License-Identifier: GPL-3.0-or-later
// The applet in the tray of today's desktops: with a StatusNotifierItem
// watcher and host on the session bus (a private bus and the stand-in of
// status_watcher.py) the program started in tray mode publishes its item
// there instead of docking by XEmbed: its properties, pictures, tooltip
// and menu read back, a clicked "Quit", Activate, ContextMenu and
// SecondaryActivate; the item follows the watcher that restarts, goes
// (back into the XEmbed tray, the same view) and comes back. Without a
// watcher, or with one that has no host, the XEmbed tray holds the item.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "deskbar/Deskbar.h"
#include "deskbar/tests/BusTestSupport.h"
#include "desktop/WTrayIcon.h"
#include "desktop/tests/HostingX11Support.h"
#include "server/Png.h"
#include "weather/tests/AlertPayloads.h"

using namespace test;

namespace
{

constexpr char kItemPrefix[] = "org.kde.StatusNotifierItem-";

class HostingSni : public HostingX11
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostingX11::SetUp());
        fBus = std::make_unique<PrivateBus>(fRuntime.Path());
        ASSERT_TRUE(fBus->ok()) << fBus->failure();
    }
    void TearDown() override
    {
        fWatcher.reset();
        HostingX11::TearDown();
        fBus.reset();
    }

    void StartWatcher(Host host = Host::Registered)
    {
        fWatcher = std::make_unique<StandInWatcher>(host);
        ASSERT_TRUE(fWatcher->ok()) << "the stand-in watcher did not start";
    }
    // Starts the program in tray mode; it ends at once, its item registers
    // with the watcher. The item's bus name.
    void StartRegistered(std::string* service)
    {
        WriteSettings(true);
        ASSERT_EQ(run_program({NIMBOLO_PROGRAM}), 0);
        std::string line = fWatcher->WaitForEvent("registered ");
        ASSERT_FALSE(line.empty()) << "no item registered";
        *service = line.substr(strlen("registered "));
        ASSERT_EQ(service->rfind(kItemPrefix, 0), 0u) << *service;
    }
    // The host process, from the item's name (org.kde.StatusNotifierItem-PID-1).
    static pid_t HostPid(const std::string& service)
    {
        return pid_t(atoi(service.c_str() + strlen(kItemPrefix)));
    }
    // The item's properties, once its tooltip tells of an observation.
    std::vector<std::string> PropsWithWeather(const std::string& service)
    {
        std::vector<std::string> props;
        eventually(
            [&] {
                props = fWatcher->Ask("props " + service, "end");
                return std::any_of(props.begin(), props.end(), [](const std::string& line) {
                    return line.find("\\nObserved ") != std::string::npos;
                });
            },
            kWait);
        return props;
    }
    // The value of "prop NAME VALUE" among `props`; "?" when missing.
    static std::string Prop(const std::vector<std::string>& props, const std::string& name)
    {
        std::string prefix = "prop " + name + " ";
        for (const std::string& line : props) {
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        }
        return "?";
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Any window of the applet on the screen (docked or not).
    bool AnyIconShown() { return !Named(kViewName).empty(); }

    std::unique_ptr<PrivateBus> fBus;
    std::unique_ptr<StandInWatcher> fWatcher;
};

TEST_F(HostingSni, NoWatcher_DocksIntoTheXEmbedTray)
{
    Window icon = 0;
    ASSERT_NO_FATAL_FAILURE(StartInTray(&icon));
    EXPECT_TRUE(BDeskbar().HasItem(kViewName));
}

TEST_F(HostingSni, WatcherWithoutHost_DocksIntoTheXEmbedTray)
{
    ASSERT_NO_FATAL_FAILURE(StartWatcher(Host::Missing));
    Window icon = 0;
    ASSERT_NO_FATAL_FAILURE(StartInTray(&icon));
    EXPECT_EQ(fWatcher->AskOne("items"), "items ");
    EXPECT_EQ(fWatcher->WaitForEvent("registered ", std::chrono::milliseconds(300)), "");

    // A host that comes later takes the item from the XEmbed tray.
    EXPECT_EQ(fWatcher->AskOne("host on"), "ok");
    EXPECT_NE(fWatcher->WaitForEvent("registered "), "") << "not registered with the new host";
    EXPECT_TRUE(eventually([&] { return TrayIcon() == 0; }, kWait)) << "still in the XEmbed tray";
}

TEST_F(HostingSni, WatcherAndHost_ItemWithEveryProperty)
{
    ASSERT_NO_FATAL_FAILURE(StartTrayer());
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartRegistered(&service));
    EXPECT_EQ(service, std::string(kItemPrefix) + std::to_string(HostPid(service)) + "-1");
    EXPECT_EQ(fWatcher->AskOne("items"), "items " + service);

    std::vector<std::string> props = PropsWithWeather(service);
    for (const char* line :
         {"prop Category ApplicationStatus", "prop Id nimbolo", "prop Title Nimbolo",
          "prop Status Active", "prop ItemIsMenu 0", "prop Menu /MenuBar", "pixmap 16x16 1024",
          "pixmap 22x22 1936", "pixmap 24x24 2304", "pixmap 32x32 4096", "pixmap 48x48 9216",
          "pixmap 64x64 16384",
          "tooltip title Seattle-Tacoma Intl \xE2\x80\x94 9 \xC2\xB0"
          "C, Moderate mist",
          "prop AttentionIconName "})
        EXPECT_TRUE(Has(props, line)) << line;
    // No attention icon without an alert.
    EXPECT_FALSE(std::any_of(props.begin(), props.end(), [](const std::string& line) {
        return line.rfind("attention pixmap", 0) == 0;
    })) << ::testing::PrintToString(props);
    auto tip = std::find_if(props.begin(), props.end(), [](const std::string& line) {
        return line.rfind("tooltip text ", 0) == 0;
    });
    ASSERT_NE(tip, props.end());
    // The service's report: 9 °C in mist (BR) and a wind of 14 knots, which
    // feels like 6 °C, gusting to 24 knots, observed at 15:53 UTC. The
    // third line is the record's status line.
    EXPECT_EQ(tip->rfind("tooltip text Feels like 6 \xC2\xB0"
                         "C\\nWind 25 kph South, gusts 44\\nObserved ",
                         0),
              0u)
        << *tip;
    EXPECT_NE(tip->find(" ago"), std::string::npos) << *tip;

    // The pictures are the icon's: see-through corners, opaque pixels of
    // the picture within.
    EXPECT_EQ(fWatcher->AskOne("pixel " + service + " 64 63 0").substr(0, 8), "pixel 00");
    // Shown by the bus host only: nothing of the item in the XEmbed tray.
    EXPECT_EQ(TrayIcon(), Window(0));
    EXPECT_FALSE(AnyIconShown());
    EXPECT_TRUE(BDeskbar().HasItem(kViewName));
}

TEST_F(HostingSni, Menu_LayoutOfTheViewsMenuAndAClickedQuit)
{
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartRegistered(&service));
    std::vector<std::string> layout = fWatcher->Ask("layout " + service, "end");
    struct Row {
        const char* line;
    };
    const Row rows[] = {
        {"item 1 enabled=1 label=Deskbar Mode toggle-state=1 toggle-type=checkmark visible=1"},
        {"item 2 type=separator visible=1"},
        {"item 3 enabled=1 label=About Nimbolo visible=1"},
        {"item 4 enabled=1 label=Preferences visible=1"},
        {"item 5 enabled=1 label=Update visible=1"},
        {"item 6 enabled=1 label=Info visible=1"},
        {"item 7 type=separator visible=1"},
        {"item 8 enabled=1 label=Quit visible=1"},
    };
    ASSERT_EQ(layout.size(), std::size(rows) + 2) << ::testing::PrintToString(layout);
    EXPECT_EQ(layout[0].rfind("revision ", 0), 0u) << layout[0];
    EXPECT_NE(layout[0].find(" root 0"), std::string::npos) << layout[0];
    for (size_t i = 0; i < std::size(rows); i++)
        EXPECT_EQ(layout[i + 1], rows[i].line);

    // "Quit": the item leaves the bus, its host ends.
    pid_t host = HostPid(service);
    EXPECT_EQ(fWatcher->AskOne("click " + service + " 8"), "ok");
    EXPECT_EQ(fWatcher->WaitForEvent("unregistered "), "unregistered " + service);
    EXPECT_TRUE(eventually([&] { return kill(host, 0) != 0; }, kWait)) << "the host lives on";
    EXPECT_FALSE(BDeskbar().HasItem(kViewName));
}

TEST_F(HostingSni, Activate_OpensInfoContextMenuPopsUpSecondaryUpdates)
{
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartRegistered(&service));
    EXPECT_EQ(fWatcher->AskOne("call " + service + " Activate 200 10"), "ok");
    EXPECT_TRUE(eventually([&] { return TopLevel("Nimbolo Info") != 0; }, kWait))
        << "no information window";

    EXPECT_EQ(fWatcher->AskOne("call " + service + " ContextMenu 120 40"), "ok");
    Window menu = 0;
    ASSERT_TRUE(eventually([&] { return (menu = TopLevel("contextmenu")) != 0; }, kWait))
        << "no context menu";
    int x, y;
    Origin(menu, &x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 40);
    ASSERT_EQ(run_program({"xdotool", "key", "Escape"}), 0);

    // An update fetches the report again.
    size_t reports = Reports();
    EXPECT_EQ(fWatcher->AskOne("call " + service + " SecondaryActivate 0 0"), "ok");
    EXPECT_TRUE(eventually([&] { return Reports() > reports; }, kWait)) << "no update";
}

TEST_F(HostingSni, WatcherRestartsGoesAndComesBack_TheItemFollowsWithItsState)
{
    ASSERT_NO_FATAL_FAILURE(StartTrayer());
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartRegistered(&service));
    // The view's state to keep: its information window.
    EXPECT_EQ(fWatcher->AskOne("call " + service + " Activate 0 0"), "ok");
    ASSERT_TRUE(eventually([&] { return TopLevel("Nimbolo Info") != 0; }, kWait));
    Window info = TopLevel("Nimbolo Info");

    // A new watcher: registered with it.
    fWatcher.reset();
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    EXPECT_EQ(fWatcher->WaitForEvent("registered "), "registered " + service);
    EXPECT_TRUE(eventually([&] { return TrayIcon() == 0; }, kWait));

    // No watcher: into the XEmbed tray, the same host, its window open.
    fWatcher.reset();
    Window icon = 0;
    ASSERT_TRUE(eventually([&] { return (icon = TrayIcon()) != 0; }, kWait))
        << "not back in the XEmbed tray";
    EXPECT_EQ(Pid(icon), HostPid(service));
    EXPECT_EQ(TopLevel("Nimbolo Info"), info);
    EXPECT_TRUE(eventually([&] { return ShowsText(icon, 17, 17); }, kWait));

    // And back to the bus.
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    EXPECT_EQ(fWatcher->WaitForEvent("registered "), "registered " + service);
    EXPECT_TRUE(eventually([&] { return TrayIcon() == 0; }, kWait)) << "still in the XEmbed tray";
    EXPECT_EQ(TopLevel("Nimbolo Info"), info);
}

TEST_F(HostingSni, IconTheme_HoldsThePixmapsAtEachSize)
{
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartRegistered(&service));
    std::vector<std::string> props = PropsWithWeather(service);
    std::string path = Prop(props, "IconThemePath"), name = Prop(props, "IconName");
    ASSERT_EQ(path.rfind(fRuntime.Path() + "/", 0), 0u) << path;
    ASSERT_EQ(name.rfind("nimbolo-", 0), 0u) << name;
    std::string prefix = fRuntime.File("dump");
    ASSERT_EQ(fWatcher->AskOne("dump " + service + " " + prefix), "ok");
    for (int size : {16, 22, 24, 32, 48, 64}) {
        SCOPED_TRACE(size);
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        display::OwnedPixels file;
        ASSERT_EQ(display::read_png(
                      (path + "/hicolor/" + folder + "/apps/" + name + ".png").c_str(), &file),
                  B_OK);
        std::ifstream in(prefix + "-" + std::to_string(size) + ".rgba", std::ios::binary);
        std::string rgba((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(rgba.size(), size_t(size * size * 4));
        const display::PixelBuffer& pixels = file.Buffer();
        ASSERT_EQ(pixels.width, size);
        ASSERT_EQ(pixels.height, size);
        int differ = 0;
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++) {
                uint32 p = pixels.Pixel(x, y);
                const auto* q = reinterpret_cast<const uint8*>(rgba.data()) + (y * size + x) * 4;
                uint32 want = (uint32(q[3]) << 24) | (uint32(q[0]) << 16) | (uint32(q[1]) << 8) |
                              uint32(q[2]);
                differ += p != want;
            }
        }
        EXPECT_EQ(differ, 0);
    }
    std::ifstream index(path + "/hicolor/index.theme");
    std::string text((std::istreambuf_iterator<char>(index)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Directories=16x16/apps,22x22/apps,24x24/apps,32x32/apps,48x48/apps,"
                        "64x64/apps\n"),
              std::string::npos)
        << text;

    // The item's theme goes with it.
    EXPECT_EQ(fWatcher->AskOne("click " + service + " 8"), "ok");
    EXPECT_TRUE(eventually([&] { return access(path.c_str(), F_OK) != 0; }, kWait))
        << path << " is still there";
}

TEST_F(HostingSni, Alert_NeedsAttentionWithTheBadgedPicturesAsAttentionIcon)
{
    ServeAlerts(alerttest::collection({{"urn:oid:storm.1", "Winter Storm Warning"}}));
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartRegistered(&service));
    std::vector<std::string> props;
    ASSERT_TRUE(eventually(
        [&] {
            props = fWatcher->Ask("props " + service, "end");
            return Has(props, "prop Status NeedsAttention");
        },
        kWait))
        << ::testing::PrintToString(props);
    for (const char* line : {"attention pixmap 16x16 1024", "attention pixmap 22x22 1936",
                             "attention pixmap 24x24 2304", "attention pixmap 32x32 4096",
                             "attention pixmap 48x48 9216", "attention pixmap 64x64 16384"})
        EXPECT_TRUE(Has(props, line)) << line;
    EXPECT_EQ(Prop(props, "AttentionIconName"), Prop(props, "IconName"));
    // The badge, a disc of the Severe colour, in the top left corner. The
    // item's first content goes out at once, with what the record holds
    // then (the alerts may be in before the pictures are drawn): the
    // badged picture follows once the update has settled.
    int middle = int(alert_badge_frame(22).Width() + 1) / 2;
    rgb_color red = alert_badge_color(WAlertSeverity::Severe);
    char want[16];
    snprintf(want, sizeof(want), "pixel ff%02x%02x%02x", red.red, red.green, red.blue);
    std::string seen;
    EXPECT_TRUE(eventually(
        [&] {
            seen = fWatcher->AskOne("pixel " + service + " 22 " + std::to_string(middle) + " " +
                                    std::to_string(middle));
            return seen == want;
        },
        kWait))
        << "no badge in the picture: " << seen << ", not " << want;
}

TEST_F(HostingSni, Update_SignalsWhatChangedOnceAndTheStatusHolds)
{
    ServeAlerts(alerttest::collection({{"urn:oid:storm.1", "Winter Storm Warning"}}));
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartRegistered(&service));
    ASSERT_NO_FATAL_FAILURE(CheckUpdateSignals(fWatcher.get(), service));
}

} // namespace
