// SPDX-License-Identifier: GPL-3.0-or-later
// Windows on a headless display of a larger scale: frames, views and input
// stay in units; the pixels, the drawing and the text are the scale's.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

#include "interface/Bitmap.h"
#include "interface/Screen.h"
#include "interface/tests/HeadlessTestSupport.h"

using namespace test;

namespace
{

constexpr rgb_color kRed = {255, 0, 0, 255};
constexpr rgb_color kBlue = {0, 0, 255, 255};
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr BRect kFrame(100, 100, 199, 179); // 100 x 80 units

class PaintView : public RecordingView
{
public:
    PaintView(BRect frame, std::function<void(BView*)> paint)
        : RecordingView(frame)
        , fPaint(std::move(paint))
    {
        SetViewColor(kWhite);
    }
    void Draw(BRect updateRect) override
    {
        {
            std::lock_guard<std::mutex> lock(fUpdateLock);
            fUpdates = fUpdates | updateRect;
        }
        fPaint(this);
    }
    BRect Updates()
    {
        std::lock_guard<std::mutex> lock(fUpdateLock);
        return fUpdates;
    }

private:
    std::function<void(BView*)> fPaint;
    std::mutex fUpdateLock;
    BRect fUpdates;
};

class ScaledWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { use_headless_display(); }
    void TearDown() override
    {
        if (fWindow != nullptr)
            quit(fWindow);
        wait_idle();
        DisplayServer::Get()->SetDisplayScale(display::Scale());
    }
    // A window of kFrame at the scale holding the view.
    void Show(float factor, BView* view)
    {
        fScale = display::Scale::FromFactor(factor);
        DisplayServer::Get()->SetDisplayScale(fScale);
        fWindow = new BWindow(kFrame, "scaled", B_TITLED_WINDOW, B_NOT_RESIZABLE);
        fWindow->AddChild(view);
        fWindow->Show();
        wait_idle();
    }
    // The window's pixel at the first pixel of unit (x, y).
    rgb_color AtUnit(int32 x, int32 y)
    {
        return window_pixel(fWindow, fScale.Edge(x), fScale.Edge(y));
    }
    display::WindowInfo Info()
    {
        for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
            if (info.id == fWindow->DisplayId())
                return info;
        }
        return {};
    }

    display::Scale fScale;
    BWindow* fWindow = nullptr;
};

// The ink of a window's rectangle of pixels: its bounds.
display::IntRect dark_bounds(int32 id, display::IntRect area)
{
    display::OwnedPixels pixels;
    display::IntRect box;
    if (!DisplayServer::Get()->CopyWindow(id, &pixels))
        return box;
    area = area & pixels.Buffer().Bounds();
    for (int32 y = area.top; y <= area.bottom; y++) {
        for (int32 x = area.left; x <= area.right; x++) {
            if ((pixels.Buffer().Pixel(x, y) & 0xff) < 128)
                box = box | display::IntRect{x, y, x, y};
        }
    }
    return box;
}

} // namespace

TEST_F(ScaledWindowTest, FrameStaysInUnitsWhileThePixelsFollowTheScale)
{
    for (float factor : {2.0f, 1.5f}) {
        SCOPED_TRACE(factor);
        auto* view = new PaintView(BRect(0, 0, 99, 79), [](BView*) {});
        Show(factor, view);
        EXPECT_EQ(fWindow->Frame(), kFrame);
        EXPECT_EQ(view->Updates(), view->Bounds()) << "Draw is told its area in units";
        display::IntRect frame = Info().frame;
        EXPECT_EQ(frame.left, fScale.Edge(100));
        EXPECT_EQ(frame.top, fScale.Edge(100));
        EXPECT_EQ(frame.Width(), fScale.Edge(100));
        EXPECT_EQ(frame.Height(), fScale.Edge(80));
        display::OwnedPixels pixels;
        ASSERT_TRUE(DisplayServer::Get()->CopyWindow(fWindow->DisplayId(), &pixels));
        EXPECT_EQ(pixels.Buffer().width, frame.Width());
        EXPECT_EQ(pixels.Buffer().height, frame.Height());
        // The screen (1024 x 768 pixels) in units.
        BRect screen = BScreen().Frame();
        EXPECT_EQ(screen.right, float(fScale.UnitAt(1023)));
        EXPECT_EQ(screen.bottom, float(fScale.UnitAt(767)));
        // Moved and resized in units.
        ASSERT_TRUE(fWindow->Lock());
        fWindow->MoveTo(50, 60);
        fWindow->ResizeTo(49, 29);
        fWindow->Unlock();
        wait_idle();
        frame = Info().frame;
        EXPECT_EQ(frame.left, fScale.Edge(50));
        EXPECT_EQ(frame.top, fScale.Edge(60));
        EXPECT_EQ(frame.Width(), fScale.Edge(50));
        EXPECT_EQ(frame.Height(), fScale.Edge(30));
        EXPECT_EQ(fWindow->Frame(), BRect(50, 60, 99, 89));
        quit(fWindow);
        fWindow = nullptr;
        wait_idle();
    }
}

