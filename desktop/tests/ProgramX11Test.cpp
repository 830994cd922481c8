// SPDX-License-Identifier: GPL-3.0-or-later
// The nimbolo program on a private X server, as a desktop sees it: its
// command line, the icon and class of its windows, the desktop replicant's
// window hints, and one applet per settings directory.
#include "desktop/tests/HostingX11Support.h"

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

namespace test
{
namespace
{

// A 32-bit property of a window; Xlib gives one (signed) long per value.
std::vector<unsigned long> cardinals(Display* display, Window w, const char* property, Atom kind)
{
    std::vector<unsigned long> values;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, w, XInternAtom(display, property, False), 0, 1 << 20, False,
                           kind, &type, &format, &items, &after, &value) == Success &&
        value != nullptr && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(value);
        for (unsigned long i = 0; i < items; i++)
            values.push_back(longs[i] & 0xffffffffu);
    }
    XFree(value);
    return values;
}

std::vector<std::string> atom_names(Display* display, Window w, const char* property)
{
    std::vector<std::string> names;
    for (unsigned long atom : cardinals(display, w, property, XA_ATOM)) {
        char* name = XGetAtomName(display, Atom(atom));
        names.emplace_back(name != nullptr ? name : "");
        XFree(name);
    }
    return names;
}

bool has(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether the window has the keyboard focus within the wait.
bool gets_focus(Display* display, Window w)
{
    return eventually(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return focus == w;
        },
        kWait);
}

class ProgramX11 : public HostingX11
{
protected:
    // Starts the applet in its window (fAppletWindow at fX, fY), on the
    // fixture's settings unless the test wrote its own.
    void StartWindowed(bool writeSettings = true)
    {
        if (writeSettings)
            WriteSettings(false);
        fApplet =
            std::make_unique<Background>(std::vector<std::string>{NIMBOLO_PROGRAM}, Errors::Shown);
        ASSERT_TRUE(eventually([&] { return (fAppletWindow = TopLevel(kViewName)) != 0; }, kWait));
        Origin(fAppletWindow, &fX, &fY);
    }
    // Double-clicks the applet's window; the information window, or 0.
    Window OpenInfo()
    {
        Window info = 0;
        EXPECT_TRUE(Click(fX + 30, fY + 30, 1, 2));
        EXPECT_TRUE(eventually([&] { return (info = TopLevel("Nimbolo Info")) != 0; }, kWait))
            << "no information window";
        return info;
    }

    // The top of the window's pixels (at most 120 rows), once two looks
    // in a row agree.
    std::vector<uint32> Look(Window w)
    {
        std::vector<uint32> before, now;
        eventually(
            [&] {
                before = now;
                now.clear();
                XWindowAttributes a;
                XImage* image =
                    XGetWindowAttributes(fDisplay, w, &a) != 0
                        ? XGetImage(fDisplay, w, 0, 0, unsigned(a.width),
                                    unsigned(std::min(a.height, 120)), AllPlanes, ZPixmap)
                        : nullptr;
                if (image == nullptr)
                    return false;
                for (int row = 0; row < std::min(a.height, 120); row++)
                    for (int column = 0; column < a.width; column++)
                        now.push_back(uint32(XGetPixel(image, column, row)));
                XDestroyImage(image);
                return now == before;
            },
            kWait);
        return now;
    }

    std::unique_ptr<Background> fApplet;
    Window fAppletWindow = 0;
    int fX = 0;
    int fY = 0;
};

