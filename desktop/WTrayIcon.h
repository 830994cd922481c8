// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon at any size: the condition picture with the temperature
// over it, legible on any panel. The digits wear a 1-pixel halo of the
// opposite tone: light digits in a dark halo on a dark panel, dark digits
// in a light halo on a light one (a StatusNotifierItem's pictures, whose
// panel is not known, take the light digits: the halo carries them on
// light panels too).
//
// The geometry scales the tray's 17 x 17 layout (WIconLayout.h): the
// temperature right-aligned, its baseline 5/17 of the size above the
// bottom, 10/17 of the size high. The picture fills the icon, except in
// the 17 x 17 view, which keeps its 16-pixel picture; other sizes are
// drawn from the 48-pixel picture, scaled by area (sharp and without
// the blocks of the nearest pixel).
//
// Threads: the drawing calls need the target's bitmap locked.
#pragma once

#include "interface/GraphicsDefs.h"
#include "interface/Point.h"
#include "interface/Rect.h"
#include "support/SupportDefs.h"
#include "weather/WAlerts.h"

class BBitmap;
class BView;

enum class DigitTone {
    Light, // light digits in a dark halo
    Dark,  // dark digits in a light halo
};

// The tone that stands out from `panel`: light digits on a colour darker
// than the middle grey (by relative luminance), else dark ones.
DigitTone digit_tone(rgb_color panel);

// The largest icon drawn from the pictures (a tray slot larger than this
// shows the icon in its middle).
constexpr int32 kMaxTrayIconSize = 48;

// The temperature's font size and pen (the start of its baseline) in a
// tray icon of `size` pixels, for a text `width` wide.
float tray_font_size(int32 size);
BPoint tray_text_position(int32 size, float width);
// The edge of the picture in an icon of `size` pixels.
int32 tray_picture_size(int32 size);

// A tray slot that is not square (trayer gives 17 x 20 pixels): the
// picture and the digits keep the size of the square of the slot's
// smaller side and share out the rest. In a slot taller than wide the
// picture sits at the top and the digits at the bottom, their halo on the
// last row, so that they cover the lower edge of the picture only; in a
// slot wider than tall the picture stays at the left, centred vertically,
// and the digits at the right. A square slot is the square layout above.
BPoint tray_picture_position(int32 width, int32 height);
BPoint tray_text_position(int32 width, int32 height, float textWidth);

// A new B_RGBA32 bitmap of `picture` scaled to `size` x `size` pixels by
// area averaging (with alpha weighting, so that transparent pixels lend
// no colour to their neighbours).
BBitmap* scale_picture(const BBitmap& picture, int32 size);

// Draws the tray icon of `size` pixels into `view` (its bitmap locked):
// the picture (any size: scaled when it is not the picture's) at the left,
// centred vertically, then `text` (nullptr for none) in `tone`; `dimmed`
// digits (values out of date) are drawn halfway to middle grey.
void draw_tray_icon(BView* view, int32 size, const BBitmap* picture, const char* text,
                    DigitTone tone, bool dimmed = false);
// The same in a slot of `width` x `height` pixels.
void draw_tray_icon(BView* view, int32 width, int32 height, const BBitmap* picture,
                    const char* text, DigitTone tone, bool dimmed = false);

// The alert badge: a disc in the colour of the most severe alert shown
// (red for Extreme and Severe, orange for Moderate, yellow for Minor and
// for alerts of unknown severity), with a dark ring that keeps it apart
// from light panels and light pictures (every disc colour stands out from
// dark ones by itself). It sits in the top-left corner, over the picture,
// where it hides none of the right-aligned digits; 7/17 of the icon's edge
// across, the ring 1/17 of it wide (at least 1 pixel).
rgb_color alert_badge_color(WAlertSeverity severity);
constexpr rgb_color kAlertBadgeRing{0x10, 0x10, 0x10, 255};
// The badge's square (disc and ring) in an icon of `size` pixels whose
// top-left corner is at the origin, and the ring's width.
BRect alert_badge_frame(int32 size);
int32 alert_badge_ring(int32 size);
// True while `alerts` holds a Severe or Extreme one: the tray item then
// asks for the user's attention.
bool alerts_need_attention(const std::vector<WAlert>& alerts);
// Draws the badge into `view` (its bitmap locked) for an icon of `size`
// pixels whose top-left corner is at `origin`.
void draw_alert_badge(BView* view, int32 size, BPoint origin, WAlertSeverity severity);
