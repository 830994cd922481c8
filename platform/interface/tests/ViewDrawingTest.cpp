// SPDX-License-Identifier: GPL-3.0-or-later
// Views drawing into headless windows, read back from the display.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "interface/Bitmap.h"
#include "interface/tests/HeadlessTestSupport.h"
#include "server/Png.h"
#include "support/tests/eventually.h"

using namespace test;

namespace
{

// Checks what views draw by building small view trees in headless windows and reading the
// resulting pixels back. A test hands PaintView a lambda, and DrawingTest::Show puts the view in a
// window and waits for the display to go idle, so that At reads a finished picture. Rectangles
// include both edges, so a frame from 0 to 99 is 100 pixels wide, and many checks sit on the last
// painted pixel and the one just past it. Bitmaps, resizing, coordinate conversion and saved PNGs
// are tested on the same base.
constexpr rgb_color kRed = {255, 0, 0, 255};
constexpr rgb_color kGreen = {0, 200, 0, 255};
constexpr rgb_color kBlue = {0, 0, 255, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};

// Hands its drawing to a function, so that a test can keep the paint code next to its expected
// pixels. Draw runs in the window's thread, which is why tests share changing values with the
// lambda through atomics.
class PaintView : public BView
{
public:
    PaintView(BRect frame, std::function<void(BView*)> paint, uint32 mode = B_FOLLOW_NONE)
        : BView(frame, "paint", mode, B_WILL_DRAW)
        , fPaint(std::move(paint))
    {
        // White is the background laid down before Draw. A white pixel in a test therefore means
        // the view covers it but the lambda did not paint it.
        SetViewColor(kWhite);
    }
    void Draw(BRect) override
    {
        fDraws++;
        fPaint(this);
    }
    std::atomic<int32> fDraws{0};

private:
    std::function<void(BView*)> fPaint;
};

class DrawingTest : public ::testing::Test
{
protected:
    void SetUp() override { use_headless_display(); }
    // Runs after a failed ASSERT too, so the window does not outlive its test. The pointer is
    // still null when a test stops before Show, as the off-screen test does if its bitmap cannot
    // be locked.
    void TearDown() override
    {
        if (fWindow != nullptr)
            quit(fWindow);
    }
    // A 100 × 80 window at (100, 100) holding the view.
    void Show(BView* view)
    {
        fWindow =
            new BWindow(BRect(100, 100, 199, 179), "drawing", B_TITLED_WINDOW, B_NOT_RESIZABLE);
        fWindow->AddChild(view);
        fWindow->Show();
        // Drawing happens asynchronously; without this wait At could read the window before the
        // first Draw has reached it.
        wait_idle();
    }
    // Takes window coordinates, not view coordinates: for a view placed at (10, 10), its own pixel
    // (0, 0) is At(10, 10).
    rgb_color At(int32 x, int32 y) { return window_pixel(fWindow, x, y); }

    BWindow* fWindow = nullptr;
};

// Fills a bitmap by asking pixel(x, y) for each packed 32-bit value. It works for 32-bit colour
// spaces only, and the caller owns the result.
BBitmap* make_bitmap(int32 width, int32 height, color_space space,
                     const std::function<uint32(int32, int32)>& pixel)
{
    auto* bitmap = new BBitmap(BRect(0, 0, float(width - 1), float(height - 1)), space);
    auto* bits = static_cast<uint32*>(bitmap->Bits());
    // Rows are stepped by BytesPerRow() / 4 rather than by width, since a row may be longer than
    // its pixels.
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++)
            bits[y * bitmap->BytesPerRow() / 4 + x] = pixel(x, y);
    }
    return bitmap;
}

} // namespace

