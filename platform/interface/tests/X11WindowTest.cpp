// SPDX-License-Identifier: GPL-3.0-or-later
// A real window on a private X server, driven by xdotool: placement,
// pixels (the same as on the headless display), clicks, keys, the close
// box and pop-up menus.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <dlfcn.h>
#include <memory>
#include <thread>
#include <unistd.h>

#include "interface/Bitmap.h"
#include "interface/tests/HeadlessTestSupport.h"
#include "interface/tests/X11CloseBox.h"
#include "interface/tests/XvfbSupport.h"

using namespace test;

namespace
{

// Sent to PatternView by the Command-D shortcut that TestWindow registers.
constexpr uint32 kShortcut = four_cc("wvid");
constexpr BRect kFrame(100, 120, 299, 249); // 200 × 130 pixels at (100, 120)
// Doubles as the search term with which xdotool finds the window.
constexpr char kTitle[] = "Nimbolo X11 test";

// Draws a little of everything the renderer does.
class PatternView : public RecordingView
{
public:
    PatternView()
        : RecordingView(BRect(0, 0, 199, 129))
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        fPicture = std::make_unique<BBitmap>(BRect(0, 0, 15, 15), B_RGBA32);
        auto* bits = static_cast<uint32*>(fPicture->Bits());
        // Fills the 16 x 16 picture with one colour whose alpha grows by 16 per column, from 0 on
        // the left to 240 on the right. Pixel 17, for example, is in column 1 and becomes
        // 0x1000c0ff. Blending is thus compared at sixteen strengths.
        for (int32 i = 0; i < 256; i++)
            bits[i] = (uint32(i % 16) * 16) << 24 | 0x0000c0ff;
    }
    void Draw(BRect) override
    {
        // Lets the expose test tell a repaint by the window from one by the display server.
        fDraws++;
        SetHighColor(200, 0, 0);
        FillRect(BRect(10, 10, 49, 39));
        SetHighColor(0, 0, 180);
        FillEllipse(BRect(60, 10, 99, 49));
        StrokeLine(BPoint(110, 10), BPoint(190, 40));
        SetHighColor(0, 0, 0);
        DrawString("Nimbolo 21\xc2\xb0", BPoint(10, 70));
        BFont big(be_bold_font);
        big.SetSize(32);
        SetFont(&big);
        DrawString("12\xc2\xb0", BPoint(110, 100));
        // Font and drawing mode stay with the view between calls, so both are put back. Otherwise
        // a second Draw() would start with the big bold font and no longer give the same pixels.
        SetFont(be_plain_font);
        SetDrawingMode(B_OP_OVER);
        DrawBitmap(fPicture.get(), BPoint(10, 90));
        SetDrawingMode(B_OP_COPY);
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kShortcut) {
            fShortcuts++;
            return;
        }
        RecordingView::MessageReceived(message);
    }
    // Written by the window's thread, read by the test's.
    std::atomic<int32> fShortcuts{0};
    std::atomic<int32> fDraws{0};

private:
    std::unique_ptr<BBitmap> fPicture;
};

// A window of fixed size that counts close requests and refuses each one, so it is still there for
// the checks and for TearDown().
class TestWindow : public BWindow
{
public:
    TestWindow()
        : BWindow(kFrame, kTitle, B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_NOT_RESIZABLE)
    {
        fView = new PatternView;
        AddChild(fView);
        // The view is the shortcut's target, so it has to be made first.
        AddShortcut('d', B_COMMAND_KEY, new BMessage(kShortcut), fView);
    }
    bool QuitRequested() override
    {
        fAsked++;
        return false;
    }
    PatternView* fView;
    std::atomic<int32> fAsked{0};
};

// Shows the window on the running display and waits for its first frame.
TestWindow* show_window()
{
    auto* window = new TestWindow;
    window->Show();
    // Up to five seconds for the first frame. A failure is only noted, not fatal, because ASSERT
    // can't be used in a function that returns a value.
    EXPECT_EQ(DisplayServer::Get()->WaitForPresented(window->DisplayId(), 1, 5000000), B_OK)
        << "no frame reached the display";
    wait_idle();
    return window;
}

