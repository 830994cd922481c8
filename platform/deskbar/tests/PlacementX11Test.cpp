// SPDX-License-Identifier: GPL-3.0-or-later
// Windows on a real X display keep within the screen's work area
// (_NET_WORKAREA, less the frame the window manager draws around them):
// a frame that lies partly off the screen, or one that a finer display
// made larger than the screen, is moved in and, where the window may be
// resized, shrunk. A tray icon whose tray goes waits in the work area's
// bottom-right corner.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <memory>

#include "deskbar/tests/TrayTestSupport.h"
#include "interface/tests/HeadlessTestSupport.h"
#include "interface/tests/X11TestSupport.h"

using namespace test;

namespace
{

constexpr std::chrono::milliseconds kWait(10000);

struct Minimum {
    float width = 0;
    float height = 0;
};

class PlainWindow : public BWindow
{
public:
    PlainWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags)
        : BWindow(frame, title, look, feel, flags)
    {
        auto* view = new BView(Bounds(), "", B_FOLLOW_ALL, B_WILL_DRAW);
        view->SetViewColor(200, 40, 40);
        AddChild(view);
    }
};

class PlacementX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_private_x("1280x800x24", &fXvfb, &fX));
        XSetErrorHandler(ignore_x_errors);
    }
    void TearDown() override
    {
        for (BWindow* window : fWindows)
            quit(window);
        DisplayServer::Shutdown();
        if (fX != nullptr)
            XCloseDisplay(fX);
        fXvfb.reset();
    }
    // A 32-bit property of a window, as a window manager sets it.
    void SetCardinals(Window w, const char* name, std::vector<long> values)
    {
        XChangeProperty(fX, w, XInternAtom(fX, name, False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(values.data()), int(values.size()));
        XSync(fX, False);
    }
    // The display at `dpi` with a panel of `panel` pixels at the bottom.
    void StartWith(const char* dpi, int panel)
    {
        std::string resources = std::string("Xft.dpi:\t") + dpi + "\n";
        XChangeProperty(fX, DefaultRootWindow(fX), XInternAtom(fX, "RESOURCE_MANAGER", False),
                        XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.c_str()),
                        int(resources.size()));
        SetCardinals(DefaultRootWindow(fX), "_NET_CURRENT_DESKTOP", {0});
        SetCardinals(DefaultRootWindow(fX), "_NET_WORKAREA", {0, 0, 1280, 800 - panel});
        ASSERT_EQ(DisplayServer::Start(display::BackendKind::X11), B_OK);
    }
    PlainWindow* Show(BRect frame, const char* title, uint32 flags, Minimum minimum = {},
                      window_look look = B_TITLED_WINDOW_LOOK,
                      window_feel feel = B_NORMAL_WINDOW_FEEL)
    {
        auto* window = new PlainWindow(frame, title, look, feel, flags);
        if (minimum.width > 0)
            window->SetSizeLimits(minimum.width, 10000, minimum.height, 10000);
        window->Show();
        fWindows.push_back(window);
        return window;
    }
    // The window of that title, once it is on the screen; 0 otherwise.
    Window Find(const char* title)
    {
        Window found = 0;
        eventually(
            [&] {
                std::vector<Window> all;
                find_windows(
                    fX, DefaultRootWindow(fX),
                    [&](Window w) {
                        XWindowAttributes a;
                        return window_name(fX, w) == title &&
                               XGetWindowAttributes(fX, w, &a) != 0 && a.map_state == IsViewable;
                    },
                    &all);
                found = all.size() == 1 ? all[0] : 0;
                return found != 0;
            },
            kWait);
        return found;
    }
    display::IntRect Geometry(Window w) { return x_window_geometry(fX, w); }

    std::unique_ptr<Xvfb> fXvfb;
    Display* fX = nullptr;
    std::vector<BWindow*> fWindows;
};

} // namespace

