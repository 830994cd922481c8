// SPDX-License-Identifier: GPL-3.0-or-later
// The applet's StatusNotifierItem on the real panels Debian ships, each on
// a private X server and a private session bus: xfce4-panel's Status Tray
// (whose plug-in is also the watcher) and lxqt-panel's Status Notifier.
// The panel draws the item from what it publishes; the tests read the
// screen. A probe on the bus (status_watcher.py --probe) reads the item's
// properties and hears its signals.
//
// - At each of the usual slot sizes the panel shows the picture drawn for
//   that size, pixel for pixel (xfce4-panel shrinks the largest pixmap
//   unless it finds the size in the item's icon theme).
// - The tooltip's title tells the temperature and conditions, and the
//   panel's tooltip window is wide enough to show them.
// - An update that changes nothing signals nothing; one that does signals
//   each change once, the Status holding its NeedsAttention, and the panel
//   draws the new picture.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "deskbar/tests/BusTestSupport.h"
#include "desktop/tests/HostingX11Support.h"
#include "weather/tests/AlertPayloads.h"

using namespace test;

namespace
{

// xfce4-panel with its own Status Tray, or with xfce4-sntray-plugin's
// StatusNotifier plug-in instead; lxqt-panel.
enum class Panel { Xfce, XfceSntray, Lxqt };

const char* panel_program(Panel panel)
{
    return panel == Panel::Lxqt ? "lxqt-panel" : "xfce4-panel";
}

constexpr char kXfconfd[] = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd";
constexpr int kScreenWidth = 400;

// Where a picture is shown on the screen, and how much of it.
struct Match {
    int x = -1, y = -1;
    double share = 0; // of its opaque pixels shown unchanged
};

class HostingPanels : public HostingX11, public ::testing::WithParamInterface<Panel>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostingX11::SetUp());
        fBus = std::make_unique<PrivateBus>(fRuntime.Path());
        ASSERT_TRUE(fBus->ok()) << fBus->failure();
        // The panels' caches and state stay in the test's directories.
        setenv("XDG_CACHE_HOME", fRuntime.File("cache").c_str(), 1);
        setenv("XDG_DATA_HOME", fRuntime.File("data").c_str(), 1);
        unsetenv("SESSION_MANAGER");
    }
    void TearDown() override
    {
        fProbe.reset();
        HostingX11::TearDown();
        fPanel.reset();
        fXfconf.reset();
        fBus.reset();
    }

    // Starts the panel along the top of the screen with slots of `size`
    // pixels, and a probe once its watcher is on the bus. Skips when the
    // panel cannot run here at all (it ends at once).
    void StartPanel(Panel panel, int size)
    {
        ASSERT_TRUE(program_exists(panel_program(panel)))
            << panel_program(panel) << " is not installed (tools/install-deps)";
        std::string config = fSettings.Path();
        if (panel != Panel::Lxqt) {
            ASSERT_EQ(access(kXfconfd, X_OK), 0) << "xfconf is not installed (tools/install-deps)";
            std::string folder = config + "/xfce4/xfconf/xfce-perchannel-xml";
            ASSERT_EQ(run_program({"mkdir", "-p", folder}), 0);
            std::ofstream out(folder + "/xfce4-panel.xml");
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<channel name=\"xfce4-panel\" version=\"1.0\">\n"
                   " <property name=\"configver\" type=\"int\" value=\"2\"/>\n"
                   " <property name=\"panels\" type=\"array\">\n"
                   "  <value type=\"int\" value=\"1\"/>\n"
                   "  <property name=\"panel-1\" type=\"empty\">\n"
                   "   <property name=\"position\" type=\"string\" value=\"p=6;x=0;y=0\"/>\n"
                   "   <property name=\"length\" type=\"uint\" value=\"100\"/>\n"
                   "   <property name=\"position-locked\" type=\"bool\" value=\"true\"/>\n"
                   "   <property name=\"size\" type=\"uint\" value=\""
                << size + 6
                << "\"/>\n"
                   "   <property name=\"icon-size\" type=\"uint\" value=\""
                << size
                << "\"/>\n"
                   "   <property name=\"plugin-ids\" type=\"array\">\n"
                   "    <value type=\"int\" value=\"1\"/>\n"
                   "   </property>\n"
                   "  </property>\n"
                   " </property>\n"
                   " <property name=\"plugins\" type=\"empty\">\n"
                   "  <property name=\"plugin-1\" type=\"string\" value=\""
                << (panel == Panel::Xfce ? "systray" : "sntray")
                << "\">\n"
                   "   <property name=\"icon-size\" type=\"int\" value=\""
                << size
                << "\"/>\n"
                   "   <property name=\"square-icons\" type=\"bool\" value=\"false\"/>\n"
                   "  </property>\n"
                   " </property>\n"
                   "</channel>\n";
            out.close();
            // The private bus starts no service: the settings daemon is ours.
            fXfconf = std::make_unique<Background>(std::vector<std::string>{kXfconfd});
            ASSERT_TRUE(fXfconf->ok());
            fPanel = std::make_unique<Background>(
                std::vector<std::string>{"xfce4-panel", "--disable-wm-check"});
        } else {
            ASSERT_EQ(run_program({"mkdir", "-p", config + "/lxqt"}), 0);
            std::ofstream out(config + "/lxqt/panel.conf");
            out << "[General]\n__userfile__=true\npanels=panel1\n\n[panel1]\nalignment=-1\n"
                   "desktop=0\nhidable=false\niconSize="
                << size << "\nlineCount=1\nlockPanel=true\npanelSize=" << size + 6
                << "\nplugins=sni\nposition=Top\nwidth=100\nwidthPercent=true\n\n"
                   "[sni]\ntype=statusnotifier\n";
            out.close();
            fPanel = std::make_unique<Background>(std::vector<std::string>{"lxqt-panel"});
        }
        ASSERT_TRUE(fPanel->ok());
        fProbe = std::make_unique<StandInPeer>(
            std::vector<std::string>{NIMBOLO_SYSTEM_PYTHON, NIMBOLO_STATUS_WATCHER, "--probe"},
            std::vector<std::string>{"registered ", "unregistered ", "signal "});
        ASSERT_TRUE(fProbe->ok()) << "the probe did not start";
        bool up = eventually(
            [&] { return fPanel->Ended() || fProbe->AskOne("items").rfind("items", 0) == 0; },
            kWait);
        if (fPanel->Ended())
            GTEST_SKIP() << panel_program(panel) << " ended at once: it cannot run here";
        ASSERT_TRUE(up) << panel_program(panel) << " put no watcher on the bus";
        fStrip = size + 6;
    }
    // Starts the applet in tray mode; the item's bus name once the panel's
    // watcher has it and its tooltip tells of an observation.
    void StartApplet(std::string* service)
    {
        WriteSettings(true);
        ASSERT_EQ(run_program({NIMBOLO_PROGRAM}), 0);
        std::string items;
        ASSERT_TRUE(eventually(
            [&] {
                items = fProbe->AskOne("items");
                return items.find("org.kde.StatusNotifierItem-") != std::string::npos;
            },
            kWait))
            << items;
        *service = items.substr(items.find("org.kde.StatusNotifierItem-"));
        *service = service->substr(0, service->find(','));
        ASSERT_TRUE(eventually(
            [&] {
                std::vector<std::string> props = fProbe->Ask("props " + *service, "end");
                return std::any_of(props.begin(), props.end(), [](const std::string& line) {
                    return line.find("\\nObserved ") != std::string::npos;
                });
            },
            kWait))
            << "no observation in the tooltip";
        // Nothing hovers over the panel.
        ASSERT_EQ(run_program({"xdotool", "mousemove", "300", "250"}), 0);
    }
    // The item's published picture of `size` pixels, as R, G, B, A bytes.
    std::string Picture(const std::string& service, int size)
    {
        std::string prefix = fRuntime.File("picture");
        if (fProbe->AskOne("dump " + service + " " + prefix) != "ok")
            return "";
        std::ifstream in(prefix + "-" + std::to_string(size) + ".rgba", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Where the panel's strip shows `picture` best: the share of its opaque
    // pixels that the screen shows as they are (a picture shrunk from
    // another size keeps a quarter of them or so).
    Match Find(const std::string& picture, int size)
    {
        Match best;
        if (picture.size() != size_t(size * size * 4))
            return best;
        XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), 0, 0, kScreenWidth,
                                  unsigned(fStrip), AllPlanes, ZPixmap);
        if (image == nullptr)
            return best;
        std::vector<int> opaque;
        for (int i = 0; i < size * size; i++)
            if (uint8(picture[size_t(i) * 4 + 3]) == 255)
                opaque.push_back(i);
        for (int oy = 0; oy + size <= fStrip; oy++) {
            for (int ox = 0; ox + size <= kScreenWidth; ox++) {
                size_t same = 0;
                for (int i : opaque) {
                    unsigned long p = XGetPixel(image, ox + i % size, oy + i / size);
                    const auto* q = reinterpret_cast<const uint8*>(picture.data()) + i * 4;
                    int dr = int((p >> 16) & 0xff) - q[0], dg = int((p >> 8) & 0xff) - q[1],
                        db = int(p & 0xff) - q[2];
                    same += std::max({std::abs(dr), std::abs(dg), std::abs(db)}) <= 3;
                }
                double share = opaque.empty() ? 0 : double(same) / double(opaque.size());
                if (share > best.share)
                    best = Match{ox, oy, share};
            }
        }
        XDestroyImage(image);
        return best;
    }
    // Waits until the strip shows `picture` unchanged.
    Match WaitForPicture(const std::string& picture, int size)
    {
        Match match;
        eventually([&] { return (match = Find(picture, size)).share >= 0.97; }, kWait);
        return match;
    }
    // A window that shows up over the panel's strip's neighbourhood and was
    // not there before: the panel's tooltip.
    Window NewPopup(const std::vector<Window>& before)
    {
        Window found = 0;
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(fDisplay, DefaultRootWindow(fDisplay), &root, &parent, &children, &count) ==
            0)
            return 0;
        for (unsigned int i = 0; i < count && found == 0; i++) {
            XWindowAttributes a;
            if (std::find(before.begin(), before.end(), children[i]) == before.end() &&
                XGetWindowAttributes(fDisplay, children[i], &a) != 0 && a.map_state == IsViewable &&
                a.override_redirect && a.width > 20)
                found = children[i];
        }
        XFree(children);
        return found;
    }
    std::vector<Window> TopWindows()
    {
        std::vector<Window> all;
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(fDisplay, DefaultRootWindow(fDisplay), &root, &parent, &children, &count) !=
            0) {
            all.assign(children, children + count);
            XFree(children);
        }
        return all;
    }

    std::unique_ptr<PrivateBus> fBus;
    std::unique_ptr<Background> fXfconf;
    std::unique_ptr<Background> fPanel;
    std::unique_ptr<StandInPeer> fProbe;
    int fStrip = 0;
};

