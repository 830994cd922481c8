// The applet in its hosts on a private X server, as a user meets it: the
// program file started with the tray mode set docks its view into trayer
// and ends; the tray icon's menu, double-click, mode switch both ways and
// "Quit"; a colour dropped by another program (XDND); the view dragged by
// its handle onto the desktop, and "Quit" on that replicant.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <memory>
#include <set>
#include <string>

#include "deskbar/Deskbar.h"
#include "deskbar/tests/TrayTestSupport.h"
#include "desktop/WDefs.h"
#include "settings/WPrefs.h"
#include "settings/tests/TempSettingsDir.h"
#include "storage/tests/TempDir.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace test;

namespace
{

constexpr std::chrono::milliseconds kWait(10000);
// Rows of the context menu below its top edge (the menu's own layout).
constexpr int kDeskbarModeRow = 9;
constexpr int kQuitRow = 122;

class HostingX11 : public ::testing::Test
{
protected:
    HostingX11()
        : fService([](const std::string&, const std::string& target) {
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
        fDisplay = XOpenDisplay(fXvfb->display().c_str());
        ASSERT_NE(fDisplay, nullptr);
        XSetErrorHandler(ignore_x_errors);
    }
    void TearDown() override
    {
        // Every process with a window of the applet is one of ours.
        if (fDisplay != nullptr) {
            for (Window w : Windows([](const std::string&) { return true; }))
                if (pid_t pid = Pid(w); pid > 0)
                    kill(pid, SIGKILL);
            XCloseDisplay(fDisplay);
        }
    }

    // Settings for the service with Seattle chosen.
    void WriteSettings(bool inDeskbar)
    {
        WPrefs prefs;
        copy_setting(prefs.opMetarServer, fService.Url("/cgi-bin/mgetmetar.pl?cccc=").c_str());
        copy_setting(prefs.opIwinServer, fService.Url("/iwin/").c_str());
        copy_setting(prefs.opLocName, "Seattle-Tacoma Intl");
        copy_setting(prefs.opLocCode, "KSEA");
        copy_setting(prefs.opLocZone, "WAZ558");
        prefs.opFirstOpen = false;
        prefs.opInDeskbar = inDeskbar;
        prefs.opWinRect = BRect(40, 50, 140, 130);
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

    updatetest::FakeService fService;
    TempSettingsDir fSettings;
    TempDir fRuntime;
    std::unique_ptr<Xvfb> fXvfb;
    Display* fDisplay = nullptr;
    std::unique_ptr<Background> fTray;
};

TEST_F(HostingX11, TrayStart_ReplacesTheItemAndEndsAtOnce)
{
    Window icon = 0;
    ASSERT_NO_FATAL_FAILURE(StartInTray(&icon));
    EXPECT_TRUE(eventually([&] { return ShowsText(icon, 17, 17); }, kWait))
        << "no temperature in the icon";
    // The digits stand on the baseline 5 above the bottom, pushed to the
    // right by the degree sign (lighter, so not in the box) after them.
    BRect text = DarkBox(icon, 17, 17);
    EXPECT_EQ(text.bottom, 11) << text.left << "," << text.top << "," << text.right;
    EXPECT_GE(text.left, 5) << text.left << "," << text.top << "," << text.right;
    EXPECT_LE(text.right, 12) << text.left << "," << text.top << "," << text.right;
    // The icon stands on the tray's colour (the corner of the tray's panel).
    Window panel = icon;
    while (parent_of(fDisplay, panel) != DefaultRootWindow(fDisplay))
        panel = parent_of(fDisplay, panel);
    EXPECT_EQ(Pixel(icon, 16, 0), Pixel(panel, 0, 0)) << std::hex << Pixel(icon, 16, 0);
    EXPECT_NE(Pixel(icon, 16, 0), 0xd8d8d8u) << "the view's own colour, not the tray's";
    pid_t first = Pid(icon);

    // Started again: the old item goes, one new one comes.
    ASSERT_EQ(run_program({NIMBOLO_PROGRAM}), 0);
    EXPECT_TRUE(eventually(
        [&] {
            Window now = TrayIcon();
            return now != 0 && Pid(now) != first && Named(kViewName).size() == 1;
        },
        kWait));
    EXPECT_TRUE(BDeskbar().HasItem(kViewName));
    EXPECT_TRUE(eventually([&] { return kill(first, 0) != 0; }, kWait))
        << "the first host lives on";
}

TEST_F(HostingX11, TrayStart_AnErrorStaysUntilReadThenTheProgramEnds)
{
    WriteSettings(true);
    ASSERT_NO_FATAL_FAILURE(StartTrayer());
    ASSERT_NO_FATAL_FAILURE(BreakRuntimeDirectory());
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    Window box = 0;
    ASSERT_TRUE(eventually([&] { return (box = TopLevel("")) != 0; }, kWait)) << "no alert";
    EXPECT_FALSE(applet.Ended()) << "ended before the error was read";
    EXPECT_EQ(TrayIcon(), Window(0));
    ASSERT_NO_FATAL_FAILURE(PressOk(box));
    EXPECT_TRUE(eventually([&] { return applet.Ended(); }, kWait)) << "still running";
}

TEST_F(HostingX11, Window_AFailedSwitchToTheTrayIsReadBeforeTheProgramEnds)
{
    WriteSettings(false);
    ASSERT_NO_FATAL_FAILURE(StartTrayer());
    ASSERT_NO_FATAL_FAILURE(BreakRuntimeDirectory());
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    Window window = 0;
    ASSERT_TRUE(eventually([&] { return (window = TopLevel(kViewName)) != 0; }, kWait));
    Choose(window, kDeskbarModeRow);
    Window box = 0;
    ASSERT_TRUE(eventually([&] { return (box = TopLevel("")) != 0; }, kWait)) << "no alert";
    EXPECT_TRUE(eventually([&] { return TopLevel(kViewName) == 0; }, kWait));
    EXPECT_FALSE(applet.Ended()) << "ended before the error was read";
    ASSERT_NO_FATAL_FAILURE(PressOk(box));
    EXPECT_TRUE(eventually([&] { return applet.Ended(); }, kWait)) << "still running";
}

TEST_F(HostingX11, Tray_MenuInfoModeSwitchBothWaysAndQuit)
{
    Window icon = 0;
    ASSERT_NO_FATAL_FAILURE(StartInTray(&icon));
    int x, y;
    Origin(icon, &x, &y);

    // A double-click opens the information window.
    ASSERT_TRUE(Click(x + 8, y + 8, 1, 2));
    EXPECT_TRUE(eventually([&] { return TopLevel("Nimbolo Info") != 0; }, kWait))
        << "no information window";

    // "Deskbar Mode": the item goes and a new process opens the window at
    // the stored frame.
    Choose(icon, kDeskbarModeRow);
    Window window = 0;
    ASSERT_TRUE(eventually([&] { return (window = TopLevel(kViewName)) != 0; }, kWait))
        << "no window after leaving the tray";
    EXPECT_EQ(TrayIcon(), Window(0));
    EXPECT_FALSE(BDeskbar().HasItem(kViewName));
    EXPECT_EQ(Setting("opInDeskbar"), "false");
    int wx, wy;
    Origin(window, &wx, &wy);
    EXPECT_EQ(wx, 40);
    EXPECT_EQ(wy, 50);

    // And back: the window's process ends, the item is in the tray again.
    pid_t windowProcess = Pid(window);
    Choose(window, kDeskbarModeRow);
    ASSERT_TRUE(eventually([&] { return (icon = TrayIcon()) != 0; }, kWait))
        << "not back in the tray";
    EXPECT_TRUE(eventually([&] { return kill(windowProcess, 0) != 0; }, kWait));
    EXPECT_EQ(Setting("opInDeskbar"), "true");

    // "Quit" in the tray removes the item and its host ends.
    pid_t host = Pid(icon);
    Choose(icon, kQuitRow);
    EXPECT_TRUE(eventually([&] { return TrayIcon() == 0 && kill(host, 0) != 0; }, kWait))
        << "the item stayed";
    EXPECT_FALSE(BDeskbar().HasItem(kViewName));
}

// A drag source of another program: offers one colour as
// application/x-color and drops it at a screen point.
class ColorSource
{
public:
    ColorSource(Display* display, uint16 red, uint16 green, uint16 blue)
        : fDisplay(display)
        , fColor{red, green, blue, 0xffff}
    {
        fWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        fType = XInternAtom(display, "application/x-color", False);
        XSetSelectionOwner(display, Intern("XdndSelection"), fWindow, CurrentTime);
    }
    ~ColorSource() { XDestroyWindow(fDisplay, fWindow); }

    // True when the target accepted and finished the drop.
    bool DropOn(Window target, int x, int y)
    {
        Send(target, "XdndEnter", {long(fWindow), 5L << 24, long(fType), 0, 0});
        Send(target, "XdndPosition",
             {long(fWindow), 0, long(x) << 16 | y, CurrentTime, long(Intern("XdndActionCopy"))});
        if (!Await("XdndStatus", target))
            return false;
        Send(target, "XdndDrop", {long(fWindow), 0, CurrentTime, 0, 0});
        return Await("XdndFinished", target);
    }

private:
    ::Atom Intern(const char* name) { return XInternAtom(fDisplay, name, False); }
    void Send(Window target, const char* kind, std::vector<long> data)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = Intern(kind);
        event.xclient.format = 32;
        for (size_t i = 0; i < 5; i++)
            event.xclient.data.l[i] = data[i];
        XSendEvent(fDisplay, target, False, NoEventMask, &event);
        XFlush(fDisplay);
    }
    // Waits for the message from the target, answering the colour's
    // selection requests meanwhile; a "finished" must say "accepted".
    bool Await(const char* kind, Window target)
    {
        ::Atom wanted = Intern(kind);
        bool got = false, accepted = false;
        eventually(
            [&] {
                while (!got && XPending(fDisplay) > 0) {
                    XEvent event;
                    XNextEvent(fDisplay, &event);
                    if (event.type == SelectionRequest)
                        Answer(event.xselectionrequest);
                    else if (event.type == ClientMessage && event.xclient.message_type == wanted &&
                             Window(event.xclient.data.l[0]) == target) {
                        got = true;
                        accepted = (event.xclient.data.l[1] & 1) != 0;
                    }
                }
                return got;
            },
            kWait);
        return got && accepted;
    }
    void Answer(const XSelectionRequestEvent& request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == fType) {
            XChangeProperty(fDisplay, request.requestor, request.property, fType, 16,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(fColor), 4);
            reply.xselection.property = request.property;
        }
        XSendEvent(fDisplay, request.requestor, False, NoEventMask, &reply);
        XFlush(fDisplay);
    }

