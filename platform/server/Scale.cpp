// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/Scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace display
{

namespace
{

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A decimal number (digits, perhaps a fraction) that fills `text` up to
// the end of its line but for blanks; false for anything else.
bool parse_number(const char* text, const char* end, double* value)
{
    const char* p = text;
    double number = 0;
    int digits = 0;
    // The whole part stops after nine digits; a tenth then fails the end-of-text test below, so
    // overlong numbers are refused, not cut short.
    for (; p < end && *p >= '0' && *p <= '9' && digits < 9; p++, digits++)
        number = number * 10 + (*p - '0');
    if (digits == 0)
        return false;
    if (p < end && *p == '.') {
        double unit = 0.1;
        for (p++; p < end && *p >= '0' && *p <= '9'; p++, unit /= 10)
            number += (*p - '0') * unit;
    }
    while (p < end && is_blank(*p))
        p++;
    // `*value` is written only on success: "96 " is accepted, while "96dpi" and ".5" are refused.
    if (p != end)
        return false;
    *value = number;
    return true;
}

// The value of "Xft.dpi" in the resources' text; the last one counts, as
// when the resource database reads them.
bool find_dpi(const char* resources, double* dpi)
{
    constexpr char kName[] = "Xft.dpi";
    constexpr size_t kNameLength = sizeof(kName) - 1;
    bool found = false;
    const char* line = resources;
    while (*line != '\0') {
        const char* end = strchr(line, '\n');
        if (end == nullptr)
            end = line + strlen(line);
        const char* p = line;
        while (p < end && is_blank(*p))
            p++;
        // The strict comparison leaves at least one character after the name for the colon. A
        // longer name that merely starts the same way fails at the ':' test.
        if (size_t(end - p) > kNameLength && memcmp(p, kName, kNameLength) == 0) {
            p += kNameLength;
            while (p < end && is_blank(*p))
                p++;
            if (p < end && *p == ':') {
                p++;
                while (p < end && is_blank(*p))
                    p++;
                double value = 0;
                // An unreadable or zero value does not undo an earlier good line.
                if (parse_number(p, end, &value) && value > 0) {
                    *dpi = value;
                    found = true;
                }
            }
        }
        // `end` is at a newline or at the final NUL; staying on the NUL ends the loop.
        line = *end == '\n' ? end + 1 : end;
    }
    return found;
}

} // namespace

Scale Scale::FromFactor(float factor)
{
    // Written as a negated test so that NaN, for which every comparison is false, also gives 1.
    if (!(factor >= 1))
        return Scale();
    factor = std::min(factor, kMaxFactor);
    // Stored in quarters: 1.3 * 4 = 5.2 rounds to 5, a factor of 1.25. Clamping first bounds the
    // result at 16.
    return Scale(int32(std::lround(factor * 4)));
}

IntRect Scale::ToPixels(IntRect units) const
{
    if (IsOne() || !units.IsValid())
        return units;
    // The right edge is one pixel before the next unit's left edge. At 1.5, Edge(0..3) is 0, 2, 3,
    // 5, so unit 0 covers pixels 0..1 and unit 1 only pixel 2.
    return IntRect{Edge(units.left), Edge(units.top), Edge(units.right + 1) - 1,
                   Edge(units.bottom + 1) - 1};
}

Region Scale::ToPixels(const Region& units) const
{
    if (IsOne())
        return units;
    Region pixels;
    for (const IntRect& rect : units.Rects())
        pixels.Include(ToPixels(rect));
    return pixels;
}

IntRect Scale::ToUnits(IntRect pixels) const
{
    if (IsOne() || !pixels.IsValid())
        return pixels;
    return IntRect{UnitAt(pixels.left), UnitAt(pixels.top), UnitAt(pixels.right),
                   UnitAt(pixels.bottom)};
}

Region Scale::ToUnits(const Region& pixels) const
{
    if (IsOne())
        return pixels;
    Region units;
    // Separate pixel rectangles can fall in the same unit: at 1.5, pixels 0 and 1 both belong to
    // unit 0. Include drops such repeats and keeps the result disjoint.
    for (const IntRect& rect : pixels.Rects())
        units.Include(ToUnits(rect));
    return units;
}

IntRect Scale::FrameToPixels(IntRect units) const
{
    if (IsOne())
        return units;
    int32 left = Edge(units.left);
    int32 top = Edge(units.top);
    // The size is scaled from zero, not from the position. At 1.5 a frame one unit wide at unit 1
    // takes pixels 2..3, where ToPixels would give pixel 2 alone.
    return IntRect{left, top, left + Edge(units.Width()) - 1, top + Edge(units.Height()) - 1};
}

IntRect Scale::FrameToUnits(IntRect pixels) const
{
    if (IsOne())
        return pixels;
    int32 left = UnitAt(pixels.left);
    int32 top = UnitAt(pixels.top);
    // Takes the unit holding the last pixel, so a partial unit counts: at 1.5, 4 pixels give 3
    // units, though 3 full units need 5. An empty size stays empty.
    int32 width = pixels.Width() > 0 ? UnitAt(pixels.Width() - 1) + 1 : 0;
    int32 height = pixels.Height() > 0 ? UnitAt(pixels.Height() - 1) + 1 : 0;
    return IntRect{left, top, left + width - 1, top + height - 1};
}

Scale scale_from_settings(const char* resources, const char* gdkScale)
{
    // A usable `gdkScale` wins outright; "0", "1.5" or other text falls through to the resources.
    if (gdkScale != nullptr && gdkScale[0] != '\0') {
        double value = 0;
        const char* end = gdkScale + strlen(gdkScale);
        // A whole number only: "1.5" is not a GDK_SCALE.
        if (strchr(gdkScale, '.') == nullptr && parse_number(gdkScale, end, &value) && value >= 1)
            return Scale::FromFactor(float(value));
    }
    double dpi = 0;
    // For example, 144 dpi gives 1.5 and 120 dpi gives 1.25.
    if (resources != nullptr && find_dpi(resources, &dpi))
        return Scale::FromFactor(float(dpi / 96.0));
    return Scale();
}

} // namespace display