std::string panel_name(const ::testing::TestParamInfo<Panel>& info)
{
    switch (info.param) {
    case Panel::Xfce:
        return "Xfce4Panel";
    case Panel::XfceSntray:
        return "Xfce4SntrayPlugin";
    case Panel::Lxqt:
        break;
    }
    return "LxqtPanel";
}

TEST_P(HostingPanels, EachSlotSize_ShowsThePictureDrawnForIt)
{
    for (int size : {16, 22, 24, 32}) {
        SCOPED_TRACE("slots of " + std::to_string(size) + " pixels");
        ASSERT_NO_FATAL_FAILURE(StartPanel(GetParam(), size));
        if (IsSkipped())
            return;
        std::string service;
        ASSERT_NO_FATAL_FAILURE(StartApplet(&service));
        std::string picture = Picture(service, size);
        ASSERT_EQ(picture.size(), size_t(size * size * 4));
        Match match = WaitForPicture(picture, size);
        EXPECT_GE(match.share, 0.97) << "best at " << match.x << "," << match.y;
        // The next size starts afresh: the applet quits from its menu.
        EXPECT_EQ(fProbe->AskOne("click " + service + " 8"), "ok");
        EXPECT_TRUE(eventually([&] { return fProbe->AskOne("items") == "items "; }, kWait));
        fProbe.reset();
        fPanel.reset();
        fXfconf.reset();
    }
}