    Display* fDisplay;
    Window fWindow;
    ::Atom fType;
    unsigned short fColor[4];
};

TEST_F(HostingX11, Window_ADroppedColourIsTheBackgroundAndSavedThenQuitEnds)
{
    WriteSettings(false);
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    Window window = 0;
    ASSERT_TRUE(eventually([&] { return (window = TopLevel(kViewName)) != 0; }, kWait));
    EXPECT_TRUE(eventually([&] { return Pixel(window, 2, 2) == 0xd8d8d8; }, kWait))
        << std::hex << Pixel(window, 2, 2);

    ColorSource source(fDisplay, 0x2020, 0x8080, 0xc0c0);
    ASSERT_TRUE(source.DropOn(window, 40 + 5, 50 + 5)) << "the drop was not taken";
    EXPECT_TRUE(eventually([&] { return Pixel(window, 2, 2) == 0x2080c0; }, kWait))
        << std::hex << Pixel(window, 2, 2);

    // "Quit" ends the program and the colour is in its settings.
    Choose(window, kQuitRow);
    EXPECT_TRUE(eventually([&] { return applet.Ended(); }, kWait)) << "the program did not end";
    EXPECT_EQ(Setting("rgb"), "#2080c0ff");
}

TEST_F(HostingX11, Tray_ADroppedColourIsTheIconsBackgroundAndSaved)
{
    Window icon = 0;
    ASSERT_NO_FATAL_FAILURE(StartInTray(&icon));
    int x, y;
    Origin(icon, &x, &y);
    ColorSource source(fDisplay, 0xc0c0, 0x4040, 0x2020);
    ASSERT_TRUE(source.DropOn(icon, x + 8, y + 8)) << "the drop was not taken";
    EXPECT_TRUE(eventually([&] { return Pixel(icon, 16, 0) == 0xc04020; }, kWait))
        << std::hex << Pixel(icon, 16, 0);
    // Removed from the tray, the view writes its settings.
    ASSERT_EQ(BDeskbar().RemoveItem(kViewName), B_OK);
    EXPECT_TRUE(eventually([&] { return TrayIcon() == 0; }, kWait));
    EXPECT_TRUE(eventually([&] { return Setting("rgb") == "#c04020ff"; }, kWait)) << Setting("rgb");
}

TEST_F(HostingX11, Dragger_DragToTheDesktopMakesAReplicantThatQuitRemoves)
{
    WriteSettings(false);
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    Window replicant = 0;
    ASSERT_NO_FATAL_FAILURE(DragToDesktop(&replicant));
    int rx, ry;
    Origin(replicant, &rx, &ry);
    EXPECT_EQ(rx, 40 + 150);
    EXPECT_EQ(ry, 50 + 120);
    EXPECT_NE(TopLevel(kViewName), Window(0)) << "the window went with the drag";
    EXPECT_TRUE(eventually([&] { return ShowsText(replicant, 101, 81); }, kWait));

    // "Quit" on the replicant deletes it; the window stays.
    pid_t shelf = Pid(replicant);
    Choose(replicant, kQuitRow);
    EXPECT_TRUE(eventually([&] { return TopLevel("Desktop") == 0 && kill(shelf, 0) != 0; }, kWait))
        << "the replicant stayed";
    EXPECT_NE(TopLevel(kViewName), Window(0));
}

TEST_F(HostingX11, Dragger_TheReplicantsDeskbarModeMovesItToTheTray)
{
    WriteSettings(false);
    ASSERT_NO_FATAL_FAILURE(StartTrayer());
    Background applet({NIMBOLO_PROGRAM}, Errors::Shown);
    Window replicant = 0;
    ASSERT_NO_FATAL_FAILURE(DragToDesktop(&replicant));
    pid_t shelf = Pid(replicant);
    Choose(replicant, kDeskbarModeRow);
    EXPECT_TRUE(eventually([&] { return TrayIcon() != 0; }, kWait)) << "not in the tray";
    EXPECT_TRUE(eventually([&] { return TopLevel("Desktop") == 0 && kill(shelf, 0) != 0; }, kWait))
        << "the replicant stayed";
    EXPECT_EQ(Setting("opInDeskbar"), "true");
}

} // namespace
