// SPDX-License-Identifier: GPL-3.0-or-later
// The status icon as the display shows it: the condition picture and the
// temperature at their places in the window and in the tray's 17 x 17 view,
// the update icon without text, a dropped colour.
#include "desktop/tests/AppletTestSupport.h"

#include <algorithm>
#include <cmath>

#include "desktop/WTrayIcon.h"
#include "interface/Font.h"
#include "interface/MenuItem.h"
#include "interface/PopUpMenu.h"
#include "support/TypeConstants.h"

namespace applet
{
namespace
{

constexpr char kDegree[] = "\xC2\xB0";

bool is_ink(rgb_color c)
{
    return c.red + c.green + c.blue < 150;
}

struct Box {
    int32 left = 1 << 20;
    int32 top = 1 << 20;
    int32 right = -1;
    int32 bottom = -1;
    bool IsEmpty() const { return right < 0; }
    void Add(int32 x, int32 y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
};

float text_width(const char* text, float size)
{
    BFont font(be_plain_font);
    font.SetSize(size);
    return font.StringWidth(text);
}

// The condition picture the record shows now (ChooseBitmap takes the
// record's lock itself).
std::unique_ptr<BBitmap> current_icon(WWeather* weather)
{
    return std::unique_ptr<BBitmap>(weather->ChooseBitmap());
}

TEST_F(AppletTest, WindowShowsTheReportsIconAndTemperatureAtTheirPlaces)
{
    OpenApplet(); // the default frame: bounds (0, 0, 100, 80)
    ASSERT_TRUE(WaitForReport(9)) << "no report arrived";
    ASSERT_EQ(fWindow->Bounds(), BRect(0, 0, 100, 80));

    // The picture, unscaled, with its top-left corner at (11.5, 1.5): the
    // pixel (12, 2). Its opaque pixels are copied as they are, its
    // transparent ones show the background.
    std::unique_ptr<BBitmap> icon = current_icon(fView->Weather());
    ASSERT_TRUE(icon->IsValid());
    ASSERT_EQ(icon->Bounds(), BRect(0, 0, 47, 47));
    rgb_color background = fView->Prefs()->rgb;
    int opaque = 0;
    for (int32 y = 0; y < 44; y++) { // the text may reach the picture's last rows
        const auto* row = reinterpret_cast<const uint8*>(icon->Bits()) + y * icon->BytesPerRow();
        for (int32 x = 0; x < 48; x++) {
            const uint8* p = row + x * 4;
            rgb_color shown = Pixel(12 + x, 2 + y);
            if (p[3] == 255) {
                opaque++;
                ASSERT_TRUE(test::same_rgb(shown, make_color(p[2], p[1], p[0]), 1))
                    << "picture pixel " << x << ", " << y;
            } else if (p[3] == 0) {
                ASSERT_TRUE(test::same_rgb(shown, background, 1)) << "around " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(opaque, 100);

    // "9°" in 32 points, its pen at (87.5 - width, 72): the digit sits on
    // row 72 and starts just right of the pen.
    std::string text = std::string("9") + kDegree;
    float penX = 87.5f - text_width(text.c_str(), 32);
    Box ink;
    for (int32 y = 50; y <= 80; y++) {
        for (int32 x = 0; x <= 100; x++) {
            if (is_ink(Pixel(x, y)))
                ink.Add(x, y);
        }
    }
    ASSERT_FALSE(ink.IsEmpty()) << "no temperature drawn";
    EXPECT_EQ(ink.bottom, 72);
    EXPECT_GE(ink.left, int32(std::floor(penX)));
    EXPECT_LE(ink.left, int32(penX) + 5);
    EXPECT_LE(ink.right, 88);
}

TEST_F(AppletTest, AnUpdateUnderWayShowsTheUpdateIconWithoutText)
{
    OpenApplet();
    ASSERT_TRUE(WaitForReport(9));
    fService.Hold(true);
    BMessage update(kMsgUpdate);
    post_and_wait_for_frame(fWindow, &update, fView);

    WWeather* weather = fView->Weather();
    weather->sem.get();
    EXPECT_TRUE(weather->updating);
    EXPECT_EQ(weather->temp, kBlankValue);
    EXPECT_EQ(weather->ChooseBitmapId(), 2) << "the large update picture";
    weather->sem.rel();
    for (int32 y = 50; y <= 80; y++) {
        for (int32 x = 0; x <= 100; x++)
            ASSERT_FALSE(is_ink(Pixel(x, y))) << "text at " << x << ", " << y;
    }
}

TEST_F(AppletTest, ADroppedColourBecomesTheBackgroundAndIsSaved)
{
    OpenApplet();
    ASSERT_TRUE(WaitForReport(9));
    const rgb_color dropped = make_color(10, 120, 200, 255);
    BMessage paste(kMsgPaste);
    paste.AddData("RGBColor", B_RGB_COLOR_TYPE, &dropped, sizeof(dropped));
    post_and_wait_for_frame(fWindow, &paste, fView);
    EXPECT_TRUE(test::same_rgb(Pixel(1, 1), dropped));
    EXPECT_TRUE(test::same_rgb(Pixel(99, 40), dropped));

    // A drop without a colour changes nothing.
    BMessage empty(kMsgPaste);
    Send(&empty);
    EXPECT_TRUE(test::same_rgb(Pixel(1, 1), dropped));

    CloseApplet();
    WPrefs reloaded;
    EXPECT_TRUE(test::same_rgb(reloaded.rgb, dropped));
}

// The tray's layout, in a 17 x 17 view of a plain window.
class TrayIconTest : public AppletTest
{
protected:
    static constexpr rgb_color kHostColor{40, 60, 80, 255};

    void OpenTray(rgb_color hostColor = kHostColor)
    {
        WPrefs* prefs = MakePrefs();
        prefs->opInDeskbar = true;
        copy_setting(prefs->opLocCode, kNoLocationCode); // no update: the test sets the values
        fTray = new BWindow(BRect(300, 300, 316, 316), "tray", B_NO_BORDER_WINDOW_LOOK,
                            B_NORMAL_WINDOW_FEEL, 0);
        // The tray's host puts the view into a view of its own colour.
        auto* host = new BView(BRect(0, 0, 16, 16), "host", B_FOLLOW_ALL, B_WILL_DRAW);
        host->SetViewColor(hostColor);
        fTrayView = new WView(BRect(0, 0, 16, 16), prefs);
        host->AddChild(fTrayView);
        fTray->AddChild(host);
        fTray->Show();
        test::wait_idle();
    }
    void TearDown() override
    {
        if (fTray != nullptr)
            test::quit(fTray);
        AppletTest::TearDown();
    }

    // The text pixels for a temperature: what differs from the icon alone.
    std::vector<std::vector<bool>> TextInk(int32 temp)
    {
        std::vector<std::vector<rgb_color>> plain = Shown(kBlankValue);
        std::vector<std::vector<rgb_color>> with = Shown(temp);
        std::vector<std::vector<bool>> ink(17, std::vector<bool>(17));
        for (int32 y = 0; y < 17; y++) {
            for (int32 x = 0; x < 17; x++)
                ink[y][x] = !test::same_rgb(plain[y][x], with[y][x], 8);
        }
        return ink;
    }

    // The view's image for a temperature, composed on the window's thread
    // as a 'wvhd' would, and read there.
    std::vector<std::vector<rgb_color>> Shown(int32 temp)
    {
        WWeather* weather = fTrayView->Weather();
        weather->sem.get();
        weather->temp = temp;
        // A report without the temperature for the blank value, so that
        // the icon has values and shows no "?".
        weather->hum = 50;
        weather->updating = false;
        weather->sem.rel();
        return Image(true);
    }

    // The view's image as it stands, composed anew first when `compose`.
    std::vector<std::vector<rgb_color>> Image(bool compose)
    {
        std::vector<std::vector<rgb_color>> pixels(17, std::vector<rgb_color>(17));
        EXPECT_TRUE(with_locked(fTray, [&] {
            if (compose)
                fTrayView->UpdateImage();
            const BBitmap* image = fTrayView->Image();
            for (int32 y = 0; y < 17; y++) {
                const auto* row =
                    reinterpret_cast<const uint8*>(image->Bits()) + y * image->BytesPerRow();
                for (int32 x = 0; x < 17; x++)
                    pixels[y][x] = make_color(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            }
        }));
        return pixels;
    }

    BWindow* fTray = nullptr;
    WView* fTrayView = nullptr;
};

TEST_F(TrayIconTest, SmallPictureAtTheLeftAndTextOnRowEleven)
{
    OpenTray();
    // The tray's background is its host's colour, not the stored one.
    EXPECT_TRUE(test::same_rgb(test::window_pixel(fTray, 16, 0), kHostColor));
    std::vector<std::vector<bool>> ink = TextInk(5);
    Box box;
    for (int32 y = 0; y < 17; y++) {
        for (int32 x = 0; x < 17; x++) {
            if (ink[y][x])
                box.Add(x, y);
        }
    }
    ASSERT_FALSE(box.IsEmpty());
    // The glyphs and their halo, one pixel wider on every side.
    float penX = 16 - text_width((std::string("5") + kDegree).c_str(), 10);
    EXPECT_EQ(box.bottom, 12) << "the baseline is 5 units above the bottom, the halo below it";
    EXPECT_GE(box.left, int32(std::floor(penX)) - 1);
    EXPECT_LE(box.left, int32(penX) + 1);
    EXPECT_LE(box.right, 16);

    std::unique_ptr<BBitmap> icon = current_icon(fTrayView->Weather());
    EXPECT_EQ(icon->Bounds(), BRect(0, 0, 15, 15)) << "the small picture";
    bool marked = false;
    with_locked(fTray, [&] { marked = fTrayView->ContextMenu()->ItemAt(0)->IsMarked(); });
    EXPECT_TRUE(marked) << "\"Deskbar Mode\" is checked in the tray";
}

TEST_F(TrayIconTest, NumbersOfThreeCharactersHaveNoDegreeSign)
{
    OpenTray();
    // With the degree sign the text ends in a small ring at the top right;
    // without it, in a digit that reaches down to the baseline.
    struct Case {
        int32 temp;
        bool degree;
    };
    for (Case c : {Case{99, true}, Case{100, false}, Case{-9, true}, Case{-10, false}}) {
        std::vector<std::vector<bool>> ink = TextInk(c.temp);
        int lowRight = 0;
        int highRight = 0;
        for (int32 x = 13; x <= 15; x++) {
            for (int32 y = 9; y <= 11; y++)
                lowRight += ink[y][x];
            for (int32 y = 2; y <= 5; y++)
                highRight += ink[y][x];
        }
        EXPECT_GT(highRight, 0) << c.temp;
        if (c.degree)
            EXPECT_EQ(lowRight, 0) << c.temp << " should end in the degree sign";
        else
            EXPECT_GT(lowRight, 0) << c.temp << " should end in a digit";
    }
}

TEST_F(TrayIconTest, BadgeOfTheMostSevereAlertWhileOneIsShown)
{
    WAlert storm;
    storm.event = "Winter Storm Warning";
    storm.severity = WAlertSeverity::Severe;
    WAlert advisory;
    advisory.event = "Wind Advisory";
    advisory.severity = WAlertSeverity::Minor;
    BRect frame = alert_badge_frame(17);
    int32 middle = int32(frame.Width() + 1) / 2;
    for (rgb_color panel : {rgb_color{0x20, 0x20, 0x20, 255}, rgb_color{0xee, 0xee, 0xee, 255}}) {
        OpenTray(panel);
        struct Case {
            std::vector<WAlert> alerts;
            bool badge;
            WAlertSeverity severity;
            bool attention;
            const char* firstLine;
        };
        const Case cases[] = {
            {{storm, advisory}, true, WAlertSeverity::Severe, true, "Winter Storm Warning"},
            {{advisory}, true, WAlertSeverity::Minor, false, "Wind Advisory"},
            {{}, false, WAlertSeverity::Unknown, false, nullptr},
        };
        for (const Case& c : cases) {
            std::string where =
                std::to_string(panel.red) + " with " + std::to_string(c.alerts.size());
            WWeather* weather = fTrayView->Weather();
            weather->sem.get();
            weather->alerts = c.alerts;
            weather->sem.rel();
            std::vector<std::vector<rgb_color>> shown = Shown(5);
            rgb_color colour = alert_badge_color(c.severity);
            rgb_color disc = shown[middle][middle];
            EXPECT_EQ(test::same_rgb(disc, colour, 0), c.badge) << where;
            if (c.badge) {
                EXPECT_TRUE(test::same_rgb(shown[0][middle], kAlertBadgeRing, 0)) << where;
            }

            // The pictures a StatusNotifierItem publishes, their status and
            // the tooltip.
            bool attention = false;
            std::string title, text;
            std::unique_ptr<BBitmap> picture;
            ASSERT_TRUE(with_locked(fTray, [&] {
                picture.reset(fTrayView->TrayPicture(22));
                attention = fTrayView->TrayNeedsAttention();
                fTrayView->GetTrayToolTip(&title, &text);
            }));
            ASSERT_NE(picture, nullptr);
            int32 m22 = int32(alert_badge_frame(22).Width() + 1) / 2;
            const uint8* p =
                static_cast<const uint8*>(picture->Bits()) + m22 * picture->BytesPerRow() + 4 * m22;
            EXPECT_EQ(p[3] == 255 && test::same_rgb(make_color(p[2], p[1], p[0]), colour, 0),
                      c.badge)
                << where;
            EXPECT_EQ(attention, c.attention) << where;
            if (c.firstLine != nullptr) {
                EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine) << where;
            } else {
                EXPECT_EQ(text.find("Warning"), std::string::npos) << where << ": " << text;
            }
        }
        test::quit(fTray);
        fTray = nullptr;
    }
}

TEST_F(TrayIconTest, AnAlertThatEndsBetweenUpdatesTakesItsBadgeWithIt)
{
    OpenTray();
    WAlert storm;
    storm.event = "Winter Storm Warning";
    storm.severity = WAlertSeverity::Severe;
    storm.until = time(nullptr) + 1;
    WWeather* weather = fTrayView->Weather();
    weather->sem.get();
    weather->alerts = {storm};
    weather->sem.rel();
    BRect frame = alert_badge_frame(17);
    int32 middle = int32(frame.Width() + 1) / 2;
    rgb_color red = alert_badge_color(WAlertSeverity::Severe);
    ASSERT_TRUE(test::same_rgb(Shown(5)[middle][middle], red, 0)) << "the badge while in force";

    // No update comes: the view's periodic check sees the alert end.
    ASSERT_TRUE(eventually([&] { return time(nullptr) > storm.until; }));
    fTray->PostMessage(kMsgCheckDue, fTrayView);
    test::wait_idle();
    EXPECT_FALSE(test::same_rgb(Image(false)[middle][middle], red, 0)) << "the badge after its end";
}

} // namespace
} // namespace applet
