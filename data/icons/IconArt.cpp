// SPDX-License-Identifier: GPL-3.0-or-later
#include "IconArt.h"

#include <algorithm>
#include <cmath>
#include <functional>

// Every picture is a stack of layers. A layer is a shape, given by its
// signed distance (negative inside, in units of the 48-pixel grid), and a
// colour that may vary over the picture (all of ours are flat); the outline of a layer is the band
// just inside its edge. Pixels are supersampled, so edges come out
// anti-aliased at both sizes.

namespace
{

struct Color {
    float r, g, b, a;
};

using Shape = std::function<float(float x, float y)>;
using Paint = std::function<Color(float x, float y)>;

struct Layer {
    Shape shape;
    Paint fill;
    Color outline;
    float outlineWidth; // in pixels of the target size
};

Paint solid(Color c)
{
    return [c](float, float) { return c; };
}

Shape circle(float cx, float cy, float r)
{
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape unite(std::vector<Shape> parts)
{
    return [parts](float x, float y) {
        float d = 1e9f;
        for (const Shape& part : parts)
            d = std::min(d, part(x, y));
        return d;
    };
}

Shape subtract(Shape a, Shape b)
{
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Shape box(float x0, float y0, float x1, float y1, float radius)
{
    return [=](float x, float y) {
        float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
        float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

// A segment with round ends: drops, rays and strokes.
Shape capsule(float ax, float ay, float bx, float by, float r)
{
    return [=](float x, float y) {
        float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(px - dx * t, py - dy * t) - r;
    };
}

// A closed polygon given by its corners.
Shape polygon(std::vector<std::pair<float, float>> points)
{
    return [points](float x, float y) {
        float d = 1e9f;
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            auto [xi, yi] = points[i];
            auto [xj, yj] = points[j];
            float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
            float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
            d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside ? -d : d;
    };
}

Shape translate(Shape s, float dx, float dy)
{
    return [=](float x, float y) { return s(x - dx, y - dy); };
}

Shape scale(Shape s, float cx, float cy, float k)
{
    return [=](float x, float y) { return s(cx + (x - cx) / k, cy + (y - cy) / k) * k; };
}

constexpr Color kSunCore{1.0f, 0.86f, 0.18f, 1};
constexpr Color kSunEdge{0.98f, 0.58f, 0.05f, 1};
constexpr Color kSunOutline{0.72f, 0.36f, 0.02f, 1};
constexpr Color kCloudFill{0.95f, 0.96f, 0.98f, 1};
constexpr Color kCloudOutline{0.38f, 0.40f, 0.46f, 1};
constexpr Color kDarkFill{0.56f, 0.59f, 0.65f, 1};
constexpr Color kDarkOutline{0.22f, 0.23f, 0.28f, 1};
constexpr Color kRain{0.33f, 0.62f, 1.0f, 1};
constexpr Color kRainOutline{0.06f, 0.22f, 0.60f, 1};
constexpr Color kSnow{0.93f, 0.97f, 1.0f, 1};
constexpr Color kSnowOutline{0.18f, 0.42f, 0.80f, 1};
constexpr Color kBolt{1.0f, 0.90f, 0.15f, 1};
constexpr Color kBoltOutline{0.75f, 0.38f, 0.0f, 1};
constexpr Color kMoonFill{1.0f, 0.94f, 0.62f, 1};
constexpr Color kMoonOutline{0.60f, 0.50f, 0.16f, 1};
constexpr Color kArrow{0.24f, 0.76f, 0.34f, 1};
constexpr Color kArrowOutline{0.05f, 0.33f, 0.10f, 1};

// The cloud of every picture: a few puffs on a flat base, in 48-unit space.
Shape cloud_shape()
{
    return unite(
        {circle(17, 26, 8.5f), circle(27, 21, 11), circle(36, 27, 7.5f), box(9, 24, 43, 35, 5.5f)});
}

Layer cloud_layer(Shape shape, bool dark)
{
    return {shape, dark ? solid(kDarkFill) : solid(kCloudFill), dark ? kDarkOutline : kCloudOutline,
            1.0f};
}

std::vector<Layer> sun(float cx, float cy, float k)
{
    std::vector<Shape> rays;
    for (int i = 0; i < 8; i++) {
        float angle = float(i) * 3.14159265f / 4;
        float c = std::cos(angle), s = std::sin(angle);
        rays.push_back(
            capsule(cx + c * 14 * k, cy + s * 14 * k, cx + c * 20 * k, cy + s * 20 * k, 2.0f * k));
    }
    return {{unite(rays), solid(kSunEdge), kSunOutline, 1.0f},
            {circle(cx, cy, 10.5f * k), solid(kSunCore), kSunOutline, 1.0f}};
}

// A crescent opening to the upper right, about as tall as the sun's disc
// with its rays, so that the night pictures keep the day pictures' weight.
std::vector<Layer> moon(float cx, float cy, float k)
{
    Shape crescent =
        subtract(circle(cx, cy, 15.0f * k), circle(cx + 7.5f * k, cy - 6.0f * k, 12.0f * k));
    return {{crescent, solid(kMoonFill), kMoonOutline, 1.0f}};
}

// The cloud of the partly cloudy pictures, in front of the sun or moon.
Layer front_cloud()
{
    return cloud_layer(translate(scale(cloud_shape(), 26, 28, 0.85f), 5, 4), false);
}

Shape drops(float length)
{
    std::vector<Shape> parts;
    for (float x : {16.0f, 25.0f, 34.0f})
        parts.push_back(capsule(x + 2, 36.5f, x - 1.5f, 36.5f + length, 2.0f));
    return unite(parts);
}

Shape flakes()
{
    std::vector<Shape> parts;
    for (auto [x, y] : {std::pair{16.5f, 40.5f}, {32.5f, 40.5f}}) {
        for (int i = 0; i < 3; i++) {
            float angle = float(i) * 3.14159265f / 3 + 3.14159265f / 2;
            float c = std::cos(angle) * 6.0f, s = std::sin(angle) * 6.0f;
            parts.push_back(capsule(x - c, y - s, x + c, y + s, 1.8f));
        }
    }
    return unite(parts);
}

Shape bolt()
{
    return polygon({{26, 22}, {15, 37}, {22.5f, 37}, {17, 47.5f}, {35, 31}, {27, 31}, {33, 22}});
}

// Two arrows chasing each other round a circle.
Shape update_arrows()
{
    Shape ring = subtract(circle(24, 24, 15), circle(24, 24, 9.5f));
    // Cut the ring in two gaps, upper right and lower left.
    Shape gaps =
        unite({polygon({{24, 24}, {48, 6}, {48, 24}}), polygon({{24, 24}, {0, 42}, {0, 24}})});
    Shape arcs = subtract(ring, gaps);
    Shape heads =
        unite({polygon({{29, 21}, {44, 12}, {43, 29}}), polygon({{19, 27}, {4, 36}, {5, 19}})});
    return unite({arcs, heads});
}

std::vector<Layer> layers_for(int picture)
{
    switch (picture) {
    case 1: // update
        return {{update_arrows(), solid(kArrow), kArrowOutline, 1.0f}};
    case 2: // sun
        return sun(24, 24, 1.0f);
    case 3: { // partly cloudy
        std::vector<Layer> layers = sun(18, 17, 0.72f);
        layers.push_back(front_cloud());
        return layers;
    }
    case 4: // cloud
        return {cloud_layer(translate(cloud_shape(), 0, 2), false)};
    case 5: // rain
        return {cloud_layer(translate(cloud_shape(), 0, -4), true),
                {drops(7), solid(kRain), kRainOutline, 1.0f}};
    case 6: // snow
        return {cloud_layer(translate(cloud_shape(), 0, -5), false),
                {flakes(), solid(kSnow), kSnowOutline, 1.0f}};
    case 7: // lightning
        return {cloud_layer(translate(cloud_shape(), 0, -6), true),
                {bolt(), solid(kBolt), kBoltOutline, 1.0f}};
    case 8: // clear, at night
        return moon(24, 24, 1.0f);
    case 9: { // partly cloudy, at night
        std::vector<Layer> layers = moon(17, 16, 0.85f);
        layers.push_back(front_cloud());
        return layers;
    }
    default: // blank
        return {};
    }
}

Color over(Color top, Color bottom)
{
    float a = top.a + bottom.a * (1 - top.a);
    if (a <= 0)
        return {0, 0, 0, 0};
    auto mix = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

const char* const kNames[kIconCount] = {
    "l blank", "s blank", "l update", "s update", "l sun",       "s sun",       "l part",
    "s part",  "l cloud", "s cloud",  "l rain",   "s rain",      "l snow",      "s snow",
    "l light", "s light", "l moon",   "s moon",   "l moon part", "s moon part",
};

// The alert badge's colours (desktop/WTrayIcon.cpp) and a dark edge.
constexpr Color kMinorSign{1.0f, 0.85f, 0.0f, 1};
constexpr Color kModerateSign{1.0f, 0.47f, 0.0f, 1};
constexpr Color kSevereSign{0.88f, 0.11f, 0.14f, 1};
constexpr Color kSignOutline{0.30f, 0.16f, 0.0f, 1};
constexpr Color kSevereOutline{0.45f, 0.03f, 0.05f, 1};
constexpr Color kMark{0.13f, 0.11f, 0.08f, 1};
constexpr Color kLightMark{1.0f, 1.0f, 1.0f, 1};

// A rounded triangle with an exclamation mark.
std::vector<Layer> alert_sign(AlertArt art)
{
    Shape triangle = [](float x, float y) {
        static const Shape sharp = polygon({{24, 5}, {44, 41}, {4, 41}});
        return sharp(x, y) - 2.5f;
    };
    Shape mark = unite({capsule(24, 17, 24, 28, 2.6f), circle(24, 35, 2.8f)});
    bool severe = art == AlertArt::Severe;
    Color fill = art == AlertArt::Minor      ? kMinorSign
                 : art == AlertArt::Moderate ? kModerateSign
                                             : kSevereSign;
    return {{triangle, solid(fill), severe ? kSevereOutline : kSignOutline, 1.0f},
            {mark, solid(severe ? kLightMark : kMark), severe ? kLightMark : kMark, 0.0f}};
}

std::vector<uint8_t> render(const std::vector<Layer>& layers, int size)
{
    const float unit = 48.0f / float(size); // grid units per target pixel
    const int samples = 6;
    // The thin strokes of the small pictures (rays, arrows, drops) would
    // cover too little of a pixel, and a full pixel of outline would leave
    // only the dark outline colour, which a dark tray hides: the shapes grow
    // by a fifth of a pixel and keep half a pixel of outline.
    const bool small = size < 48;
    const float outlineScale = small ? 0.5f : 1.0f;
    const float grow = small ? 0.2f * unit : 0.0f;
    std::vector<uint8_t> pixels(size_t(size * size * 4));

    for (int py = 0; py < size; py++) {
        for (int px = 0; px < size; px++) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; sy++) {
                for (int sx = 0; sx < samples; sx++) {
                    float x = (float(px) + (float(sx) + 0.5f) / samples) * unit;
                    float y = (float(py) + (float(sy) + 0.5f) / samples) * unit;
                    Color c{0, 0, 0, 0};
                    for (const Layer& layer : layers) {
                        float d = layer.shape(x, y) - grow;
                        if (d > 0)
                            continue;
                        Color paint = d > -layer.outlineWidth * outlineScale * unit
                                          ? layer.outline
                                          : layer.fill(x, y);
                        c = over(paint, c);
                    }
                    // Average colours weighted by coverage (straight alpha).
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            uint8_t* out = &pixels[size_t((py * size + px) * 4)];
            if (a <= 0) {
                out[0] = 0x77, out[1] = 0x74, out[2] = 0x77, out[3] = 0;
                continue;
            }
            auto byte = [](float v) {
                return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            out[0] = byte(b / a);
            out[1] = byte(g / a);
            out[2] = byte(r / a);
            out[3] = byte(a / float(samples * samples));
        }
    }
    return pixels;
}

} // namespace

IconInfo icon_info(int id)
{
    return {kNames[id], id % 2 == 0 ? 48 : 16};
}

std::vector<uint8_t> draw_icon(int id)
{
    return render(layers_for(id / 2), icon_info(id).size);
}

const char* alert_art_name(AlertArt art)
{
    switch (art) {
    case AlertArt::Minor:
        return "nimbolo-alert-minor";
    case AlertArt::Moderate:
        return "nimbolo-alert-moderate";
    case AlertArt::Severe:
        break;
    }
    return "nimbolo-alert-severe";
}

std::vector<uint8_t> draw_alert_art(AlertArt art, int size)
{
    return render(alert_sign(art), size);
}
