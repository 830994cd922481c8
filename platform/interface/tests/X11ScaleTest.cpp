// SPDX-License-Identifier: GPL-3.0-or-later
// The scale of a real X display: from "Xft.dpi" in the root window's
// RESOURCE_MANAGER (as xrdb sets it) and GDK_SCALE; windows come out that
// many times larger, drawn as the headless display draws at that scale.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>

#include "interface/Screen.h"
#include "interface/tests/HeadlessTestSupport.h"
#include "interface/tests/X11TestSupport.h"

using namespace test;

namespace
{

// Runs the X11 display server on a private X server and checks that windows given in units come
// out scaled in pixels. StartWith() sets the RESOURCE_MANAGER property and GDK_SCALE and only then
// starts the server; the tests compare its scale with what X reports over their own connection,
// fX. One test goes through combinations of the two settings, the other compares the screen with a
// headless rendering at factor 2 and sends a click back through xdotool.
constexpr BRect kFrame(100, 120, 299, 249); // 200 x 130 units
constexpr char kTitle[] = "Nimbolo scale test";

class LabelView : public RecordingView
{
public:
    LabelView()
        : RecordingView(BRect(0, 0, 199, 129))
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    }
    // Coordinates are in units and nothing here knows the scale; outline, filled curve and text
    // have to come out the same from both displays.
    void Draw(BRect) override
    {
        SetHighColor(0, 0, 160);
        StrokeRect(BRect(10, 10, 189, 119));
        FillEllipse(BRect(20, 20, 59, 49));
        SetHighColor(0, 0, 0);
        DrawString("Seattle 9\xc2\xb0", BPoint(70, 40));
    }
};

class ScaleWindow : public BWindow
{
public:
    ScaleWindow()
        : BWindow(kFrame, kTitle, B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_NOT_RESIZABLE)
    {
        fView = new LabelView;
        AddChild(fView);
    }
    LabelView* fView;
};

// Works on whichever display server is running. Waits up to 5 s for the first frame; a timeout is
// recorded as a failure, but the window is still returned, so the caller can quit it.
ScaleWindow* show_window()
{
    auto* window = new ScaleWindow;
    window->Show();
    EXPECT_EQ(DisplayServer::Get()->WaitForPresented(window->DisplayId(), 1, 5000000), B_OK)
        << "no frame reached the display";
    wait_idle();
    return window;
}

class X11ScaleTest : public ::testing::Test
{
protected:
    // Leaves the X server without a display server on it: a test has to call StartWith() before it
    // shows a window there.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_private_x("1600x1200x24", &fXvfb, &fX)); }
    void TearDown() override
    {
        if (fWindow != nullptr)
            quit(fWindow);
        // The window goes while its server still runs, the server before the X server it talks to,
        // and the test's own connection before fXvfb, since Xlib ends the process when a
        // connection breaks.
        DisplayServer::Shutdown();
        unsetenv("GDK_SCALE");
        if (fX != nullptr)
            XCloseDisplay(fX);
        fXvfb.reset();
    }
    // The X resources as xrdb leaves them, then a display server on them.
    void StartWith(const char* resources, const char* gdkScale)
    {
        DisplayServer::Shutdown();
        Atom property = XInternAtom(fX, "RESOURCE_MANAGER", False);
        if (resources != nullptr)
            XChangeProperty(fX, DefaultRootWindow(fX), property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(resources),
                            int(strlen(resources)));
        else
            XDeleteProperty(fX, DefaultRootWindow(fX), property);
        // The display server reads the property over a connection of its own; without this round
        // trip the change could still sit in fX's output buffer when it starts.
        XSync(fX, False);
        if (gdkScale != nullptr)
            setenv("GDK_SCALE", gdkScale, 1);
        else
            unsetenv("GDK_SCALE");
        ASSERT_EQ(DisplayServer::Start(display::BackendKind::X11), B_OK);
    }
    Window WindowId()
    {
        std::string out;
        run_program({"xdotool", "search", "--sync", "--name", kTitle}, &out);
        return Window(std::stoul(out.substr(0, out.find('\n'))));
    }
    display::IntRect Geometry(Window xid) { return x_window_geometry(fX, xid); }
    // Reads the root window, that is, what is visible on the screen, row by row as 0xRRGGBB. Empty
    // when X gives no image, so the size has to be compared before indexing.
    std::vector<uint32> Screenshot(display::IntRect area)
    {
        std::vector<uint32> pixels;
        XImage* image =
            XGetImage(fX, DefaultRootWindow(fX), area.left, area.top, unsigned(area.Width()),
                      unsigned(area.Height()), AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        for (int32 row = 0; row < area.Height(); row++) {
            for (int32 column = 0; column < area.Width(); column++)
                pixels.push_back(uint32(XGetPixel(image, column, row)) & 0xffffff);
        }
        XDestroyImage(image);
        return pixels;
    }

    std::unique_ptr<Xvfb> fXvfb;
    Display* fX = nullptr;
    ScaleWindow* fWindow = nullptr;
};

} // namespace

