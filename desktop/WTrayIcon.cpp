// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WTrayIcon.h"

#include <algorithm>
#include <cmath>

#include "desktop/WIconLayout.h"
#include "interface/Bitmap.h"
#include "interface/View.h"

namespace
{

// The tray layout these sizes scale: a 17-pixel icon.
constexpr float kTrayLayoutSize = 17;
constexpr float kTrayBaselineLift = 5;
constexpr int32 kSmallPictureSize = 16;

constexpr rgb_color kLight{255, 255, 255, 255};
constexpr rgb_color kDark{0, 0, 0, 255};

// sRGB channel to linear light.
double linear(uint8 channel)
{
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

// The weights make green count most and blue least, so equally strong colours can get different
// digits. Pure blue gives 0.0722, below the threshold, hence light digits; pure green gives
// 0.7152, hence dark ones.
DigitTone digit_tone(rgb_color panel)
{
    double luminance =
        0.2126 * linear(panel.red) + 0.7152 * linear(panel.green) + 0.0722 * linear(panel.blue);
    // The luminance at which black and white text have the same contrast.
    return luminance < 0.179 ? DigitTone::Light : DigitTone::Dark;
}

float tray_font_size(int32 size)
{
    return kDeskbarFontSize * float(size) / kTrayLayoutSize;
}

// Pixels run from 0 to size - 1, so the edge is the last pixel. For size 17 and a text 10 wide the
// edge is 16, the pen starts at x = 6 and the baseline is at y = 16 - 5 = 11.
BPoint tray_text_position(int32 size, float width)
{
    float edge = float(size - 1);
    return BPoint(edge - width, edge - kTrayBaselineLift * float(size) / kTrayLayoutSize);
}

int32 tray_picture_size(int32 size)
{
    // Only a size of exactly 17 gets the smaller picture; 16 and 18 come back unchanged.
    return size == int32(kTrayLayoutSize) ? kSmallPictureSize : size;
}

BPoint tray_picture_position(int32 width, int32 height)
{
    int32 size = std::min(width, height);
    // A square slot is not caught here: it goes on to icon_position, as a wide one does.
    if (height > width)
        return BPoint(0, 0);
    int32 edge = tray_picture_size(size);
    BRect area(0, 0, float(width - 1), float(height - 1));
    return icon_position(IconLayout::Deskbar, area, BRect(0, 0, float(edge - 1), float(edge - 1)));
}

BPoint tray_text_position(int32 width, int32 height, float textWidth)
{
    int32 size = std::min(width, height);
    BPoint pen = tray_text_position(size, textWidth);
    // The slot's spare width moves the pen right: 24 x 17 adds 7, a square or tall slot adds 0. In
    // a 17 x 20 slot the baseline then becomes y = 18, and the halo's lowest copy is drawn at 19.
    pen.x += float(width - size);
    // The digits' lowest row just above the halo's, the slot's last.
    if (height > width)
        pen.y = float(height - 2);
    return pen;
}

// The caller owns the returned bitmap. On failure it comes back without the picture drawn in it,
// not as null.
BBitmap* scale_picture(const BBitmap& picture, int32 size)
{
    BRect bounds(0, 0, float(size - 1), float(size - 1));
    auto* scaled = new BBitmap(bounds, B_RGBA32, true);
    // Lock() stands last so that no early return leaves the bitmap locked.
    if (!scaled->IsValid() || !picture.IsValid() || size <= 0 || !scaled->Lock())
        return scaled;
    auto* view = new BView(bounds, "scaled", B_FOLLOW_NONE, 0);
    scaled->AddChild(view);
    view->DrawBitmap(&picture, picture.Bounds(), bounds, B_FILTER_BITMAP_BILINEAR);
    view->Sync();
    scaled->Unlock();
    return scaled;
}

void draw_tray_icon(BView* view, int32 size, const BBitmap* picture, const char* text,
                    DigitTone tone, bool dimmed)
{
    draw_tray_icon(view, size, size, picture, text, tone, dimmed);
}

void draw_tray_icon(BView* view, int32 width, int32 height, const BBitmap* picture,
                    const char* text, DigitTone tone, bool dimmed)
{
    int32 size = std::min(width, height);
    view->SetDrawingMode(B_OP_OVER);
    if (picture != nullptr && picture->IsValid()) {
        // Width() is right minus left, so a 16-pixel picture reports 15; hence the + 1 where it is
        // compared with the edge below.
        BRect source = picture->Bounds();
        int32 edge = tray_picture_size(size);
        BRect bounds(0, 0, float(edge - 1), float(edge - 1));
        bounds.OffsetTo(tray_picture_position(width, height));
        // A picture of another size than the icon's pixels is averaged
        // down to them (in a view of a larger scale, to its pixels).
        view->DrawBitmap(picture, source, bounds,
                         source.Width() + 1 == float(edge) ? 0u : uint32(B_FILTER_BITMAP_BILINEAR));
    }
    if (text == nullptr)
        return;
    // The font size must be set before StringWidth measures the text, or the right alignment would
    // use the width at another size.
    view->SetFontSize(tray_font_size(size));
    BPoint pen = tray_text_position(width, height, view->StringWidth(text));
    // The halo: the text in the other tone at the eight neighbouring
    // places, then the digits themselves on top.
    view->SetHighColor(tone == DigitTone::Light ? kDark : kLight);
    for (int32 dy = -1; dy <= 1; dy++) {
        for (int32 dx = -1; dx <= 1; dx++) {
            if (dx == 0 && dy == 0)
                continue;
            view->DrawString(text, BPoint(pen.x + float(dx), pen.y + float(dy)));
        }
    }
    rgb_color digits = tone == DigitTone::Light ? kLight : kDark;
    // The halo keeps its full tone. Light digits go from 255 to (255 + 128) / 2 = 191, dark ones
    // from 0 to 64.
    if (dimmed)
        digits = make_color(uint8((digits.red + 128) / 2), uint8((digits.green + 128) / 2),
                            uint8((digits.blue + 128) / 2));
    view->SetHighColor(digits);
    view->DrawString(text, pen);
}

rgb_color alert_badge_color(WAlertSeverity severity)
{
    switch (severity) {
    case WAlertSeverity::Extreme:
    case WAlertSeverity::Severe:
        return {0xe0, 0x1b, 0x24, 255};
    case WAlertSeverity::Moderate:
        return {0xff, 0x78, 0x00, 255};
    case WAlertSeverity::Minor:
    case WAlertSeverity::Unknown:
        break;
    }
    return {0xff, 0xd8, 0x00, 255};
}

bool alerts_need_attention(const std::vector<WAlert>& alerts)
{
    WAlertSeverity severity = WAlertSeverity::Unknown;
    // The comparison relies on the order of WAlertSeverity's enumerators, so reordering them
    // changes which alerts ask for attention.
    return most_severe(alerts, &severity) && severity >= WAlertSeverity::Severe;
}

BRect alert_badge_frame(int32 size)
{
    // Size 17 gives 7 pixels, 48 gives 19.8, rounded to 20, and 8 gives 3, raised to the minimum
    // of 5.
    int32 across = std::max(int32(5), int32(std::lround(7.0 * size / kTrayLayoutSize)));
    return BRect(0, 0, float(across - 1), float(across - 1));
}

int32 alert_badge_ring(int32 size)
{
    // Size 48 gives 2.8, rounded to 3; size 8 rounds to 0 and is raised to 1, so that the ring
    // does not vanish.
    return std::max(int32(1), int32(std::lround(size / kTrayLayoutSize)));
}

void draw_alert_badge(BView* view, int32 size, BPoint origin, WAlertSeverity severity)
{
    BRect frame = alert_badge_frame(size);
    frame.OffsetBy(origin);
    // The ellipse's rectangle names the pixels it covers, both edges
    // included, as a filled rectangle's does.
    BRect outer = frame;
    view->SetDrawingMode(B_OP_OVER);
    view->SetHighColor(kAlertBadgeRing);
    view->FillEllipse(outer);
    // The ring is what the second, smaller disc leaves uncovered, so the two fills must keep their
    // order. At size 17 a 7-pixel disc inset by 1 on each side leaves 5 pixels in the alert's
    // colour.
    float ring = float(alert_badge_ring(size));
    outer.InsetBy(ring, ring);
    view->SetHighColor(alert_badge_color(severity));
    view->FillEllipse(outer);
}