TEST_F(ProgramX11, HelpAndVersionPrintAndEnd)
{
    std::string out;
    ASSERT_EQ(run_program({NIMBOLO_PROGRAM, "--help"}, &out), 0);
    EXPECT_EQ(out.rfind("Usage: nimbolo [--verbose | --help | --version]\n", 0), 0u) << out;
    EXPECT_NE(out.find("NIMBOLO_DEBUG=1"), std::string::npos) << out;
    EXPECT_NE(out.find("--version"), std::string::npos);
    EXPECT_NE(out.find("Settings: " + fSettings.Path() + "/Nimbolo_settings\n"), std::string::npos)
        << out;
    out.clear();
    ASSERT_EQ(run_program({NIMBOLO_PROGRAM, "--version"}, &out), 0);
    EXPECT_EQ(out, "nimbolo 1.5\n");
    for (const char* bad : {"--frobnicate", "KSEA"}) {
        out.clear();
        EXPECT_EQ(run_program({NIMBOLO_PROGRAM, bad}, &out), 2) << bad;
        EXPECT_EQ(out, "") << "the complaint goes to stderr";
    }
    EXPECT_EQ(run_program({NIMBOLO_PROGRAM, "--help", "--version"}), 2);
    EXPECT_EQ(run_program({NIMBOLO_PROGRAM, "--verbose", "--help"}), 2);
    EXPECT_EQ(run_program({NIMBOLO_PROGRAM, "--verbose", "KSEA"}), 2);
    // None of them opened a window or wrote settings.
    EXPECT_EQ(TopLevel(kViewName), Window(0));
    EXPECT_FALSE(std::ifstream(fSettings.File("Nimbolo_settings")).good());
}

// The report's groups that are not decoded are written to standard output
// only when the applet is asked to (--verbose), not on every update.
TEST_F(ProgramX11, UnknownGroupsAreWrittenOnlyWhenAskedFor)
{
    updatetest::FakeService service([](const std::string&, const std::string& target) {
        updatetest::Reply reply;
        reply.body =
            target.find("mgetmetar") != std::string::npos
                ? updatetest::metar_page(updatetest::observed_minutes_ago(
                      "KSEA 221553Z 19014G24KT 6SM BR BKN014 OVC025 09/07 A2967 RMK AO2 SLP045", 5))
                : updatetest::forecast_page("WAZ555>558-230000-", ".TODAY...Rain.");
        return reply;
    });
    WriteSettings(false, &service);
    unsetenv("NIMBOLO_DEBUG");
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "no option");
        std::string out = fRuntime.File(verbose ? "verbose.out" : "quiet.out");
        std::vector<const char*> argv = {NIMBOLO_PROGRAM};
        if (verbose)
            argv.push_back("--verbose");
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        int spawned = posix_spawn(&pid, NIMBOLO_PROGRAM, &actions, nullptr,
                                  const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        size_t before = service.Hits().size();
        // The forecast is asked for once the report has been decoded.
        EXPECT_TRUE(eventually(
            [&] {
                std::vector<updatetest::Hit> hits = service.Hits();
                for (size_t i = before; i < hits.size(); i++)
                    if (hits[i].target.find("/iwin/") != std::string::npos)
                        return true;
                return false;
            },
            kWait))
            << "no update";
        Window window = 0;
        EXPECT_TRUE(eventually([&] { return (window = TopLevel(kViewName)) != 0; }, kWait));
        // Ended by its own "Quit", so that what it wrote reaches the file.
        if (window != 0)
            Choose(window, kQuitRow);
        int status = 0;
        bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kWait);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(ended) << "the program did not end";
        std::ifstream in(out);
        std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (verbose) {
            EXPECT_NE(written.find("unknown metar token \"RMK\"\nunknown metar token \"AO2\"\n"
                                   "unknown metar token \"SLP045\"\n"),
                      std::string::npos)
                << written;
        } else {
            EXPECT_EQ(written.find("unknown metar token"), std::string::npos) << written;
        }
    }
}