// B_INFINITE_TIMEOUT waits without end rather than for a deadline that
// overflowed into the past (or undefined behaviour): each wait returns
// B_OK once its work is done. Run on a thread of its own so that a wait
// that never returns fails the test instead of hanging it.
TEST_F(DrawingTest, WaitsWithoutATimeOutEndWhenTheirWorkIsDone)
{
    Show(new PaintView(BRect(0, 0, 99, 79), [](BView* view) { view->FillRect(view->Bounds()); }));
    int32 id = fWindow->DisplayId();
    // Shared pointers copied into the thread keep both values alive if a wait hangs and the
    // detached thread outlives the test body.
    auto results = std::make_shared<std::atomic<int>>(0);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread([id, results, finished] {
        DisplayServer* server = DisplayServer::Get();
        *results += server->Sync(B_INFINITE_TIMEOUT) == B_OK;
        *results += server->WaitForIdle(B_INFINITE_TIMEOUT) == B_OK;
        *results += server->WaitForPresented(id, 1, B_INFINITE_TIMEOUT) == B_OK;
        *finished = true;
    }).detach();
    // The thread sets finished after its third addition, so once it reads true the count is
    // complete. Each wait that returns B_OK adds 1, hence the 3 below.
    ASSERT_TRUE(eventually([&] { return finished->load(); }))
        << "a wait with B_INFINITE_TIMEOUT did not return after its work was done";
    EXPECT_EQ(results->load(), 3) << "a wait with B_INFINITE_TIMEOUT failed";
    // A finite time-out still times out.
    EXPECT_EQ(DisplayServer::Get()->WaitForPresented(id, 1000000, 1000), B_TIMED_OUT);
}

TEST_F(DrawingTest, FillsAndStrokesLandOnExactPixels)
{
    Show(new PaintView(BRect(10, 10, 89, 69), [](BView* v) {
        v->SetHighColor(kRed);
        v->FillRect(BRect(0, 0, 16, 16)); // 17 × 17: window pixels 10 .. 26
        v->SetHighColor(kBlue);
        // With the view's origin of 10 added, the outline runs over window x 30 to 40 and y 10 to
        // 20.
        v->StrokeRect(BRect(20, 0, 30, 10));
        // Both end points are painted: window x 50 to 60 at y 15, which leaves 61 white.
        v->StrokeLine(BPoint(40, 5), BPoint(50, 5));
    }));
    EXPECT_TRUE(same_rgb(At(10, 10), kRed));
    EXPECT_TRUE(same_rgb(At(26, 26), kRed));
    EXPECT_TRUE(same_rgb(At(27, 26), kWhite));
    EXPECT_TRUE(same_rgb(At(26, 27), kWhite));
    EXPECT_TRUE(same_rgb(At(30, 10), kBlue));  // outline corner
    EXPECT_TRUE(same_rgb(At(40, 20), kBlue));  // right edge
    EXPECT_TRUE(same_rgb(At(35, 15), kWhite)); // inside the outline
    EXPECT_TRUE(same_rgb(At(50, 15), kBlue));
    EXPECT_TRUE(same_rgb(At(60, 15), kBlue));
    EXPECT_TRUE(same_rgb(At(61, 15), kWhite));
    // Outside the view: the window's panel colour.
    EXPECT_TRUE(same_rgb(At(5, 5), ui_color(B_PANEL_BACKGROUND_COLOR)));
}

TEST_F(DrawingTest, DrawingIsClippedToTheViewAndItsChildrenStayIntact)
{
    auto* parent = new PaintView(BRect(10, 10, 59, 59), [](BView* v) {
        v->SetHighColor(kRed);
        v->FillRect(BRect(-100, -100, 200, 200)); // far beyond the view
    });
    // The child's frame is relative to its parent, so it covers window pixels 20 to 29, and its
    // single green pixel (5, 5) lands on (25, 25).
    parent->AddChild(new PaintView(BRect(10, 10, 19, 19), [](BView* v) {
        v->SetHighColor(kGreen);
        v->FillRect(BRect(5, 5, 5, 5));
    }));
    Show(parent);
    EXPECT_TRUE(same_rgb(At(10, 10), kRed));
    EXPECT_TRUE(same_rgb(At(59, 59), kRed));
    EXPECT_TRUE(same_rgb(At(60, 59), ui_color(B_PANEL_BACKGROUND_COLOR)));
    EXPECT_TRUE(same_rgb(At(9, 30), ui_color(B_PANEL_BACKGROUND_COLOR)));
    // The parent's red fill spans this area too. White here shows that it did not cover the child.
    EXPECT_TRUE(same_rgb(At(20, 20), kWhite)); // the child's view colour
    EXPECT_TRUE(same_rgb(At(25, 25), kGreen));
}

TEST_F(DrawingTest, ConstrainedClippingLimitsFurther)
{
    Show(new PaintView(BRect(0, 0, 99, 79), [](BView* v) {
        BRegion region(BRect(10, 10, 19, 19));
        // The region is in view coordinates. The fill below asks for the whole view, yet only 10
        // to 19 may change; passing nullptr afterwards lifts the limit.
        v->ConstrainClippingRegion(&region);
        v->SetHighColor(kBlue);
        v->FillRect(v->Bounds());
        v->ConstrainClippingRegion(nullptr);
    }));
    EXPECT_TRUE(same_rgb(At(10, 10), kBlue));
    EXPECT_TRUE(same_rgb(At(19, 19), kBlue));
    EXPECT_TRUE(same_rgb(At(20, 19), kWhite));
}