TEST_F(ScaledWindowTest, ShapesAndTextLandOnTheirUnitsPixels)
{
    Show(2, new PaintView(BRect(10, 10, 89, 69), [](BView* v) {
             v->SetHighColor(kRed);
             v->FillRect(BRect(0, 0, 16, 16)); // units 10 .. 26 of the window
             v->SetHighColor(kBlue);
             v->StrokeLine(BPoint(40, 5), BPoint(50, 5));
             v->SetHighColor(kBlack);
             v->DrawString("Hx", BPoint(20, 50));
         }));
    struct Case {
        int32 x, y; // window pixels
        rgb_color colour;
    };
    const Case cases[] = {
        {20, 20, kRed},
        {53, 53, kRed},
        {54, 53, kWhite},
        {53, 54, kWhite},
        {19, 20, ui_color(B_PANEL_BACKGROUND_COLOR)},
        {100, 30, kBlue},
        {121, 31, kBlue},
        {122, 30, kWhite},
        {100, 29, kWhite},
        {100, 32, kWhite},
        {10, 10, ui_color(B_PANEL_BACKGROUND_COLOR)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_rgb(window_pixel(fWindow, c.x, c.y), c.colour)) << c.x << "," << c.y;
    // The text's baseline is the lower edge of window unit 60: pixel row
    // 121 holds the bottom of the letters; they start at unit 30.
    display::IntRect ink = dark_bounds(fWindow->DisplayId(), display::IntRect{40, 80, 159, 139});
    ASSERT_TRUE(ink.IsValid());
    EXPECT_EQ(ink.bottom, 121);
    EXPECT_NEAR(ink.left, 60, 2);
    // 12-point capitals are about 9 units high: 18 pixels.
    EXPECT_NEAR(ink.Height(), 18, 2);
}

TEST_F(ScaledWindowTest, InputArrivesInTheUnitsThatHoldThePixels)
{
    auto* view = new RecordingView(BRect(10, 10, 59, 39));
    Show(2, view);
    struct Case {
        int32 x, y;  // screen pixels
        bool inView; // which unit holds them
        BPoint where;
        BPoint screenWhere;
    };
    const Case cases[] = {
        // The window's corner is at pixel (200, 200); the view's at unit
        // (10, 10) of the window.
        {261, 240, true, BPoint(20, 10), BPoint(130, 120)},
        {260, 241, true, BPoint(20, 10), BPoint(130, 120)},
        {220, 220, true, BPoint(0, 0), BPoint(110, 110)},
        {319, 279, true, BPoint(49, 29), BPoint(159, 139)},
        {219, 230, false, BPoint(), BPoint()},
        {320, 230, false, BPoint(), BPoint()},
    };
    for (const Case& c : cases) {
        view->Clear();
        click(c.x, c.y);
        wait_idle();
        std::vector<Event> downs = view->Events(B_MOUSE_DOWN);
        if (!c.inView) {
            EXPECT_TRUE(downs.empty()) << c.x << "," << c.y << " is outside the view";
            continue;
        }
        ASSERT_EQ(downs.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(downs[0].where, c.where) << c.x << "," << c.y;
        BPoint screen = view->ConvertToScreen(downs[0].where);
        EXPECT_EQ(screen, c.screenWhere) << c.x << "," << c.y;
    }
    // GetMouse reports the last place (screen pixel 320, 230: unit 160,
    // 115) in the view's units too.
    ASSERT_TRUE(fWindow->Lock());
    BPoint location;
    uint32 buttons = 1;
    view->GetMouse(&location, &buttons);
    fWindow->Unlock();
    EXPECT_EQ(location, BPoint(50, 5));
    EXPECT_EQ(buttons, 0u);
}

TEST_F(ScaledWindowTest, ABitmapAtTheScreensScaleDrawsOnePixelForOne)
{
    DisplayServer::Get()->SetDisplayScale(display::Scale::FromFactor(2));
    auto paint = [](BView* v) {
        v->SetHighColor(kBlue);
        v->StrokeEllipse(BRect(2, 2, 30, 20));
        v->SetHighColor(kBlack);
        v->DrawString("9\xc2\xb0", BPoint(6, 16));
    };
    // The bitmap: units as its bounds, twice the pixels.
    auto image = std::make_shared<BBitmap>(BRect(0, 0, 39, 29),
                                           B_BITMAP_ACCEPTS_VIEWS | B_BITMAP_SCREEN_SCALE, B_RGB32);
    ASSERT_TRUE(image->IsValid());
    EXPECT_EQ(image->Bounds(), BRect(0, 0, 39, 29));
    EXPECT_EQ(image->BytesPerRow(), 80 * 4);
    EXPECT_EQ(image->PixelsPerUnit(), 2);
    auto* drawer = new BView(image->Bounds(), "drawer", B_FOLLOW_NONE, 0);
    image->AddChild(drawer);
    ASSERT_TRUE(image->Lock());
    drawer->SetHighColor(kWhite);
    drawer->FillRect(drawer->Bounds());
    paint(drawer);
    drawer->Sync();
    image->Unlock();
    // Its archive is the plain picture of its pixels.
    BMessage archive;
    ASSERT_EQ(image->Archive(&archive), B_OK);
    BBitmap copy(&archive);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(copy.Bounds(), BRect(0, 0, 79, 59));
    EXPECT_EQ(memcmp(copy.Bits(), image->Bits(), size_t(copy.BitsLength())), 0);

    // One view draws the scene itself, the other the bitmap of it.
    auto* both = new PaintView(BRect(0, 0, 99, 79), [image, paint](BView* v) {
        v->PushState();
        paint(v);
        v->PopState();
        v->DrawBitmap(image.get(), BPoint(50, 0));
    });
    Show(2, both);
    display::OwnedPixels pixels;
    ASSERT_TRUE(DisplayServer::Get()->CopyWindow(fWindow->DisplayId(), &pixels));
    int32 differ = 0;
    for (int32 y = 0; y < 60; y++) {
        for (int32 x = 0; x < 80; x++)
            differ += pixels.Buffer().Pixel(x, y) != pixels.Buffer().Pixel(100 + x, y);
    }
    EXPECT_EQ(differ, 0) << "the bitmap shows the scene as drawn in the window";
}

TEST_F(ScaledWindowTest, PicturesOfOnePixelPerUnitAreShownSmoothAtALargerScale)
{
    // Two columns, red then blue.
    auto picture = std::make_shared<BBitmap>(BRect(0, 0, 1, 0), B_RGB32);
    auto* bits = static_cast<uint32*>(picture->Bits());
    bits[0] = 0xffff0000;
    bits[1] = 0xff0000ff;
    auto draw = [picture](BView* v) {
        v->DrawBitmap(picture.get(), BPoint(0, 0));
        // Enlarged by the caller as well: the same picture four units wide.
        v->DrawBitmap(picture.get(), picture->Bounds(), BRect(0, 10, 3, 10));
    };
    // At 1x the enlarged picture shows its pixels as blocks.
    Show(1, new PaintView(BRect(0, 0, 99, 79), draw));
    EXPECT_TRUE(same_rgb(AtUnit(0, 0), kRed));
    EXPECT_TRUE(same_rgb(AtUnit(1, 0), kBlue));
    EXPECT_TRUE(same_rgb(AtUnit(1, 10), kRed));
    EXPECT_TRUE(same_rgb(AtUnit(2, 10), kBlue));
    quit(fWindow);
    wait_idle();
    // At 2x both are interpolated: red to blue through mixtures.
    Show(2, new PaintView(BRect(0, 0, 99, 79), draw));
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, 0, 0), kRed));
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, 3, 0), kBlue));
    rgb_color middle = window_pixel(fWindow, 1, 0);
    EXPECT_GT(middle.red, 100);
    EXPECT_GT(middle.blue, 40);
    int32 mixed = 0;
    for (int32 x = 0; x < 8; x++) {
        rgb_color c = window_pixel(fWindow, x, 20);
        mixed += c.red > 20 && c.blue > 20;
    }
    EXPECT_GE(mixed, 2);
}
