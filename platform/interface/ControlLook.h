// SPDX-License-Identifier: GPL-3.0-or-later
// The one look of the widgets: the light-grey panel, crisp 1-pixel bevels,
// the blue keyboard focus mark, and the text placement every labelled
// control shares. Widgets compute their layout and state; these functions
// draw. Private to the interface kit.
//
// Every function draws into the given view with its current clipping and
// leaves the view's high colour and drawing mode as they were.
#pragma once

#include "interface/GraphicsDefs.h"
#include "interface/InterfaceDefs.h"
#include "interface/Rect.h"

class BFont;
class BView;

namespace BPrivate::look
{

// The palette, derived from ui_color so that the panel colour leads.
rgb_color panel();
rgb_color shine();       // highlight edge of a raised surface
rgb_color shadow();      // soft shadow edge
rgb_color dark_shadow(); // outlines
rgb_color face();        // the lighter face of buttons and thumbs
rgb_color pressed_face();
rgb_color trough(); // sunken tracks: scroll bar and slider bars
rgb_color text(bool enabled);
rgb_color focus();
rgb_color selection(); // selected rows

enum class Bevel {
    Raised,
    Sunken,
};

// A 1-pixel edge: top and left in one colour, bottom and right in the other.
void edge(BView* view, BRect rect, rgb_color topLeft, rgb_color bottomRight);
// A raised or sunken 1-pixel bevel around `rect`.
void bevel(BView* view, BRect rect, Bevel kind);
// An outline with its four corner pixels left out: the classic rounded
// look of buttons and tabs at this size.
void outline(BView* view, BRect rect, rgb_color color);
// A raised surface: outline, a bevel inside it and the face filled.
void raised_box(BView* view, BRect rect, rgb_color faceColor, bool enabled);

// The baseline that centres one line of the font (or the view's font) in
// `rect`.
float baseline(const BFont& font, BRect rect);
float baseline(const BView* view, BRect rect);
// The height of one line of the view's font, in whole pixels.
float line_height(const BView* view);
// Draws `label` with its baseline at `where` in the text colour.
void label(BView* view, const char* text, BPoint where, bool enabled);
// The focus mark: a blue line under text that starts at `where` (a
// baseline point) and is `width` wide.
void focus_underline(BView* view, BPoint where, float width);
// A 1-pixel blue frame, for the focus of things without a label.
void focus_frame(BView* view, BRect rect);

enum class Arrow {
    Up,
    Down,
    Left,
    Right,
};
// A filled triangle pointing that way, centred in `rect`.
void arrow(BView* view, BRect rect, Arrow direction, rgb_color color);

} // namespace BPrivate::look