TEST_F(DrawingTest, OverComposesTransparentAndHalfTransparentPixels)
{
    // Left column opaque blue, then fully transparent, half-transparent
    // blue, and the magic transparent colour; in both 32-bit spaces.
    auto pixel = [](int32 x, int32) {
        // The top byte is alpha: 0xff, 0x00 and 0x80. The last entry is given full alpha, so only
        // its colour value can make it transparent.
        const uint32 row[] = {0xff0000ffu, 0x000000ffu, 0x800000ffu,
                              display::pack_color(B_TRANSPARENT_32_BIT) | 0xff000000u};
        return row[x];
    };
    std::unique_ptr<BBitmap> rgba(make_bitmap(4, 1, B_RGBA32, pixel));
    std::unique_ptr<BBitmap> rgb(make_bitmap(4, 1, B_RGB32, pixel));
    BBitmap* pictures[2] = {rgba.get(), rgb.get()};
    Show(new PaintView(BRect(0, 0, 99, 79), [pictures](BView* v) {
        v->SetHighColor(kRed);
        v->FillRect(v->Bounds());
        // Each picture is drawn twice, ten rows apart: the first at y 10 with B_OP_OVER and y 20
        // with B_OP_COPY, the second at y 30 and y 40.
        for (int32 i = 0; i < 2; i++) {
            v->SetDrawingMode(B_OP_OVER);
            v->DrawBitmap(pictures[i], BPoint(10, 10 + 20 * float(i)));
            v->SetDrawingMode(B_OP_COPY);
            v->DrawBitmap(pictures[i], BPoint(10, 20 + 20 * float(i)));
        }
    }));
    for (int32 i = 0; i < 2; i++) {
        int32 y = 10 + 20 * i;
        EXPECT_TRUE(same_rgb(At(10, y), kBlue)) << i;
        EXPECT_TRUE(same_rgb(At(11, y), kRed)) << i;
        // Alpha 0x80 is 128 of 255: blue gives 128 and the red beneath keeps 255 * 127 / 255 =
        // 127. The tolerance of 1 allows for rounding.
        EXPECT_TRUE(same_rgb(At(12, y), rgb_color{127, 0, 128, 255}, 1)) << i;
        EXPECT_TRUE(same_rgb(At(13, y), kRed)) << i;
        // Copy ignores alpha.
        EXPECT_TRUE(same_rgb(At(11, y + 10), kBlue)) << i;
    }
}

TEST_F(DrawingTest, DrawBitmapTakesASubRectangle)
{
    // A 20 × 20 picture whose pixel tells its own coordinates.
    std::unique_ptr<BBitmap> picture(make_bitmap(20, 20, B_RGB32, [](int32 x, int32 y) {
        return 0xff000000u | uint32(x * 10) << 16 | uint32(y * 10);
    }));
    BBitmap* raw = picture.get();
    Show(new PaintView(BRect(0, 0, 99, 79), [raw](BView* v) {
        // Source and destination are both 5 × 5, so nothing is scaled. Source pixel (5, 6) lands
        // on (30, 40) with red 50 and blue 60, and (9, 10) on (34, 44) with 90 and 100.
        v->DrawBitmap(raw, BRect(5, 6, 9, 10), BRect(30, 40, 34, 44));
    }));
    EXPECT_TRUE(same_rgb(At(30, 40), rgb_color{50, 0, 60, 255}));
    EXPECT_TRUE(same_rgb(At(34, 44), rgb_color{90, 0, 100, 255}));
    EXPECT_TRUE(same_rgb(At(35, 44), kWhite));
    EXPECT_TRUE(same_rgb(At(29, 40), kWhite));
}