// At 192 dpi the 1280 x 800 screen is 640 x 400 units, a panel of 30 pixels
// below. The preferences window's default frame (301 x 401 units at 200,
// 200) would reach 402 pixels below the screen, its Save button with it.
TEST_F(PlacementX11, FramesOffTheScreenAreMovedIntoTheWorkArea)
{
    ASSERT_NO_FATAL_FAILURE(StartWith("192", 30));
    struct Case {
        const char* title;
        BRect frame;
        uint32 flags;
        Minimum minimum;
        display::IntRect shown; // pixels
    };
    const Case cases[] = {
        // Resizable: shrunk to the work area's height (385 units), no
        // lower than its minimum.
        {"taller than the screen",
         BRect(200, 200, 500, 600),
         B_NOT_ZOOMABLE,
         Minimum{250, 320},
         {400, 0, 1001, 769}},
        // A fixed size keeps its size and moves in from the corner.
        {"past the corner",
         BRect(600, 350, 799, 479),
         B_NOT_RESIZABLE,
         Minimum{},
         {880, 510, 1279, 769}},
        {"above and left", BRect(-50, -20, 99, 79), B_NOT_RESIZABLE, Minimum{}, {0, 0, 299, 199}},
        // Inside: left where it is.
        {"inside", BRect(10, 30, 110, 110), B_NOT_RESIZABLE, Minimum{}, {20, 60, 221, 221}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        PlainWindow* window = Show(c.frame, c.title, c.flags, c.minimum);
        Window w = Find(c.title);
        ASSERT_NE(w, Window(0)) << "not shown";
        EXPECT_TRUE(eventually([&] { return Geometry(w) == c.shown; }, kWait))
            << Geometry(w).left << "," << Geometry(w).top << " to " << Geometry(w).right << ","
            << Geometry(w).bottom;
        // The window knows where it is, in units.
        ASSERT_TRUE(window->Lock());
        BRect frame = window->Frame();
        window->Unlock();
        EXPECT_EQ(frame.left * 2, float(c.shown.left));
        EXPECT_EQ((frame.bottom + 1) * 2 - 1, float(c.shown.bottom));
    }
}

// The frame a window manager puts around our windows stays on the screen
// too: a window at the top edge goes down by the height of the title bar.
TEST_F(PlacementX11, TheWindowManagersFrameStaysOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(StartWith("96", 0));
    Show(BRect(20, 40, 120, 120), "first", B_NOT_RESIZABLE);
    Window first = Find("first");
    ASSERT_NE(first, Window(0));
    // left, right, top, bottom
    SetCardinals(first, "_NET_FRAME_EXTENTS", {2, 3, 24, 4});
    Show(BRect(-10, 0, 89, 59), "second", B_NOT_RESIZABLE);
    Show(BRect(1250, 780, 1349, 839), "third", B_NOT_RESIZABLE);
    Window second = Find("second");
    Window third = Find("third");
    ASSERT_NE(second, Window(0));
    ASSERT_NE(third, Window(0));
    EXPECT_EQ(Geometry(second), (display::IntRect{2, 24, 101, 83}));
    EXPECT_EQ(Geometry(third), (display::IntRect{1177, 736, 1276, 795}));
}

// A tray icon whose tray goes away stands in at the bottom-right corner of
// the work area, 4 units from its edges, not where the tray held it.
TEST_F(PlacementX11, ATrayIconWhoseTrayGoesWaitsInTheBottomRightCorner)
{
    ASSERT_NO_FATAL_FAILURE(StartWith("96", 30));
    std::unique_ptr<Background> tray;
    ASSERT_NO_FATAL_FAILURE(start_trayer(fX, &tray));
    Show(BRect(0, 0, 16, 16), "icon", 0, Minimum{}, B_NO_BORDER_WINDOW_LOOK,
         B_TRAY_ICON_WINDOW_FEEL);
    Window icon = 0;
    ASSERT_TRUE(eventually(
        [&] {
            icon = Find("icon");
            return icon != 0 && parent_of(fX, icon) != DefaultRootWindow(fX);
        },
        kWait))
        << "not docked";
    tray->Stop();
    ASSERT_TRUE(eventually(
        [&] {
            icon = Find("icon");
            return icon != 0 && parent_of(fX, icon) == DefaultRootWindow(fX);
        },
        kWait))
        << "no stand-in";
    EXPECT_EQ(Geometry(icon), (display::IntRect{1259, 749, 1275, 765}));
}