TEST_P(HostingPanels, ToolTip_TitleTellsTheTemperatureAndConditions)
{
    ASSERT_NO_FATAL_FAILURE(StartPanel(GetParam(), 22));
    if (IsSkipped())
        return;
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartApplet(&service));
    std::vector<std::string> props = fProbe->Ask("props " + service, "end");
    EXPECT_NE(std::find(props.begin(), props.end(),
                        "tooltip title Seattle-Tacoma Intl \xE2\x80\x94 9 \xC2\xB0"
                        "C, Moderate mist"),
              props.end())
        << ::testing::PrintToString(props);

    // Hovering over the item shows the panel's tooltip, wide enough for the
    // title's temperature and conditions besides the place.
    Match match = WaitForPicture(Picture(service, 22), 22);
    ASSERT_GE(match.share, 0.97);
    std::vector<Window> before = TopWindows();
    ASSERT_EQ(run_program({"xdotool", "mousemove", std::to_string(match.x + 11),
                           std::to_string(match.y + 11)}),
              0);
    Window tip = 0;
    ASSERT_TRUE(eventually([&] { return (tip = NewPopup(before)) != 0; }, kWait)) << "no tooltip";
    XWindowAttributes a;
    ASSERT_NE(XGetWindowAttributes(fDisplay, tip, &a), 0);
    EXPECT_GT(a.width, 180) << "a tooltip of the place alone";
}