TEST_F(DrawingTest, TextBaselineAndWidthMatchTheDrawnPixels)
{
    std::atomic<float> width{0};
    std::atomic<float> penAfter{0};
    Show(new PaintView(BRect(0, 0, 99, 79), [&](BView* v) {
        BFont font(be_plain_font);
        font.SetSize(20);
        // The mask takes only the size from the font; the view's other font settings stay as they
        // are.
        v->SetFont(&font, B_FONT_SIZE);
        v->SetHighColor(kBlack);
        width = v->StringWidth("xx\xc2\xb0");
        v->DrawString("xx\xc2\xb0", BPoint(10, 50));
        penAfter = v->PenLocation().x;
    }));
    // DrawString leaves the pen at the end of the text, so it must have moved from 10 by just what
    // StringWidth reported.
    EXPECT_FLOAT_EQ(penAfter.load(), 10 + width.load());
    // The start values lie outside the window, so the first inked pixel replaces all four. If
    // nothing is drawn, bottom stays -1 and the baseline check fails.
    int32 left = 1000, right = -1, bottom = -1, top = 1000;
    for (int32 y = 0; y < 80; y++) {
        for (int32 x = 0; x < 100; x++) {
            // The tolerance of 40 skips the faintest antialiased edge pixels, which would
            // otherwise widen the measured box.
            if (!same_rgb(At(x, y), kWhite, 40)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_EQ(bottom, 50) << "the x's sit on the baseline row";
    EXPECT_NEAR(left, 10, 1);
    EXPECT_LE(right, 10 + int32(width.load()));
    EXPECT_GE(right, 10 + int32(width.load()) - 4); // the degree sign ends near the advance
    EXPECT_LT(top, 50 - 10);                        // the degree sign stands higher than x
}

TEST_F(DrawingTest, OffscreenBitmapDrawingCopiesToAView)
{
    // The last argument lets the bitmap take child views, which then draw into its pixels instead
    // of a window.
    auto picture = std::make_unique<BBitmap>(BRect(0, 0, 29, 19), B_RGB32, true);
    auto* drawer = new BView(picture->Bounds(), "drawer", B_FOLLOW_ALL, 0);
    picture->AddChild(drawer);
    ASSERT_TRUE(picture->Lock());
    EXPECT_EQ(drawer->Window(), nullptr);
    drawer->SetHighColor(kGreen);
    drawer->FillRect(drawer->Bounds());
    drawer->SetHighColor(kBlue);
    drawer->FillEllipse(BRect(5, 5, 14, 14));
    // Drawing may still be queued; Sync waits for it, so that the bits read below hold the
    // finished picture.
    drawer->Sync();
    picture->Unlock();
    auto* bits = static_cast<const uint32*>(picture->Bits());
    EXPECT_EQ(bits[0] & 0xffffff, 0x00c800u);
    // Pixel (10, 10) lies near the centre of the ellipse, which spans 5 to 14. The mask drops the
    // top byte, so only the colour is compared.
    EXPECT_EQ(bits[10 * picture->BytesPerRow() / 4 + 10] & 0xffffff, 0x0000ffu);

    BBitmap* raw = picture.get();
    Show(new PaintView(BRect(0, 0, 99, 79),
                       [raw](BView* v) { v->DrawBitmap(raw, BPoint(40, 30)); }));
    for (int32 y = 0; y < 20; y++) {
        for (int32 x = 0; x < 30; x++) {
            rgb_color expected = display::unpack_color(bits[y * raw->BytesPerRow() / 4 + x]);
            ASSERT_TRUE(same_rgb(At(40 + x, 30 + y), expected)) << x << "," << y;
        }
    }
}

TEST_F(DrawingTest, InvalidateRedrawsAndFollowsResizingModes)
{
    std::atomic<int32> colour{0};
    auto* view = new PaintView(BRect(0, 0, 99, 79), [&](BView* v) {
        v->SetHighColor(colour == 0 ? kRed : kBlue);
        v->FillRect(BRect(0, 0, 9, 9));
    });
    auto* corner = new PaintView(
        BRect(80, 60, 89, 69),
        [](BView* v) {
            v->SetHighColor(kGreen);
            v->FillRect(v->Bounds());
        },
        B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    // PaintView defaults to B_FOLLOW_NONE. The view must grow with the window here, or its corner
    // child would have no moving edges to follow.
    view->SetResizingMode(B_FOLLOW_ALL);
    view->AddChild(corner);
    Show(view);
    EXPECT_TRUE(same_rgb(At(5, 5), kRed));
    EXPECT_TRUE(same_rgb(At(85, 65), kGreen));

    // The colour change, the invalidation and the resize happen under one lock, so the window's
    // thread cannot handle one of them before the others are made.
    ASSERT_TRUE(fWindow->Lock());
    colour = 1;
    view->Invalidate(BRect(0, 0, 9, 9));
    fWindow->ResizeBy(20, 10);
    fWindow->Unlock();
    wait_idle();
    EXPECT_TRUE(same_rgb(At(5, 5), kBlue));
    EXPECT_TRUE(same_rgb(At(105, 75), kGreen)); // moved with the right and bottom edges
    EXPECT_TRUE(same_rgb(At(85, 65), kWhite));
    // The window grew by 20 and 10, and the corner keeps its distance from the right and bottom
    // edges: left 80 becomes 100, top 60 becomes 70, and the size stays.
    EXPECT_EQ(corner->Frame(), BRect(100, 70, 109, 79));
    EXPECT_EQ(fWindow->Frame(), BRect(100, 100, 219, 189));
}

TEST_F(DrawingTest, ConversionsToTheScreen)
{
    auto* parent = new PaintView(BRect(10, 20, 59, 69), [](BView*) {});
    auto* child = new PaintView(BRect(5, 5, 24, 24), [](BView*) {});
    parent->AddChild(child);
    Show(parent);
    ASSERT_TRUE(fWindow->Lock());
    // The origins add up: x is 100 for the window, 10 for the parent, 5 for the child and 1 for
    // the point, 116 in all; y is 100 + 20 + 5 + 2 = 127.
    EXPECT_EQ(child->ConvertToScreen(BPoint(1, 2)), BPoint(116, 127));
    EXPECT_EQ(child->ConvertFromScreen(BPoint(116, 127)), BPoint(1, 2));
    EXPECT_EQ(child->Parent(), parent);
    EXPECT_EQ(parent->Parent(), nullptr); // the window's own root is not shown
    EXPECT_EQ(child->Window(), fWindow);
    // Scrolling the parent right by 5 shifts its children left on the screen, so the same child
    // point goes from x 116 to 111.
    parent->ScrollTo(BPoint(5, 0));
    EXPECT_EQ(child->ConvertToScreen(BPoint(1, 2)), BPoint(111, 127));
    fWindow->Unlock();
}

TEST_F(DrawingTest, TheScreenShowsWindowsAtTheirFramesAndSavesAsPng)
{
    Show(new PaintView(BRect(0, 0, 99, 79), [](BView* v) {
        v->SetHighColor(kRed);
        v->FillRect(BRect(0, 0, 0, 0));
    }));
    // Overlaps the first window, which covers (100, 100) to (199, 179), so the check at (160, 160)
    // depends on the stacking order.
    auto* front = new BWindow(BRect(150, 150, 199, 199), "front", B_TITLED_WINDOW, 0);
    front->AddChild(new PaintView(BRect(0, 0, 49, 49), [](BView* v) {
        v->SetHighColor(kBlue);
        v->FillRect(v->Bounds());
    }));
    front->Show();
    wait_idle();
    display::OwnedPixels screen;
    ASSERT_TRUE(DisplayServer::Get()->CopyScreen(&screen));
    auto at = [&](int32 x, int32 y) { return display::unpack_color(screen.Buffer().Pixel(x, y)); };
    EXPECT_TRUE(same_rgb(at(100, 100), kRed));                    // the first window's (0, 0)
    EXPECT_TRUE(same_rgb(at(160, 160), kBlue));                   // the newer one in front
    EXPECT_TRUE(same_rgb(at(99, 99), ui_color(B_DESKTOP_COLOR))); // the desktop around

    // mkstemp replaces the X's in place, so the path must be a writable array. Its descriptor is
    // closed at once because the PNG functions work by path.
    char path[] = "/tmp/nimbolo-screen-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(DisplayServer::Get()->SaveScreenPng(path), B_OK);
    display::OwnedPixels read;
    ASSERT_EQ(display::read_png(path, &read), B_OK);
    EXPECT_EQ(read.Buffer().width, screen.Buffer().width);
    // The expected value is forced to full alpha, as the pixel read back from the file is opaque
    // whatever the screen buffer holds in that byte.
    EXPECT_EQ(read.Buffer().Pixel(160, 160), screen.Buffer().Pixel(160, 160) | 0xff000000);
    ASSERT_EQ(DisplayServer::Get()->SaveWindowPng(front->DisplayId(), path), B_OK);
    ASSERT_EQ(display::read_png(path, &read), B_OK);
    EXPECT_EQ(read.Buffer().width, 50);
    EXPECT_EQ(DisplayServer::Get()->SaveWindowPng(-5, path), B_BAD_VALUE);
    EXPECT_NE(DisplayServer::Get()->SaveScreenPng("/nonexistent-dir/x.png"), B_OK);
    unlink(path);
    // The fixture closes only fWindow, so this second window has to be closed here.
    quit(front);
}