// The windows carry the sun as their icon, at 16, 32 and 48 pixels, and the
// program's class, by which taskbars group and name them.
TEST_F(ProgramX11, WindowsCarryTheIconAndTheClassOfTheProgram)
{
    WriteSettings(false);
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    Window window = 0;
    ASSERT_TRUE(eventually([&] { return (window = TopLevel(kViewName)) != 0; }, kWait));
    XClassHint hint{nullptr, nullptr};
    ASSERT_NE(XGetClassHint(fDisplay, window, &hint), 0);
    EXPECT_STREQ(hint.res_name, "nimbolo");
    EXPECT_STREQ(hint.res_class, "Nimbolo");
    XFree(hint.res_name);
    XFree(hint.res_class);

    std::vector<unsigned long> icon;
    ASSERT_TRUE(eventually(
        [&] { return !(icon = cardinals(fDisplay, window, "_NET_WM_ICON", XA_CARDINAL)).empty(); },
        kWait))
        << "no _NET_WM_ICON";
    std::vector<unsigned long> sizes;
    for (size_t at = 0; at + 2 <= icon.size();) {
        unsigned long width = icon[at], height = icon[at + 1];
        ASSERT_EQ(width, height);
        ASSERT_LE(at + 2 + width * height, icon.size());
        sizes.push_back(width);
        // The sun: an opaque, warm middle; see-through corners.
        unsigned long middle = icon[at + 2 + (height / 2) * width + width / 2];
        unsigned long corner = icon[at + 2];
        EXPECT_EQ(middle >> 24, 0xffu) << width;
        EXPECT_GT((middle >> 16) & 0xff, (middle & 0xff) + 60) << std::hex << middle;
        EXPECT_EQ(corner >> 24, 0u) << width;
        at += 2 + width * height;
    }
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48}));

    // The information window has them too.
    int x, y;
    Origin(window, &x, &y);
    ASSERT_TRUE(Click(x + 30, y + 30, 1, 2));
    Window info = 0;
    ASSERT_TRUE(eventually([&] { return (info = TopLevel("Nimbolo Info")) != 0; }, kWait));
    EXPECT_EQ(cardinals(fDisplay, info, "_NET_WM_ICON", XA_CARDINAL), icon);
    EXPECT_EQ(window_class(fDisplay, info), "Nimbolo");
}