class X11Test : public ::testing::Test
{
protected:
    void SetUp() override { Start({}); }
    // Apart from SetUp() so that a test can tear everything down and begin again on an X server
    // with other arguments.
    void Start(std::vector<std::string> xvfbArguments)
    {
        fXvfb = std::make_unique<Xvfb>("800x600x24", std::move(xvfbArguments));
        ASSERT_TRUE(fXvfb->ok()) << fXvfb->failure();
        ASSERT_TRUE(program_exists("xdotool")) << "xdotool is not installed (tools/install-deps)";
        DisplayServer::Shutdown();
        // Has to be set before the display server starts, which then connects to the private Xvfb.
        setenv("DISPLAY", fXvfb->display().c_str(), 1);
        ASSERT_EQ(DisplayServer::Start(display::BackendKind::X11), B_OK);
        // The test acts as a second X client here: it takes screenshots, reads hints and sends
        // events over this connection.
        fX = XOpenDisplay(fXvfb->display().c_str());
        ASSERT_NE(fX, nullptr);
    }
    void TearDown() override
    {
        // From the inside out: window, display server, the test's connection, then Xvfb. With Xvfb
        // gone first, Xlib would by default end the process over the lost connection.
        if (fWindow != nullptr)
            quit(fWindow);
        DisplayServer::Shutdown();
        if (fX != nullptr)
            XCloseDisplay(fX);
        fXvfb.reset();
    }

    // Whether the screen shows exactly these pixels at the window's frame;
    // the count of those that differ goes to *mismatches.
    bool ShowsPixels(const display::OwnedPixels& reference, int32* mismatches)
    {
        const int32 w = reference.Buffer().width;
        const int32 h = reference.Buffer().height;
        // The put reaches the X server asynchronously: look until it is there.
        return eventually(
            [&] {
                std::vector<uint32> shot = Screenshot(int32(kFrame.left), int32(kFrame.top), w, h);
                // A failed capture is empty; it counts as not there yet and is tried again.
                if (shot.size() != size_t(w * h))
                    return false;
                *mismatches = 0;
                for (int32 y = 0; y < h; y++) {
                    for (int32 x = 0; x < w; x++)
                        *mismatches +=
                            shot[size_t(y * w + x)] != (reference.Buffer().Pixel(x, y) & 0xffffff);
                }
                return *mismatches == 0;
            },
            std::chrono::milliseconds(5000));
    }

    // The screen's pixels in a rectangle, as 0xRRGGBB.
    std::vector<uint32> Screenshot(int32 x, int32 y, int32 w, int32 h)
    {
        std::vector<uint32> pixels;
        XImage* image = XGetImage(fX, DefaultRootWindow(fX), x, y, unsigned(w), unsigned(h),
                                  AllPlanes, ZPixmap);
        // Null means the capture failed; callers recognise the empty result by its size.
        if (image == nullptr)
            return pixels;
        for (int32 row = 0; row < h; row++) {
            for (int32 column = 0; column < w; column++)
                pixels.push_back(uint32(XGetPixel(image, column, row)) & 0xffffff);
        }
        // XGetImage hands the image over to the caller, who has to free it.
        XDestroyImage(image);
        return pixels;
    }

    std::string WindowId()
    {
        std::string out;
        run_program({"xdotool", "search", "--sync", "--name", kTitle}, &out);
        // Kept as text, because xdotool takes it back as an argument; Xlib calls convert it with
        // std::stoul. Only the first match is used, without its newline.
        return out.substr(0, out.find('\n'));
    }

    std::unique_ptr<Xvfb> fXvfb;
    Display* fX = nullptr;
    TestWindow* fWindow = nullptr;
};

} // namespace