TEST_F(X11ScaleTest, WindowsAreAsManyTimesLargerAsTheResourcesAndGdkScaleSay)
{
    struct Case {
        const char* resources;
        const char* gdkScale;
        float factor;
    };
    // The factor is the dpi over 96, as 144 / 96 = 1.5, and 1 with nothing set. GDK_SCALE wins
    // over the dpi in either direction: 2 over 96 dpi gives 2, and 1 over 192 dpi gives 1.
    const Case cases[] = {
        {nullptr, nullptr, 1},
        {"Xft.dpi:\t96\n", nullptr, 1},
        {"Xft.antialias:\t1\nXft.dpi:\t192\nXft.rgba:\tnone\n", nullptr, 2},
        {"Xft.dpi:\t144\n", nullptr, 1.5f},
        {"Xft.dpi:\t96\n", "2", 2},
        {"Xft.dpi:\t192\n", "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resources != nullptr ? c.resources : "(no resources)") +
                     " GDK_SCALE=" + (c.gdkScale != nullptr ? c.gdkScale : "(unset)"));
        StartWith(c.resources, c.gdkScale);
        display::Scale scale = DisplayServer::Get()->DisplayScale();
        ASSERT_EQ(scale.Factor(), c.factor);
        fWindow = show_window();
        EXPECT_EQ(fWindow->Frame(), kFrame) << "the frame stays in units";
        Window xid = WindowId();
        display::IntRect geometry = Geometry(xid);
        EXPECT_EQ(geometry.left, scale.Edge(100));
        EXPECT_EQ(geometry.top, scale.Edge(120));
        EXPECT_EQ(geometry.Width(), scale.Edge(200));
        EXPECT_EQ(geometry.Height(), scale.Edge(130));
        XSizeHints hints;
        long supplied = 0;
        ASSERT_NE(XGetWMNormalHints(fX, xid, &hints, &supplied), 0);
        EXPECT_EQ(hints.min_width, scale.Edge(200));
        EXPECT_EQ(hints.max_height, scale.Edge(130));
        // The screen (1600 x 1200 pixels) in units.
        EXPECT_EQ(BScreen().Frame().right, float(scale.UnitAt(1599)));
        // Quit before the next StartWith() shuts this server down, and forgotten so that
        // TearDown() does not quit it twice.
        quit(fWindow);
        fWindow = nullptr;
    }
}

TEST_F(X11ScaleTest, AtXftDpi192TheWindowShowsTheHeadlessPixelsAndClicksComeInUnits)
{
    // The reference: the headless display at the same scale.
    ASSERT_EQ(DisplayServer::Start(display::BackendKind::Headless), B_OK);
    DisplayServer::Get()->SetDisplayScale(display::Scale::FromFactor(2));
    ScaleWindow* headless = show_window();
    display::OwnedPixels reference;
    ASSERT_TRUE(DisplayServer::Get()->CopyWindow(headless->DisplayId(), &reference));
    quit(headless);
    ASSERT_EQ(reference.Buffer().width, 400);
    ASSERT_EQ(reference.Buffer().height, 260);

    StartWith("Xft.dpi:\t192\n", nullptr);
    fWindow = show_window();
    display::IntRect geometry = Geometry(WindowId());
    int32 mismatches = 0;
    bool same = eventually(
        [&] {
            std::vector<uint32> shot = Screenshot(geometry);
            if (shot.size() != size_t(400 * 260))
                return false;
            mismatches = 0;
            for (int32 y = 0; y < 260; y++) {
                for (int32 x = 0; x < 400; x++)
                    mismatches +=
                        shot[size_t(y * 400 + x)] != (reference.Buffer().Pixel(x, y) & 0xffffff);
            }
            return mismatches == 0;
        },
        std::chrono::milliseconds(5000));
    EXPECT_TRUE(same) << mismatches << " pixels differ from the headless rendering at 2x";

    // A click at pixel (121, 61) of the window is in unit (60, 30).
    ASSERT_EQ(run_program({"xdotool", "mousemove", std::to_string(geometry.left + 121),
                           std::to_string(geometry.top + 61), "click", "1"}),
              0);
    // The release comes after the press, so once it is here the press has been recorded too.
    bool clicked = eventually([&] { return !fWindow->fView->Events(B_MOUSE_UP).empty(); });
    ASSERT_TRUE(clicked) << "the click never arrived";
    std::vector<Event> downs = fWindow->fView->Events(B_MOUSE_DOWN);
    ASSERT_EQ(downs.size(), 1u);
    // Pixels 120 and 121 share unit 60, and pixels 60 and 61 share unit 30: the odd pixel shows
    // that positions are rounded down, not to the nearest unit.
    EXPECT_EQ(downs[0].where, BPoint(60, 30));
}
