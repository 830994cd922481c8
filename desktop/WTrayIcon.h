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
#include "support/SupportDefs.h"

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