TEST_F(X11Test, AppearsAtItsFrameAndDrawsWhatTheHeadlessDisplayDraws)
{
    // First on the headless display, for the reference pixels.
    DisplayServer::Shutdown();
    ASSERT_EQ(DisplayServer::Start(display::BackendKind::Headless), B_OK);
    TestWindow* headless = show_window();
    display::OwnedPixels reference;
    // Taken while the window still exists; the copy stays usable after the window and its server
    // are gone.
    ASSERT_TRUE(DisplayServer::Get()->CopyWindow(headless->DisplayId(), &reference));
    quit(headless);
    DisplayServer::Shutdown();
    // DISPLAY still names the Xvfb from Start(), so this connects to the same screen that fX
    // reads.
    ASSERT_EQ(DisplayServer::Start(display::BackendKind::X11), B_OK);

    fWindow = show_window();
    std::string name;
    run_program({"xdotool", "getwindowname", WindowId()}, &name);
    // xdotool ends its answer with a newline.
    EXPECT_EQ(name, std::string(kTitle) + "\n");

    const int32 w = reference.Buffer().width;
    const int32 h = reference.Buffer().height;
    // Checked before comparing, so a reference of the wrong size isn't reported as a mass of wrong
    // pixels.
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 130);
    int32 mismatches = 0;
    // The put reaches the X server asynchronously: look until it is there.
    bool same = eventually(
        [&] {
            std::vector<uint32> shot = Screenshot(int32(kFrame.left), int32(kFrame.top), w, h);
            if (shot.size() != size_t(w * h))
                return false;
            mismatches = 0;
            for (int32 y = 0; y < h; y++) {
                for (int32 x = 0; x < w; x++)
                    mismatches +=
                        shot[size_t(y * w + x)] != (reference.Buffer().Pixel(x, y) & 0xffffff);
            }
            return mismatches == 0;
        },
        std::chrono::milliseconds(5000));
    EXPECT_TRUE(same) << mismatches << " pixels differ from the headless rendering";
    // Just outside the frame: the black root window (no window manager).
    std::vector<uint32> outside = Screenshot(int32(kFrame.left) - 1, int32(kFrame.top) - 1, 1, 1);
    ASSERT_EQ(outside.size(), 1u);
    // This is pixel (99, 119), diagonally next to the window's corner at (100, 120). It would not
    // be black if the window sat a pixel too far up and left, or had a border of its own.
    EXPECT_EQ(outside[0], 0u);
}

TEST_F(X11Test, APreparedConnectionBecomesTheServer)
{
    DisplayServer::Shutdown();
    DisplayServer::Prepare();
    DisplayServer::Prepare(); // already connecting: nothing more
    EXPECT_FALSE(DisplayServer::Running()) << "Prepare returns before the server is there";
    // Get() turns the connection in progress into the running server, so no Start() is needed
    // here.
    ASSERT_EQ(DisplayServer::Get()->Kind(), display::BackendKind::X11);
    fWindow = show_window();
    std::string name;
    run_program({"xdotool", "getwindowname", WindowId()}, &name);
    EXPECT_EQ(name, std::string(kTitle) + "\n");
    quit(fWindow);
    // Already ended; cleared so that TearDown() leaves it alone.
    fWindow = nullptr;

    // A headless server asked for takes the place of a prepared connection.
    DisplayServer::Shutdown();
    DisplayServer::Prepare();
    // Start() decides the kind, even with an X connection under way and DISPLAY naming a working
    // server.
    ASSERT_EQ(DisplayServer::Start(display::BackendKind::Headless), B_OK);
    EXPECT_EQ(DisplayServer::Get()->Kind(), display::BackendKind::Headless);

    // One that is shut down before anybody used it is gone with it.
    DisplayServer::Shutdown();
    DisplayServer::Prepare();
    DisplayServer::Shutdown();
    // Shutdown() also drops a connection nobody has asked for yet, so no server turns up later.
    EXPECT_FALSE(DisplayServer::Running());
}

TEST_F(X11Test, APreparedConnectionThatFailsLeavesTheHeadlessServer)
{
    DisplayServer::Shutdown();
    // Copied into a string, because setenv() may change the storage that getenv() points to.
    std::string display = getenv("DISPLAY");
    setenv("DISPLAY", "/nonexistent/socket:0", 1); // nobody listens there
    DisplayServer::Prepare();
    DisplayServer* server = DisplayServer::Get();
    // Put back only once Get() has settled the attempt; any earlier, the attempt might find the
    // working server after all.
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(server->Kind(), display::BackendKind::Headless);
}

TEST_F(X11Test, HintsSayFixedSizeNoZoomAndWhereTheContentGoes)
{
    fWindow = show_window();
    Window xid = Window(std::stoul(WindowId()));
    XSizeHints hints;
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(fX, xid, &hints, &supplied), 0);
    // Tells a window manager that the position was asked for and should be kept.
    EXPECT_TRUE(hints.flags & USPosition);
    // Static gravity keeps the content itself at the given place and lets a window manager put its
    // frame around it.
    EXPECT_EQ(hints.win_gravity, StaticGravity);
    // Equal minimum and maximum are how X hints express a fixed size.
    EXPECT_EQ(hints.min_width, 200);
    EXPECT_EQ(hints.max_width, 200);
    EXPECT_EQ(hints.min_height, 130);
    EXPECT_EQ(hints.max_height, 130);
    Atom motif = XInternAtom(fX, "_MOTIF_WM_HINTS", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Asks for five items of 32 bits. Xlib returns such items as an array of long, even where long
    // has 64 bits, which is why the data is read as unsigned long below.
    ASSERT_EQ(XGetWindowProperty(fX, xid, motif, 0, 5, False, motif, &type, &format, &count, &after,
                                 &data),
              Success);
    ASSERT_EQ(count, 5u);
    // The second item holds the allowed functions. It is copied out before XFree() releases the
    // array.
    const unsigned long functions = reinterpret_cast<unsigned long*>(data)[1];
    XFree(data);
    EXPECT_EQ(functions & 16, 0u) << "no maximise";
    EXPECT_EQ(functions & 2, 0u) << "no resize";
    EXPECT_NE(functions & 32, 0u) << "a close box";
    Atom* atoms = nullptr;
    int atomCount = 0;
    ASSERT_NE(XGetWMProtocols(fX, xid, &atoms, &atomCount), 0);
    ASSERT_EQ(atomCount, 1);
    EXPECT_EQ(atoms[0], XInternAtom(fX, "WM_DELETE_WINDOW", False));
    XFree(atoms);
}

