// SPDX-License-Identifier: GPL-3.0-or-later
// The applet in its hosts on a private X server, as a user meets it: the
// program file started with the tray mode set docks its view into trayer
// and ends; the tray icon's menu, double-click, mode switch both ways and
// "Quit"; a colour dropped by another program (XDND); the view dragged by
// its handle onto the desktop, and "Quit" on that replicant.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <set>
#include <string>

#include "accessibility/tests/AtSpiSupport.h"
#include "deskbar/Deskbar.h"
#include "desktop/tests/HostingX11Support.h"

using namespace test;

namespace
{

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

TEST_F(HostingX11, Tray_AReaderHearsTheTooltipAsTheIconsDescription)
{
    // The desktop's accessibility stack is on, on a session bus of the
    // test's own (with no StatusNotifierItem watcher: the XEmbed tray).
    AccessibilityStack stack(fRuntime.Path(), true);
    ASSERT_TRUE(stack.ok()) << stack.failure();
    Window icon = 0;
    ASSERT_NO_FATAL_FAILURE(StartInTray(&icon));
    ASSERT_TRUE(eventually([&] { return ShowsText(icon, 17, 17); }, kWait))
        << "no temperature in the icon";
    // The tooltip's title (the place, the temperature, the conditions) and
    // its lines.
    std::string output;
    bool described = eventually(
        [&] {
            output = AccessibilityStack::Read({"describe", kViewName});
            return output.find("window window | Nimbolo | Seattle-Tacoma Intl \xE2\x80\x94 ") !=
                       std::string::npos &&
                   output.find(" / Wind ") != std::string::npos;
        },
        kWait);
    EXPECT_TRUE(described) << output;
}

TEST_F(HostingX11, TraySlotLargerThanTheIcon_TheIconIsDrawnAtTheSlotsSize)
{
    struct Case {
        int slot;
        int icon; // the icon's size in that slot
    };
    for (Case c : {Case{24, 24}, Case{40, 40}, Case{64, 48}}) {
        SCOPED_TRACE(c.slot);
        WriteSettings(true);
        ASSERT_NO_FATAL_FAILURE(StartTint2(c.slot));
        ASSERT_EQ(run_program({NIMBOLO_PROGRAM}), 0);
        Window icon = 0;
        ASSERT_TRUE(eventually([&] { return (icon = TrayIcon()) != 0; }, kWait)) << "not docked";
        XWindowAttributes attributes;
        ASSERT_NE(XGetWindowAttributes(fDisplay, icon, &attributes), 0);
        ASSERT_EQ(attributes.width, c.slot);
        EXPECT_TRUE(eventually([&] { return ShowsText(icon, c.slot, c.slot); }, kWait))
            << "no temperature";
        // The digits (dark on the light panel) scale with the icon: their
        // baseline 5/17 of it above its bottom, their height about 7/17 of
        // it, right-aligned, left of the degree sign.
        int offset = (c.slot - c.icon) / 2;
        BRect text = DarkBox(icon, c.slot, c.slot);
        int baseline = offset + c.icon - 1 - (5 * c.icon + 8) / 17;
        EXPECT_NEAR(text.bottom, baseline, 1) << text.top << " " << text.left;
        EXPECT_GE(text.Height() + 1, 6.0 * c.icon / 17) << text.top;
        EXPECT_LE(text.right, offset + c.icon - 1);
        EXPECT_GE(text.left, offset + c.icon / 4);
        // The picture is drawn at the icon's size: what is not the panel
        // spans most of the icon, not the 16 pixels of the small picture.
        uint32 panel = Pixel(icon, 0, 0);
        int left = c.slot, right = -1;
        for (int y = offset; y < offset + c.icon; y += 2) {
            for (int x = offset; x < offset + c.icon; x++) {
                if (Pixel(icon, x, y) != panel) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        EXPECT_GT(right - left + 1, 3 * c.icon / 5) << left << " to " << right;
        ASSERT_EQ(BDeskbar().RemoveItem(kViewName), B_OK);
        EXPECT_TRUE(eventually([&] { return TrayIcon() == 0; }, kWait));
        fTray.reset();
    }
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