TEST_P(HostingPanels, Update_SignalsEachChangeOnceWhileTheStatusHolds)
{
    ServeAlerts(alerttest::collection({{"urn:oid:storm.1", "Winter Storm Warning"}}));
    ASSERT_NO_FATAL_FAILURE(StartPanel(GetParam(), 22));
    if (IsSkipped())
        return;
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartApplet(&service));
    ASSERT_NO_FATAL_FAILURE(CheckUpdateSignals(fProbe.get(), service));
    // The panel shows the new picture.
    Match match = WaitForPicture(Picture(service, 22), 22);
    EXPECT_GE(match.share, 0.97) << "the panel does not show the new picture";
}

INSTANTIATE_TEST_SUITE_P(RealPanels, HostingPanels, ::testing::Values(Panel::Xfce, Panel::Lxqt),
                         panel_name);

// xfce4-sntray-plugin draws its items at a size of its own (about two
// thirds of the panel), so only its clicks are looked at here, beside
// another program's item (peer_item.py, ItemIsMenu false like ours). Its
// left click sends Activate to one session's items and pops their menus
// up in another's (a fresh panel pops menus up): whichever it does, it
// does to both items alike. A right click shows the menu the item
// publishes, drawn by the plug-in, and chooses nothing.
TEST_F(HostingPanels, XfceSntrayPlugin_TreatsTheItemLikeAnotherProgramsItem)
{
    ASSERT_NO_FATAL_FAILURE(StartPanel(Panel::XfceSntray, 22));
    if (IsSkipped())
        return;
    std::string service;
    ASSERT_NO_FATAL_FAILURE(StartApplet(&service));
    StandInPeer peer({NIMBOLO_SYSTEM_PYTHON, NIMBOLO_PEER_ITEM}, {"call ", "event ", "layout "});
    ASSERT_TRUE(peer.ok()) << "the other item did not start";
    ASSERT_TRUE(
        eventually([&] { return fProbe->AskOne("items").find(',') != std::string::npos; }, kWait))
        << "the panel's watcher does not hold both items";

    // The applet's item where the strip shows its picture best (shrunk);
    // the other item is a green square.
    Match ours;
    ASSERT_TRUE(
        eventually([&] { return (ours = Find(Picture(service, 22), 22)).share > 0.05; }, kWait));
    int oursX = ours.x + 11, y = fStrip / 2;
    int peerX = -1;
    ASSERT_TRUE(eventually(
        [&] {
            XImage* image = XGetImage(fDisplay, DefaultRootWindow(fDisplay), 0, y, kScreenWidth, 1,
                                      AllPlanes, ZPixmap);
            for (int x = 0; image != nullptr && x < kScreenWidth && peerX < 0; x++)
                if ((XGetPixel(image, x, 0) & 0xffffff) == 0x28a03c)
                    peerX = x + 4;
            if (image != nullptr)
                XDestroyImage(image);
            return peerX >= 0;
        },
        kWait))
        << "the other item is not shown";

    // Left clicks: what the other item is sent, and what ours does.
    std::vector<Window> before = TopWindows();
    ASSERT_TRUE(Click(peerX, y, 1));
    std::string peerGot;
    ASSERT_TRUE(eventually(
        [&] {
            if (peer.WaitForEvent("call Activate ", std::chrono::milliseconds(50)) != "")
                peerGot = "activated";
            else if (peer.WaitForEvent("event 0 opened", std::chrono::milliseconds(50)) != "")
                peerGot = "menu";
            return !peerGot.empty();
        },
        kWait))
        << "a left click sent the other item nothing";
    ASSERT_EQ(run_program({"xdotool", "key", "Escape"}), 0);
    ASSERT_TRUE(eventually([&] { return NewPopup(before) == 0; }, kWait));
    ASSERT_TRUE(Click(oursX, y, 1));
    std::string oursGot;
    ASSERT_TRUE(eventually(
        [&] {
            if (TopLevel("Nimbolo Info") != 0)
                oursGot = "activated";
            else if (NewPopup(before) != 0)
                oursGot = "menu";
            return !oursGot.empty();
        },
        kWait))
        << "a left click did nothing to the applet's item";
    EXPECT_EQ(oursGot, peerGot);
    ASSERT_EQ(run_program({"xdotool", "key", "Escape"}), 0);

    // A right click shows the item's menu; nothing is chosen: the applet
    // stays in the panel, in tray mode.
    ASSERT_TRUE(eventually([&] { return NewPopup(before) == 0; }, kWait));
    before = TopWindows();
    ASSERT_TRUE(Click(oursX, y, 3));
    EXPECT_TRUE(eventually([&] { return NewPopup(before) != 0; }, kWait))
        << "a right click showed no menu";
    ASSERT_EQ(run_program({"xdotool", "key", "Escape"}), 0);
    EXPECT_NE(fProbe->AskOne("items").find(service), std::string::npos);
    EXPECT_EQ(peer.WaitForEvent("event 1 clicked", std::chrono::milliseconds(200)), "");
}

} // namespace