// The title as UTF-8 in _NET_WM_NAME and as ICCCM's WM_NAME, whose STRING
// is Latin-1: a title with "ö" or "é" is read back the same through
// XGetWMName, one beyond Latin-1 too (as COMPOUND_TEXT).
TEST_F(X11Test, TheTitleReadsBackInBothNameProperties)
{
    fWindow = show_window();
    Window xid = Window(std::stoul(WindowId()));
    Atom netName = XInternAtom(fX, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(fX, "UTF8_STRING", False);
    auto wm_name = [&](Atom* encoding) {
        std::string text;
        XTextProperty property;
        if (XGetWMName(fX, xid, &property) == 0)
            return text;
        *encoding = property.encoding;
        char** list = nullptr;
        int count = 0;
        if (Xutf8TextPropertyToTextList(fX, &property, &list, &count) == Success && count == 1)
            text = list[0];
        if (list != nullptr)
            XFreeStringList(list);
        XFree(property.value);
        return text;
    };
    auto net_wm_name = [&] {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(fX, xid, netName, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr)
            text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return text;
    };
    // Beyond Latin-1 COMPOUND_TEXT where Xlib converts to it in the
    // process's locale, else UTF8_STRING.
    const Atom beyond = None;
    const struct {
        const char* title;
        Atom encoding;
    } kCases[] = {
        {"Wetter f\xc3\xbcr K\xc3\xb6ln", XA_STRING},
        {"Pr\xc3\xa9"
         "f\xc3\xa9rences de Nimbolo",
         XA_STRING},
        {"Nimbolo \xe2\x80\x93 Einstellungen", beyond},
    };
    for (const auto& c : kCases) {
        fWindow->LockLooper();
        fWindow->SetTitle(c.title);
        fWindow->UnlockLooper();
        Atom encoding = None;
        EXPECT_TRUE(eventually([&] { return wm_name(&encoding) == c.title; }))
            << "WM_NAME reads \"" << wm_name(&encoding) << "\", not \"" << c.title << "\"";
        if (c.encoding == beyond)
            EXPECT_TRUE(encoding == XInternAtom(fX, "COMPOUND_TEXT", False) || encoding == utf8)
                << c.title;
        else
            EXPECT_EQ(encoding, c.encoding) << c.title;
        EXPECT_EQ(net_wm_name(), c.title);
    }
}

TEST_F(X11Test, ExposedAreasShowTheLastFrameAgain)
{
    fWindow = show_window();
    // A window this large is drawn through shared memory, whose library
    // is opened for it (and only then).
    void* xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(xext, nullptr) << "libXext is not loaded";
    if (xext != nullptr)
        dlclose(xext);
    display::OwnedPixels reference;
    ASSERT_TRUE(DisplayServer::Get()->CopyWindow(fWindow->DisplayId(), &reference));
    int32 mismatches = 0;
    // The first frame must be on the screen before it is painted over; arriving later, it would
    // cover the green and hide a missing repaint.
    ASSERT_TRUE(ShowsPixels(reference, &mismatches));
    int32 draws = fWindow->fView->fDraws.load();
    // Paint over the window from another client, then let X expose it.
    Window xid = Window(std::stoul(WindowId()));
    GC gc = XCreateGC(fX, xid, 0, nullptr);
    XSetForeground(fX, gc, 0x00ff00);
    XFillRectangle(fX, xid, gc, 0, 0, 200, 130);
    XFreeGC(fX, gc);
    // Zero width and height mean up to the window's edges, and True makes X send expose events to
    // the window's owner, as when a covering window moves away.
    XClearArea(fX, xid, 0, 0, 0, 0, True);
    XFlush(fX);
    EXPECT_TRUE(ShowsPixels(reference, &mismatches)) << mismatches << " pixels differ";
    // From the server's copy: the window's thread had nothing to draw.
    EXPECT_EQ(fWindow->fView->fDraws.load(), draws);
}

TEST_F(X11Test, AWindowMadeAfterTheServerWentLeavesTheDisplayThreadFree)
{
    // An icon of the sizes a program gives: more values than Xlib's
    // output buffer holds.
    std::vector<uint32> icon;
    for (uint32 size : {16u, 32u, 48u, 64u}) {
        icon.push_back(size);
        icon.push_back(size);
        icon.insert(icon.end(), size * size, 0xff2060a0u);
    }
    DisplayServer::Get()->SetApplicationIcon(icon);
    ASSERT_EQ(DisplayServer::Get()->Sync(5000000), B_OK);
    XCloseDisplay(fX); // Xlib would end the test with its own connection
    fX = nullptr;
    fXvfb.reset(); // the X server goes
    // Shown from a thread of its own: a display thread that hangs holds the
    // server's lock, for which Show and Sync wait too.
    auto* window = new TestWindow;
    auto synced = std::make_shared<std::atomic<bool>>(false);
    std::thread([window, synced] {
        window->Show();
        if (DisplayServer::Get()->Sync(B_INFINITE_TIMEOUT) == B_OK)
            *synced = true;
    }).detach();
    if (eventually([&] { return synced->load(); })) {
        fWindow = window;
    } else {
        // The display thread cannot be stopped: the tear-down would wait
        // for it for ever.
        ADD_FAILURE() << "the display thread hangs making a window without its X server";
        fflush(stdout);
        _exit(1);
    }
}

TEST_F(X11Test, WithoutSharedMemoryPlainRequestsShowTheSame)
{
    // SetUp() has already started an ordinary server. It is taken down here, while fWindow is
    // still null, and replaced by one without the shared memory extension.
    TearDown();
    Start({"-extension", "MIT-SHM"});
    fWindow = show_window();
    display::OwnedPixels reference;
    ASSERT_TRUE(DisplayServer::Get()->CopyWindow(fWindow->DisplayId(), &reference));
    int32 mismatches = 0;
    EXPECT_TRUE(ShowsPixels(reference, &mismatches)) << mismatches << " pixels differ";
    // And again after a redraw.
    ASSERT_TRUE(fWindow->Lock());
    // Changed under the window's lock, since the view belongs to the window's thread; the lock is
    // released before waiting so that the redraw can run.
    fWindow->fView->SetViewColor(make_color(40, 40, 90));
    fWindow->fView->Invalidate();
    fWindow->Unlock();
    wait_idle();
    ASSERT_TRUE(DisplayServer::Get()->CopyWindow(fWindow->DisplayId(), &reference));
    // The colour (40, 40, 90) is 0x28285a, and Draw() puts nothing in the top right corner. This
    // proves that the reference is the new frame, so the comparison can't pass on the old one.
    EXPECT_EQ(reference.Buffer().Pixel(199, 0) & 0xffffff, 0x28285au);
    EXPECT_TRUE(ShowsPixels(reference, &mismatches)) << mismatches << " pixels differ";
}

TEST_F(X11Test, ResizedFromOutsideTheWindowFollows)
{
    fWindow = show_window();
    ASSERT_TRUE(fWindow->Lock());
    // SetFlags() replaces the whole set, so leaving out B_NOT_RESIZABLE is what makes the window
    // resizable.
    fWindow->SetFlags(B_NOT_ZOOMABLE); // resizable now
    // Ties all four edges of the view to the window, so that it grows along.
    fWindow->fView->SetResizingMode(B_FOLLOW_ALL);
    fWindow->Unlock();
    wait_idle();
    // As a window manager would: a new size and place for the X window.
    XMoveResizeWindow(fX, Window(std::stoul(WindowId())), 150, 160, 260, 150);
    XFlush(fX);
    // Edges are inclusive: 150 + 260 - 1 is 409 and 160 + 150 - 1 is 309.
    ASSERT_TRUE(eventually([&] { return fWindow->Frame() == BRect(150, 160, 409, 309); }))
        << "the frame did not follow";
    // The frame may change before the view has been laid out and drawn at the new size, which the
    // next checks read.
    wait_idle();
    ASSERT_TRUE(fWindow->Lock());
    BRect bounds = fWindow->fView->Bounds();
    fWindow->Unlock();
    EXPECT_EQ(bounds, BRect(0, 0, 259, 149));
    display::OwnedPixels pixels;
    ASSERT_TRUE(DisplayServer::Get()->CopyWindow(fWindow->DisplayId(), &pixels));
    EXPECT_EQ(pixels.Buffer().width, 260);
    EXPECT_EQ(pixels.Buffer().height, 150);
}

TEST_F(X11Test, ReceivesAClickAndKeys)
{
    fWindow = show_window();
    std::string id = WindowId();
    ASSERT_FALSE(id.empty());
    // Onto the window first, then the click.
    ASSERT_EQ(run_program({"xdotool", "mousemove", "--sync", "150", "170"}), 0);
    ASSERT_EQ(run_program({"xdotool", "click", "1"}), 0);
    ASSERT_TRUE(eventually([&] { return !fWindow->fView->Events(B_MOUSE_UP).empty(); }))
        << "the click did not arrive";
    auto downs = fWindow->fView->Events(B_MOUSE_DOWN);
    ASSERT_EQ(downs.size(), 1u);
    // Screen (150, 170) less the window's corner (100, 120).
    EXPECT_EQ(downs[0].where, BPoint(50, 50));
    EXPECT_EQ(downs[0].buttons, int32(B_PRIMARY_MOUSE_BUTTON));
    EXPECT_EQ(downs[0].clicks, 1);

    ASSERT_TRUE(fWindow->Lock());
    // Two kinds of focus are needed: this one picks the view inside the window, and windowfocus
    // below gives the window the X keyboard focus, which no window manager does here.
    fWindow->fView->MakeFocus(true);
    fWindow->Unlock();
    ASSERT_EQ(run_program({"xdotool", "windowfocus", "--sync", id}), 0);
    ASSERT_EQ(run_program({"xdotool", "key", "--window", id, "x", "alt+d", "Escape"}), 0);
    // Three keys are sent but two key events expected, as Alt-D turns into the shortcut. Escape is
    // therefore the second one.
    ASSERT_TRUE(eventually([&] { return fWindow->fView->Events(B_KEY_DOWN).size() >= 2; }))
        << "the keys did not arrive";
    auto keys = fWindow->fView->Events(B_KEY_DOWN);
    EXPECT_EQ(keys[0].bytes, "x");
    EXPECT_EQ(keys[0].rawChar, 'x');
    EXPECT_EQ(keys[1].bytes, "\x1b");
    EXPECT_TRUE(eventually([&] { return fWindow->fView->fShortcuts.load() == 1; }))
        << "Alt-D did not act as Command-D";
}

TEST_F(X11Test, CloseBoxAsksQuitRequested)
{
    fWindow = show_window();
    test::press_close_box(fX, Window(std::stoul(WindowId())));
    EXPECT_TRUE(eventually([&] { return fWindow->fAsked.load() == 1; }))
        << "the close box did not reach QuitRequested";
}

TEST_F(X11Test, PopUpMenusGetClicksOutsideThem)
{
    fWindow = show_window();
    auto* menu = new MenuWindow;
    menu->Show();
    ASSERT_EQ(DisplayServer::Get()->WaitForPresented(menu->DisplayId(), 1, 5000000), B_OK);
    // The grab follows the map; a click far away still goes to the menu.
    ASSERT_TRUE(eventually([&] {
        // Clicks again on each try, since the first may come before the grab is in place. Several
        // presses can pile up, so only the first is examined below.
        run_program({"xdotool", "mousemove", "--sync", "150", "170", "click", "1"});
        return !menu->Presses().empty();
    })) << "the menu did not get the click outside it";
    EXPECT_TRUE(fWindow->fView->Events(B_MOUSE_DOWN).empty());
    // The menu's corner is at (400, 300), so the click is at (-250, -130) from it.
    EXPECT_EQ(menu->Presses()[0], BPoint(150 - 400, 170 - 300));
    std::string id;
    // The pattern is anchored so that it matches exactly this name. No --sync is needed, because
    // the menu's first frame has been waited for.
    run_program({"xdotool", "search", "--name", "^menu$"}, &id);
    ASSERT_FALSE(id.empty());
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(fX, Window(std::stoul(id)), &attributes), 0);
    EXPECT_TRUE(attributes.override_redirect) << "a menu is not managed by the window manager";
    // The fixture ends only fWindow, so the menu has to go here, before the server is shut down.
    quit(menu);
}
