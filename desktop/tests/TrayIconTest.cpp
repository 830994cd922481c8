// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon at any size: digits that stand out from every panel, the
// scaled picture, the geometry scaled from the 17-pixel layout, and the
// tooltip's wording.
//
// The legibility measure: the glyphs' core pixels (those the text alone
// covers to at least 75 %) against the ring of pixels around the glyphs
// (8-neighbours of the core that the text covers to at most 25 %, that is
// the halo and the edge of the anti-aliasing). For each core pixel, the
// WCAG contrast ratio of its luminance against the mean luminance of its
// ring neighbours; the test asks the median to reach 4.5 (the WCAG level
// for body text) and the worst tenth 3 (the level for large text), on each
// panel colour, over a picture with a light and a dark half under the
// digits. Black digits without a halo, as the icon had, fail it on dark
// panels: the measure sees the fault it is for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "deskbar/StatusNotifierItem.h"
#include "desktop/WTrayIcon.h"
#include "desktop/WTrayToolTip.h"
#include "interface/Bitmap.h"
#include "interface/View.h"
#include "settings/WPrefs.h"
#include "weather/UnknownGroup.h"
#include "weather/WWeather.h"

namespace
{

const char kText[] = "-8\xC2\xB0";

double linear(uint8 channel)
{
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(uint32 pixel)
{
    return 0.2126 * linear(uint8(pixel >> 16)) + 0.7152 * linear(uint8(pixel >> 8)) +
           0.0722 * linear(uint8(pixel));
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

uint32 opaque(rgb_color c)
{
    return 0xff000000u | uint32(c.red) << 16 | uint32(c.green) << 8 | c.blue;
}

// A square bitmap with a view to draw with, filled with `background`
// (transparent for alpha 0).
struct Canvas {
    explicit Canvas(int32 size, uint32 background)
        : bitmap(BRect(0, 0, float(size - 1), float(size - 1)), B_RGBA32, true)
        , size(size)
    {
        view = new BView(bitmap.Bounds(), "canvas", B_FOLLOW_ALL, 0);
        bitmap.AddChild(view);
        for (int32 y = 0; y < size; y++)
            for (int32 x = 0; x < size; x++)
                Row(y)[x] = background;
    }
    uint32* Row(int32 y)
    {
        return reinterpret_cast<uint32*>(static_cast<uint8*>(bitmap.Bits()) +
                                         ptrdiff_t(y) * bitmap.BytesPerRow());
    }
    uint32 At(int32 x, int32 y) { return Row(y)[x]; }

    BBitmap bitmap;
    BView* view;
    int32 size;
};

// The test's picture: transparent at the top, then a white half and a dark
// grey half, so that the digits cross both and the panel.
std::unique_ptr<BBitmap> two_tone_picture(int32 size)
{
    auto picture =
        std::make_unique<BBitmap>(BRect(0, 0, float(size - 1), float(size - 1)), B_RGBA32);
    for (int32 y = 0; y < size; y++) {
        auto* row = reinterpret_cast<uint32*>(static_cast<uint8*>(picture->Bits()) +
                                              ptrdiff_t(y) * picture->BytesPerRow());
        for (int32 x = 0; x < size; x++)
            row[x] = y < size / 3 ? 0 : x < size * 2 / 3 ? 0xffffffff : 0xff404040;
    }
    return picture;
}

// How much of each pixel the text alone covers (0 to 255).
std::vector<std::vector<int>> coverage(int32 size)
{
    Canvas mask(size, 0xff000000);
    std::vector<std::vector<int>> cover(size, std::vector<int>(size));
    EXPECT_TRUE(mask.bitmap.Lock());
    mask.view->SetFontSize(tray_font_size(size));
    mask.view->SetHighColor(255, 255, 255, 255);
    mask.view->SetDrawingMode(B_OP_OVER);
    mask.view->DrawString(kText, tray_text_position(size, mask.view->StringWidth(kText)));
    mask.view->Sync();
    mask.bitmap.Unlock();
    for (int32 y = 0; y < size; y++)
        for (int32 x = 0; x < size; x++)
            cover[y][x] = int(mask.At(x, y) & 0xff);
    return cover;
}

struct Legibility {
    double median = 0;
    double tenth = 0; // the worst tenth's bound
};

// The measure of the header over an icon (its pixels opaque).
Legibility legibility(Canvas& icon)
{
    std::vector<std::vector<int>> cover = coverage(icon.size);
    std::vector<double> ratios;
    for (int32 y = 0; y < icon.size; y++) {
        for (int32 x = 0; x < icon.size; x++) {
            if (cover[y][x] < 192)
                continue;
            double ring = 0;
            int count = 0;
            for (int32 dy = -1; dy <= 1; dy++) {
                for (int32 dx = -1; dx <= 1; dx++) {
                    int32 nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= icon.size || ny >= icon.size ||
                        cover[ny][nx] > 64)
                        continue;
                    ring += luminance(icon.At(nx, ny));
                    count++;
                }
            }
            if (count > 0)
                ratios.push_back(contrast(luminance(icon.At(x, y)), ring / count));
        }
    }
    EXPECT_GT(ratios.size(), 5u) << "no glyph core at " << icon.size;
    std::sort(ratios.begin(), ratios.end());
    if (ratios.empty())
        return {};
    return {ratios[ratios.size() / 2], ratios[ratios.size() / 10]};
}

const rgb_color kPanels[] = {{0x00, 0x00, 0x00, 255}, {0x22, 0x22, 0x22, 255},
                             {0x2e, 0x34, 0x40, 255}, {0x80, 0x80, 0x80, 255},
                             {0xee, 0xee, 0xee, 255}, {0xff, 0xff, 0xff, 255}};

std::string name(rgb_color c)
{
    char text[16];
    snprintf(text, sizeof(text), "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

TEST(TrayIconLegibility, XEmbedIconsOnEveryPanelAtEverySize)
{
    for (rgb_color panel : kPanels) {
        for (int32 size : {17, 22, 24, 32, 48}) {
            Canvas icon(size, opaque(panel));
            std::unique_ptr<BBitmap> picture = two_tone_picture(tray_picture_size(size));
            ASSERT_TRUE(icon.bitmap.Lock());
            draw_tray_icon(icon.view, size, picture.get(), kText, digit_tone(panel));
            icon.view->Sync();
            icon.bitmap.Unlock();
            Legibility l = legibility(icon);
            EXPECT_GE(l.median, 4.5) << name(panel) << " at " << size;
            EXPECT_GE(l.tenth, 3.0) << name(panel) << " at " << size;
        }
    }
}

TEST(TrayIconLegibility, StatusPicturesOnEveryPanel)
{
    // Drawn on a transparent background, then laid over the panel as a
    // host does.
    for (int32 size : {16, 22, 24, 32, 48, 64}) {
        Canvas icon(size, 0);
        std::unique_ptr<BBitmap> picture = two_tone_picture(tray_picture_size(size));
        ASSERT_TRUE(icon.bitmap.Lock());
        draw_tray_icon(icon.view, size, picture.get(), kText, DigitTone::Light);
        icon.view->Sync();
        icon.bitmap.Unlock();
        for (rgb_color panel : kPanels) {
            Canvas shown(size, opaque(panel));
            for (int32 y = 0; y < size; y++) {
                for (int32 x = 0; x < size; x++) {
                    uint32 p = icon.At(x, y), a = p >> 24, d = opaque(panel);
                    uint32 out = 0xff000000;
                    for (int shift = 0; shift < 24; shift += 8)
                        out |=
                            ((((p >> shift) & 0xff) * a + ((d >> shift) & 0xff) * (255 - a) + 127) /
                             255)
                            << shift;
                    shown.Row(y)[x] = out;
                }
            }
            Legibility l = legibility(shown);
            EXPECT_GE(l.median, 4.5) << name(panel) << " at " << size;
            EXPECT_GE(l.tenth, 3.0) << name(panel) << " at " << size;
        }
    }
}

TEST(TrayIconLegibility, TheMeasureFailsBlackDigitsWithoutHalo)
{
    // The icon as it was: black digits straight on the panel.
    for (rgb_color panel : {kPanels[0], kPanels[1], kPanels[2]}) {
        Canvas icon(17, opaque(panel));
        ASSERT_TRUE(icon.bitmap.Lock());
        icon.view->SetFontSize(tray_font_size(17));
        icon.view->SetHighColor(0, 0, 0, 255);
        icon.view->SetDrawingMode(B_OP_OVER);
        icon.view->DrawString(kText, tray_text_position(17, icon.view->StringWidth(kText)));
        icon.view->Sync();
        icon.bitmap.Unlock();
        EXPECT_LT(legibility(icon).median, 3.0) << name(panel);
    }
}

TEST(TrayIcon, ToneByThePanelsLuminance)
{
    struct Case {
        rgb_color panel;
        DigitTone tone;
    };
    const Case cases[] = {
        {{0, 0, 0, 255}, DigitTone::Light},          {{0x2e, 0x34, 0x40, 255}, DigitTone::Light},
        {{0x30, 0x70, 0xa0, 255}, DigitTone::Light}, {{0x80, 0x80, 0x80, 255}, DigitTone::Dark},
        {{216, 216, 216, 255}, DigitTone::Dark},     {{0xff, 0xff, 0x00, 255}, DigitTone::Dark},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digit_tone(c.panel), c.tone) << name(c.panel);
}

TEST(TrayIcon, GeometryScalesTheSeventeenPixelLayout)
{
    struct Case {
        int32 size;
        float font;
        BPoint penFor10;
        int32 picture;
    };
    const Case cases[] = {
        {17, 10, BPoint(6, 11), 16},
        {34, 20, BPoint(23, 23), 34},
        {48, 10 * 48 / 17.0f, BPoint(37, 47 - 5 * 48 / 17.0f), 48},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(tray_font_size(c.size), c.font) << c.size;
        BPoint pen = tray_text_position(c.size, 10);
        EXPECT_FLOAT_EQ(pen.x, c.penFor10.x) << c.size;
        EXPECT_FLOAT_EQ(pen.y, c.penFor10.y) << c.size;
        EXPECT_EQ(tray_picture_size(c.size), c.picture) << c.size;
    }
}

TEST(TrayIcon, ASlotThatIsNotSquareSharesItsRestBetweenPictureAndDigits)
{
    struct Case {
        int32 width, height;
        BPoint picture;
        BPoint penFor10;
    };
    const Case cases[] = {
        // Square: the square layout.
        {17, 17, BPoint(0, 0.5), BPoint(6, 11)},
        // Taller (trayer): the picture at the top, the digits' halo on the
        // last row.
        {17, 20, BPoint(0, 0), BPoint(6, 18)},
        {17, 24, BPoint(0, 0), BPoint(6, 22)},
        {24, 40, BPoint(0, 0), BPoint(13, 38)},
        // Wider: the picture at the left, the digits at the right edge.
        {24, 17, BPoint(0, 0.5), BPoint(13, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        BPoint picture = tray_picture_position(c.width, c.height);
        EXPECT_FLOAT_EQ(picture.x, c.picture.x);
        EXPECT_FLOAT_EQ(picture.y, c.picture.y);
        BPoint pen = tray_text_position(c.width, c.height, 10);
        EXPECT_FLOAT_EQ(pen.x, c.penFor10.x);
        EXPECT_FLOAT_EQ(pen.y, c.penFor10.y);
    }
}

TEST(TrayIcon, ScaledPictureAveragesAreasAndKeepsTransparencyClean)
{
    // 4 x 4: the left half opaque red, the right half transparent (with a
    // colour that must not bleed), scaled to 2 x 2 and to 3 x 3.
    BBitmap source(BRect(0, 0, 3, 3), B_RGBA32);
    for (int32 y = 0; y < 4; y++) {
        auto* row = reinterpret_cast<uint32*>(static_cast<uint8*>(source.Bits()) +
                                              ptrdiff_t(y) * source.BytesPerRow());
        for (int32 x = 0; x < 4; x++)
            row[x] = x < 2 ? 0xffff0000 : 0x0000ff00;
    }
    struct Case {
        int32 size;
        std::vector<uint32> row; // every row is the same
    };
    const Case cases[] = {
        {2, {0xffff0000, 0x00000000}},
        // The middle column is half covered: half alpha, still pure red.
        {3, {0xffff0000, 0x80ff0000, 0x00000000}},
        {4, {0xffff0000, 0xffff0000, 0x00000000, 0x00000000}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BBitmap> scaled(scale_picture(source, c.size));
        ASSERT_EQ(scaled->Bounds(), BRect(0, 0, float(c.size - 1), float(c.size - 1)));
        for (int32 y = 0; y < c.size; y++) {
            auto* row = reinterpret_cast<const uint32*>(static_cast<const uint8*>(scaled->Bits()) +
                                                        ptrdiff_t(y) * scaled->BytesPerRow());
            for (int32 x = 0; x < c.size; x++)
                EXPECT_EQ(row[x], c.row[size_t(x)]) << c.size << ": " << x << "," << y;
        }
    }
}

TEST(TrayToolTip, TheTitleSaysThePlaceTheTemperatureAndConditions)
{
    const std::string deg = "\xC2\xB0", dash = " \xE2\x80\x94 ";
    const std::string nine = "9 " + deg + "C", six = "6 " + deg + "C";
    const char* place = "Seattle-Tacoma Intl";
    const struct {
        const char* place;
        const char* temperature;
        const char* feelsLike;
        const char* conditions;
        const char* status;
        const char* alert;
        std::string title;
        std::string text;
    } cases[] = {
        {place, nine.c_str(), nullptr, "Light rain", "Observed 4:53 pm, 20 min ago", nullptr,
         place + dash + nine + ", Light rain", "Observed 4:53 pm, 20 min ago"},
        {place, nine.c_str(), six.c_str(), "Rain", "Observed 4:53 pm, 20 min ago", nullptr,
         place + dash + nine + ", Rain", "Feels like " + six + "\nObserved 4:53 pm, 20 min ago"},
        // No conditions, no feels-like: the temperature alone.
        {place, nine.c_str(), "", "", "Observed 4:53 pm, 2 h 20 min ago (out of date)", "",
         place + dash + nine, "Observed 4:53 pm, 2 h 20 min ago (out of date)"},
        // No values: the place, and the status says why.
        {place, nullptr, "6 C", "Rain",
         "Cannot reach tgftp.nws.noaa.gov (connection refused); trying again in 2 s", nullptr,
         place, "Cannot reach tgftp.nws.noaa.gov (connection refused); trying again in 2 s"},
        {place, "?", nullptr, "", "", nullptr, place + dash + "?", ""},
        // The alert's event leads the text.
        {place, "9 C", nullptr, "Rain", "Observed 4:53 pm", "Winter Storm Warning",
         place + dash + "9 C, Rain", "Winter Storm Warning\nObserved 4:53 pm"},
        {place, nullptr, nullptr, nullptr, "Cannot reach tgftp.nws.noaa.gov", "Flood Advisory",
         place, "Flood Advisory\nCannot reach tgftp.nws.noaa.gov"},
        {place, nullptr, nullptr, nullptr, "", "Flood Advisory", place, "Flood Advisory"},
        // No place (none chosen yet).
        {"", "9 C", nullptr, "Rain", "Observed 4:53 pm", nullptr, "9 C, Rain", "Observed 4:53 pm"},
        {nullptr, nullptr, nullptr, nullptr, "No location chosen", nullptr, "",
         "No location chosen"},
    };
    for (const auto& c : cases) {
        TrayToolTip tip =
            tray_tooltip(c.place, c.temperature, c.feelsLike, c.conditions, c.status, c.alert);
        EXPECT_EQ(tip.title, c.title) << c.status;
        EXPECT_EQ(tip.text, c.text) << c.status;
    }
    // The outlook's next hours follow the feels-like line.
    TrayToolTip next = tray_tooltip("Seattle-Tacoma Intl", "9 C", "6 C", "Rain", "Observed 4:53 pm",
                                    "Flood Advisory", "16 kph South, gusts 35", "Rain from 3 pm, 80 %");
    EXPECT_EQ(next.text, "Flood Advisory\nFeels like 6 C\nWind 16 kph South, gusts 35\n"
                         "Rain from 3 pm, 80 %\nObserved 4:53 pm");
    EXPECT_EQ(tray_tooltip(nullptr, nullptr, nullptr, nullptr, "Updating", nullptr, "", "").text,
              "Updating");
}

// The wind line of real reports: the gusts in the row's unit, and how the
// direction varies, which the information window's row does not say.
TEST(TrayToolTip, TheWindWithItsGustsAndVaryingDirection)
{
    const struct {
        const char* report;
        int32 windUnit;
        const char* line;
    } cases[] = {
        {"KVGC 272215Z AUTO 19009G19KT 160V220 10SM 00/M15 A2956", 0,
         "Wind 16 kph South, gusts 35, from 160\xC2\xB0 to 220\xC2\xB0"},
        {"KVGC 272215Z AUTO 19009G19KT 160V220 10SM 00/M15 A2956", 5,
         "Wind Beaufort 3 South, gusts 5, from 160\xC2\xB0 to 220\xC2\xB0"},
        {"KHLB 272215Z AUTO VRB04G11KT 10SM CLR 00/M11 A2994", 3,
         "Wind 4 knots, variable, gusts 11"},
        {"KHLB 272215Z AUTO VRB04G11KT 10SM CLR 00/M11 A2994", 5,
         "Wind Beaufort 2, variable, gusts 4"},
        {"LSZG 272220Z AUTO 00000KT 9999 -RA BKN022 BKN027 05/05 Q1002", 2, "Wind Calm"},
        {"EGMD 272220Z AUTO 21029G39KT 9999 09/05 Q0985", 4,
         "Wind 33 mph South - Southwest, gusts 45"},
    };
    set_unknown_group_output(UnknownGroupOutput::Quiet);
    for (const auto& c : cases) {
        WPrefs prefs{WPrefsStorage::MemoryOnly};
        prefs.opWindUnit = c.windUnit;
        WWeather w(&prefs, nullptr);
        w.updating = false;
        std::string reply = "\n" + std::string(c.report) + "\n";
        parse_metar(&w, std::string(c.report, 4).c_str(), reply.data());
        std::string wind = w.GetWindLineStr();
        TrayToolTip tip =
            tray_tooltip("Place", "0 C", nullptr, "Clear", "Observed", nullptr, wind.c_str());
        EXPECT_EQ(tip.text, std::string(c.line) + "\nObserved") << c.report;
    }
}

TEST(AlertBadge, ColourBySeverity)
{
    struct Case {
        WAlertSeverity severity;
        rgb_color colour;
    };
    const rgb_color red{0xe0, 0x1b, 0x24, 255}, orange{0xff, 0x78, 0x00, 255},
        yellow{0xff, 0xd8, 0x00, 255};
    const Case cases[] = {
        {WAlertSeverity::Extreme, red},     {WAlertSeverity::Severe, red},
        {WAlertSeverity::Moderate, orange}, {WAlertSeverity::Minor, yellow},
        {WAlertSeverity::Unknown, yellow},
    };
    for (const Case& c : cases) {
        rgb_color got = alert_badge_color(c.severity);
        EXPECT_EQ(name(got), name(c.colour)) << alert_severity_name(c.severity);
    }
}

TEST(AlertBadge, AttentionWhileASevereOrExtremeAlertIsShown)
{
    auto alert = [](WAlertSeverity severity) {
        WAlert a;
        a.severity = severity;
        return a;
    };
    struct Case {
        std::vector<WAlert> alerts;
        bool attention;
        const char* status;
    };
    const Case cases[] = {
        {{}, false, "Active"},
        {{alert(WAlertSeverity::Unknown)}, false, "Active"},
        {{alert(WAlertSeverity::Minor)}, false, "Active"},
        {{alert(WAlertSeverity::Moderate), alert(WAlertSeverity::Minor)}, false, "Active"},
        {{alert(WAlertSeverity::Severe)}, true, "NeedsAttention"},
        {{alert(WAlertSeverity::Minor), alert(WAlertSeverity::Extreme)}, true, "NeedsAttention"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(alerts_need_attention(c.alerts), c.attention) << c.alerts.size();
        deskbar::StatusContent content;
        content.needsAttention = alerts_need_attention(c.alerts);
        EXPECT_STREQ(deskbar::status_notifier_status(&content), c.status) << c.alerts.size();
    }
    EXPECT_STREQ(deskbar::status_notifier_status(nullptr), "Active") << "before any content";
}

// Lays the picture `icon` (straight alpha) over `panel`, as a host does.
void compose_over(Canvas& icon, rgb_color panel, Canvas* shown)
{
    for (int32 y = 0; y < icon.size; y++) {
        for (int32 x = 0; x < icon.size; x++) {
            uint32 p = icon.At(x, y), a = p >> 24, d = opaque(panel);
            uint32 out = 0xff000000;
            for (int shift = 0; shift < 24; shift += 8)
                out |= ((((p >> shift) & 0xff) * a + ((d >> shift) & 0xff) * (255 - a) + 127) / 255)
                       << shift;
            shown->Row(y)[x] = out;
        }
    }
}

// The badge as shown in `icon` (opaque) of the given colour: its disc's
// middle in the colour, its rim dark, pixels beyond its square untouched
// (against `plain`, the icon without the badge), and its edge apart from
// the panel: the disc itself on dark panels, the ring on light ones.
void expect_badge(Canvas& icon, Canvas& plain, rgb_color panel, WAlertSeverity severity)
{
    std::string where = name(panel) + " at " + std::to_string(icon.size);
    BRect frame = alert_badge_frame(icon.size);
    int32 across = int32(frame.Width()) + 1;
    EXPECT_GE(across, 6) << where << ": legible at 16 pixels";
    EXPECT_LE(across, icon.size / 2) << where << ": leaves the picture and digits in sight";
    int32 middle = across / 2;
    uint32 disc = icon.At(middle, middle);
    uint32 rim = icon.At(middle, 0);
    EXPECT_EQ(disc & 0xffffff, opaque(alert_badge_color(severity)) & 0xffffff) << where;
    EXPECT_EQ(rim & 0xffffff, opaque(kAlertBadgeRing) & 0xffffff) << where;
    EXPECT_GE(contrast(luminance(disc), luminance(rim)), 3.0) << where;
    double panelLuminance = luminance(opaque(panel));
    EXPECT_GE(std::max(contrast(luminance(disc), panelLuminance),
                       contrast(luminance(rim), panelLuminance)),
              3.0)
        << where;
    // The corner outside the disc is the icon as it was.
    EXPECT_EQ(icon.At(0, 0), plain.At(0, 0)) << where;
    for (int32 y = 0; y < icon.size; y++) {
        for (int32 x = 0; x < icon.size; x++) {
            if (x >= across || y >= across) {
                ASSERT_EQ(icon.At(x, y), plain.At(x, y)) << where << ": " << x << "," << y;
            }
        }
    }
}

const rgb_color kDarkPanel{0x22, 0x22, 0x22, 255};
const rgb_color kLightPanel{0xee, 0xee, 0xee, 255};

TEST(AlertBadge, XEmbedIconsOverDarkAndLightPanels)
{
    for (rgb_color panel : {kDarkPanel, kLightPanel}) {
        for (int32 size : {16, 17, 22, 24, 32, 48}) {
            for (WAlertSeverity severity :
                 {WAlertSeverity::Severe, WAlertSeverity::Moderate, WAlertSeverity::Minor}) {
                Canvas plain(size, opaque(panel)), icon(size, opaque(panel));
                std::unique_ptr<BBitmap> picture = two_tone_picture(tray_picture_size(size));
                for (Canvas* c : {&plain, &icon}) {
                    ASSERT_TRUE(c->bitmap.Lock());
                    draw_tray_icon(c->view, size, picture.get(), kText, digit_tone(panel));
                    if (c == &icon)
                        draw_alert_badge(c->view, size, BPoint(0, 0), severity);
                    c->view->Sync();
                    c->bitmap.Unlock();
                }
                expect_badge(icon, plain, panel, severity);
            }
        }
    }
}

TEST(AlertBadge, StatusPicturesOverDarkAndLightPanels)
{
    for (int32 size : {16, 22, 24, 32, 48, 64}) {
        Canvas plain(size, 0), icon(size, 0);
        std::unique_ptr<BBitmap> picture = two_tone_picture(tray_picture_size(size));
        for (Canvas* c : {&plain, &icon}) {
            ASSERT_TRUE(c->bitmap.Lock());
            draw_tray_icon(c->view, size, picture.get(), kText, DigitTone::Light);
            if (c == &icon)
                draw_alert_badge(c->view, size, BPoint(0, 0), WAlertSeverity::Minor);
            c->view->Sync();
            c->bitmap.Unlock();
        }
        // The badge is opaque: whatever the panel, it is its own colours.
        EXPECT_EQ(icon.At(alert_badge_ring(size) + 1, size / 6) >> 24, 0xffu) << size;
        for (rgb_color panel : {kDarkPanel, kLightPanel}) {
            Canvas shownPlain(size, 0), shown(size, 0);
            compose_over(plain, panel, &shownPlain);
            compose_over(icon, panel, &shown);
            expect_badge(shown, shownPlain, panel, WAlertSeverity::Minor);
        }
    }
}

TEST(AlertBadge, DrawnAtTheGivenCorner)
{
    // The window's picture is 48 pixels with its corner inside the view.
    Canvas plain(80, 0xff808080), icon(80, 0xff808080);
    ASSERT_TRUE(icon.bitmap.Lock());
    draw_alert_badge(icon.view, 48, BPoint(12, 2), WAlertSeverity::Extreme);
    icon.view->Sync();
    icon.bitmap.Unlock();
    BRect frame = alert_badge_frame(48);
    int32 middle = int32(frame.Width() + 1) / 2;
    EXPECT_EQ(icon.At(12 + middle, 2 + middle) & 0xffffff,
              opaque(alert_badge_color(WAlertSeverity::Extreme)) & 0xffffff);
    EXPECT_EQ(icon.At(12 + middle, 2) & 0xffffff, opaque(kAlertBadgeRing) & 0xffffff);
    EXPECT_EQ(icon.At(12 + middle, 1), plain.At(12 + middle, 1)) << "nothing above the corner";
    EXPECT_EQ(icon.At(11, 2 + middle), plain.At(11, 2 + middle)) << "nothing left of it";
}

} // namespace
