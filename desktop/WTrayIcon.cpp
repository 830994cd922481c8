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

const uint32* row_of(const BBitmap& bitmap, int32 y)
{
    return reinterpret_cast<const uint32*>(static_cast<const uint8*>(bitmap.Bits()) +
                                           ptrdiff_t(y) * bitmap.BytesPerRow());
}

} // namespace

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

BPoint tray_text_position(int32 size, float width)
{
    float edge = float(size - 1);
    return BPoint(edge - width, edge - kTrayBaselineLift * float(size) / kTrayLayoutSize);
}

int32 tray_picture_size(int32 size)
{
    return size == int32(kTrayLayoutSize) ? kSmallPictureSize : size;
}

BBitmap* scale_picture(const BBitmap& picture, int32 size)
{
    auto* scaled = new BBitmap(BRect(0, 0, float(size - 1), float(size - 1)), B_RGBA32);
    int32 sourceWidth = int32(picture.Bounds().Width()) + 1;
    int32 sourceHeight = int32(picture.Bounds().Height()) + 1;
    if (!scaled->IsValid() || !picture.IsValid() || size <= 0)
        return scaled;
    double stepX = double(sourceWidth) / size;
    double stepY = double(sourceHeight) / size;
    for (int32 y = 0; y < size; y++) {
        auto* out = reinterpret_cast<uint32*>(static_cast<uint8*>(scaled->Bits()) +
                                              ptrdiff_t(y) * scaled->BytesPerRow());
        double top = y * stepY, bottom = (y + 1) * stepY;
        for (int32 x = 0; x < size; x++) {
            double left = x * stepX, right = (x + 1) * stepX;
            // Each source pixel weighs by the part of it under the target
            // pixel; colours weigh by alpha as well.
            double weight = 0, alpha = 0, red = 0, green = 0, blue = 0;
            for (int32 sy = int32(top); sy < sourceHeight && sy < bottom; sy++) {
                double h = std::min(bottom, sy + 1.0) - std::max(top, double(sy));
                const uint32* row = row_of(picture, sy);
                for (int32 sx = int32(left); sx < sourceWidth && sx < right; sx++) {
                    double w = h * (std::min(right, sx + 1.0) - std::max(left, double(sx)));
                    uint32 p = row[sx];
                    double a = (p >> 24) * w;
                    weight += w;
                    alpha += a;
                    red += ((p >> 16) & 0xff) * a;
                    green += ((p >> 8) & 0xff) * a;
                    blue += (p & 0xff) * a;
                }
            }
            if (alpha <= 0 || weight <= 0) {
                out[x] = 0;
                continue;
            }
            auto channel = [&](double sum) { return uint32(std::lround(sum / alpha)) & 0xff; };
            uint32 a = uint32(std::lround(alpha / weight)) & 0xff;
            out[x] = a << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
        }
    }
    return scaled;
}

void draw_tray_icon(BView* view, int32 size, const BBitmap* picture, const char* text,
                    DigitTone tone, bool dimmed)
{
    view->SetDrawingMode(B_OP_OVER);
    if (picture != nullptr && picture->IsValid()) {
        BRect source = picture->Bounds();
        int32 edge = tray_picture_size(size);
        BRect area(0, 0, float(size - 1), float(size - 1));
        if (source.Width() + 1 == float(edge)) {
            BRect destination = source;
            destination.OffsetTo(icon_position(IconLayout::Deskbar, area, source));
            view->DrawBitmap(picture, source, destination);
        } else {
            std::unique_ptr<BBitmap> scaled(scale_picture(*picture, edge));
            BRect bounds = scaled->Bounds();
            view->DrawBitmap(scaled.get(), bounds,
                             bounds.OffsetToCopy(icon_position(IconLayout::Deskbar, area, bounds)));
        }
    }
    if (text == nullptr)
        return;
    view->SetFontSize(tray_font_size(size));
    BPoint pen = tray_text_position(size, view->StringWidth(text));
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
    if (dimmed)
        digits = make_color(uint8((digits.red + 128) / 2), uint8((digits.green + 128) / 2),
                            uint8((digits.blue + 128) / 2));
    view->SetHighColor(digits);
    view->DrawString(text, pen);
}