// A replicant on the desktop stays below the windows and off the taskbar
// and the pager.
TEST_F(ProgramX11, TheDesktopReplicantsWindowIsPartOfTheDesktop)
{
    WriteSettings(false);
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    Window replicant = 0;
    ASSERT_NO_FATAL_FAILURE(DragToDesktop(&replicant));
    std::vector<std::string> states = atom_names(fDisplay, replicant, "_NET_WM_STATE");
    for (const char* state :
         {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(has(states, state)) << state;
    // The applet's own window is an ordinary one.
    Window window = TopLevel(kViewName);
    ASSERT_NE(window, Window(0));
    EXPECT_FALSE(has(atom_names(fDisplay, window, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(
        has(atom_names(fDisplay, window, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_NORMAL"));
}

// A second start on the same settings brings the first one's window
// forward and ends; there is still one window.
TEST_F(ProgramX11, ASecondStartBringsTheFirstForwardAndEnds)
{
    WriteSettings(false);
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    Window window = 0;
    ASSERT_TRUE(eventually([&] { return (window = TopLevel(kViewName)) != 0; }, kWait));
    // The keyboard elsewhere.
    XSetInputFocus(fDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(fDisplay, False);

    ASSERT_EQ(run_program({NIMBOLO_PROGRAM}), 0) << "the second start did not end by itself";
    EXPECT_TRUE(gets_focus(fDisplay, window)) << "the first one's window did not come forward";
    EXPECT_EQ(Named(kViewName).size(), 1u);
    EXPECT_FALSE(applet.Ended()) << "the first one goes on";

    // Other settings: another applet.
    TempSettingsDir other;
    WriteSettings(false);
    Background second({NIMBOLO_PROGRAM}, Errors::Shown);
    EXPECT_TRUE(eventually([&] { return Named(kViewName).size() == 2; }, kWait));
}

// The information window, destroyed by another client, opens again when
// it is asked for; meanwhile the applet runs on.
TEST_F(ProgramX11, TheInformationWindowOpensAgainAfterAnotherClientDestroyedIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWindowed());
    for (int round = 0; round < 2; round++) {
        Window info = OpenInfo();
        ASSERT_NE(info, Window(0)) << "round " << round;
        XDestroyWindow(fDisplay, info);
        XSync(fDisplay, False);
        ASSERT_TRUE(eventually([&] { return TopLevel("Nimbolo Info") == 0; }, kWait));
    }
    EXPECT_FALSE(fApplet->Ended());
    EXPECT_EQ(TopLevel(kViewName), fAppletWindow);
}

// With a window manager: a second start restores the first one's
// minimized window and gives it the focus.
TEST_F(ProgramX11, ASecondStartRestoresAMinimizedWindow)
{
    ASSERT_TRUE(program_exists("openbox")) << "openbox is not installed (tools/install-deps)";
    // openbox runs its start-up command once it manages windows.
    std::string ready = fRuntime.File("openbox-ready");
    Background wm({"openbox", "--sm-disable", "--startup", "touch " + ready});
    ASSERT_TRUE(eventually([&] { return access(ready.c_str(), F_OK) == 0; }, kWait))
        << "openbox did not start";
    WriteSettings(false);
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    std::vector<Window> shown;
    ASSERT_TRUE(eventually([&] { return (shown = Named(kViewName)).size() == 1; }, kWait))
        << shown.size() << " windows";
    Window window = shown[0];
    ASSERT_EQ(run_program({"xdotool", "windowminimize", "--sync", std::to_string(window)}), 0);
    ASSERT_TRUE(eventually([&] { return Named(kViewName).empty(); }, kWait))
        << "the window manager did not minimize the window";

    ASSERT_EQ(run_program({NIMBOLO_PROGRAM}), 0);
    EXPECT_TRUE(eventually([&] { return Named(kViewName).size() == 1; }, kWait))
        << "the minimized window was not restored";
    EXPECT_TRUE(gets_focus(fDisplay, window)) << "the restored window has no focus";
    EXPECT_FALSE(applet.Ended());
}

// The information window's keys, typed as a user does: Control+Tab and
// Control+Page Down show the next tab, with Shift or Page Up the one
// before; Escape and Control+W close the window.
TEST_F(ProgramX11, TheInformationWindowsKeysSwitchTabsAndCloseIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWindowed());
    // The tabs and the first rows: all of it is on the small screen.
    auto look = [&](Window w) { return Look(w); };
    auto type = [&](Window w, const char* keys) {
        return run_program({"xdotool", "windowfocus", "--sync", std::to_string(w), "key", keys}) ==
               0;
    };
    Window info = OpenInfo();
    ASSERT_NE(info, Window(0));
    std::vector<uint32> current = look(info);
    ASSERT_FALSE(current.empty());
    struct Step {
        const char* keys;
        bool showsCurrent; // the first tab again
    };
    const Step steps[] = {{"ctrl+Tab", false},  {"ctrl+shift+Tab", true},  {"ctrl+Next", false},
                          {"ctrl+Prior", true}, {"ctrl+shift+Tab", false}, {"ctrl+Tab", true}};
    for (const Step& step : steps) {
        ASSERT_TRUE(type(info, step.keys)) << step.keys;
        EXPECT_TRUE(eventually([&] { return (look(info) == current) == step.showsCurrent; }, kWait))
            << step.keys;
    }
    for (const char* keys : {"Escape", "ctrl+w"}) {
        ASSERT_TRUE(type(info, keys)) << keys;
        EXPECT_TRUE(eventually([&] { return TopLevel("Nimbolo Info") == 0; }, kWait)) << keys;
        info = OpenInfo();
        ASSERT_NE(info, Window(0));
    }
    EXPECT_FALSE(fApplet->Ended());
}

TEST_F(ProgramX11, TheWheelShowsTheHeldWeatherOfTheOtherPlace)
{
    WriteSettings(false);
    ASSERT_EQ(run_program({NIMBOLO_CLI, "places", "add", "Boston", "--station", "KBOS"}), 0);
    ServeStation("KBOS", "KBOS 221554Z 04012KT 10SM OVC030 M02/M07 A3012");
    ASSERT_NO_FATAL_FAILURE(StartWindowed(false));
    // Both places fetched, each into its own record: the report, then the
    // forecast page, the last of an update here.
    ASSERT_TRUE(eventually(
        [&] {
            std::vector<updatetest::Hit> hits = fService.Hits();
            return Reports() >= 2 &&
                   std::count_if(hits.begin(), hits.end(), [](const updatetest::Hit& hit) {
                       return hit.target.find("/iwin/") != std::string::npos;
                   }) >= 2;
        },
        kWait))
        << "Boston was not fetched";
    // The weather drawn, not the green arrows of an update under way.
    auto drawn = [](const std::vector<uint32>& look) {
        return !look.empty() && std::none_of(look.begin(), look.end(), [](uint32 pixel) {
            int r = int((pixel >> 16) & 255), g = int((pixel >> 8) & 255), b = int(pixel & 255);
            return g > r + 60 && g > b + 60;
        });
    };
    std::vector<uint32> seattle;
    ASSERT_TRUE(eventually([&] { return drawn(seattle = Look(fAppletWindow)); }, kWait))
        << "Seattle's weather was not drawn";
    size_t reports = Reports();
    auto wheel = [&](const char* button) {
        // Without --sync: a pointer already there would be waited for.
        return run_program({"xdotool", "mousemove", std::to_string(fX + 50),
                            std::to_string(fY + 40), "click", button}) == 0;
    };
    // Down: the next place, Boston, as its record holds it.
    ASSERT_TRUE(wheel("5"));
    EXPECT_TRUE(eventually([&] { return Setting("opLocCode") == "KBOS"; }, kWait))
        << "the wheel did not switch to Boston";
    std::vector<uint32> boston;
    EXPECT_TRUE(eventually([&] { return (boston = Look(fAppletWindow)) != seattle; }, kWait))
        << "the window still shows Seattle";
    EXPECT_TRUE(drawn(boston)) << "Boston's weather is being fetched again";
    // Up: Seattle again, the same as before.
    ASSERT_TRUE(wheel("4"));
    EXPECT_TRUE(eventually([&] { return Look(fAppletWindow) == seattle; }, kWait))
        << "Seattle is not shown as it was";
    EXPECT_TRUE(eventually([&] { return Setting("opLocCode") == "KSEA"; }, kWait));
    EXPECT_EQ(Reports(), reports) << "a switch fetched the report again";
}

// A display number no X server answers on.
std::string dead_display()
{
    for (int number = 599; number > 0; number--) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (access(socket.c_str(), F_OK) != 0)
            return ":" + std::to_string(number);
    }
    return ":0.99";
}

// Without a display nothing could be seen: the program says so and ends
// with 1, before it takes the settings' lock, so that neither a start
// before it nor one after it is handed over to an invisible copy.
TEST_F(ProgramX11, WithoutADisplayItSaysSoAndEndsBeforeTakingTheLock)
{
    WriteSettings(false);
    struct Case {
        std::string environment;
        std::string says;
    };
    const Case cases[] = {
        {"-u DISPLAY", "DISPLAY is not set"},
        {"DISPLAY=" + dead_display(), "cannot open the X display \"" + dead_display() + "\""},
    };
    auto start = [](const Case& c, std::string* out) {
        return run_program(
            {"sh", "-c", "exec env " + c.environment + " '" NIMBOLO_PROGRAM "' 2>&1"}, out,
            std::chrono::milliseconds(5000));
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(start(c, &out), 1) << c.environment << ": it did not end by itself with 1";
        EXPECT_NE(out.find("nimbolo: "), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    // A real start after them has the settings and shows its window.
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    Window window = 0;
    ASSERT_TRUE(eventually([&] { return (window = TopLevel(kViewName)) != 0; }, kWait))
        << "the real start handed over to a copy without a display";
    // With it running, starts without a display still end with 1, not
    // handed over.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(start(c, &out), 1) << c.environment;
    }
    EXPECT_FALSE(applet.Ended());
}

} // namespace
} // namespace test
