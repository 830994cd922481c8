// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Button.h"

#include <algorithm>
#include <cmath>

#include "interface/ControlLook.h"
#include "interface/Window.h"

namespace look = BPrivate::look;

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
                 uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BButton::~BButton() = default;

void BButton::AttachedToWindow()
{
    BControl::AttachedToWindow();
    // MakeDefault() may have been called while there was no window to tell, so the wish kept in
    // fWantsDefault is carried out now. It is not cleared, so attaching the button to another
    // window asks for the role again.
    if (fWantsDefault)
        Window()->SetDefaultButton(this);
}

bool BButton::IsDefault() const
{
    BWindow* window = Window();
    // Once attached, the window's own record decides: a button that another one has replaced as
    // default reports false although its fWantsDefault may still be true.
    return window != nullptr ? window->DefaultButton() == this : fWantsDefault;
}

void BButton::MakeDefault(bool flag)
{
    fWantsDefault = flag;
    BWindow* window = Window();
    if (window == nullptr)
        return;
    // Giving up the role clears the window's default when this button holds it; without that test,
    // MakeDefault(false) on one button would take the role from another.
    if (flag)
        window->SetDefaultButton(this);
    else if (window->DefaultButton() == this)
        window->SetDefaultButton(nullptr);
}

void BButton::Draw(BRect)
{
    BRect r = Bounds();
    bool enabled = IsEnabled();
    bool pressed = Value() != B_CONTROL_OFF;
    if (IsDefault()) {
        // The default button's heavier frame: a second outline around it.
        look::outline(this, r, enabled ? look::dark_shadow() : look::shadow());
        // The default button spends one more pixel on each side on its frame, so its edge and face
        // below come out two pixels narrower and lower than those of an ordinary button.
        r.InsetBy(1, 1);
        SetHighColor(enabled ? look::dark_shadow() : look::shadow());
        StrokeRect(r);
    } else {
        look::outline(this, r, enabled ? look::dark_shadow() : look::shadow());
    }
    r.InsetBy(1, 1);
    if (pressed)
        look::edge(this, r, look::shadow(), look::face());
    else
        look::edge(this, r, look::shine(), enabled ? look::shadow() : look::trough());
    r.InsetBy(1, 1);
    SetHighColor(pressed ? look::pressed_face() : look::face());
    FillRect(r);

    const char* text = Label();
    if (text == nullptr)
        return;
    float width = StringWidth(text);
    // The label is placed in the full bounds, not in the shrunken r, so it doesn't shift when the
    // button becomes the default. With Width() 74 (75 pixels) and a label 40 wide it starts at
    // floor(35 / 2) = 17.
    BRect bounds = Bounds();
    BPoint where(std::floor(bounds.left + (bounds.Width() + 1 - width) / 2),
                 look::baseline(this, bounds));
    look::label(this, text, where, enabled);
    if (ShowsFocus())
        look::focus_underline(this, where, width);
}

void BButton::MouseDown(BPoint)
{
    if (!IsEnabled())
        return;
    SetTracking(true);
    // The value serves as the pressed state, which Draw() reads; it goes back to B_CONTROL_OFF on
    // release.
    SetValue(B_CONTROL_ON);
    SetMouseEventMask(B_POINTER_EVENTS);
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
    // Sliding off the button pops it up and sliding back presses it again. SetValue() ignores an
    // unchanged value, so moves within the button cause no redraw.
    if (IsTracking())
        SetValue(Bounds().Contains(where) ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BButton::MouseUp(BPoint where)
{
    if (!IsTracking())
        return;
    SetTracking(false);
    // Tracking and the pressed look end before Invoke(), and also when the release is outside and
    // nothing is sent.
    SetValue(B_CONTROL_OFF);
    if (Bounds().Contains(where))
        Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
    // These keys are taken here because BControl::KeyDown() would toggle the value and leave the
    // button looking pressed.
    if (IsEnabled() && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
        Invoke();
        return;
    }
    BControl::KeyDown(bytes, numBytes);
}

void BButton::GetPreferredSize(float* width, float* height)
{
    float text = Label() != nullptr ? StringWidth(Label()) : 0;
    // Sizes here are one less than the pixel count, as in BRect. A label 60.3 wide gives 61 + 20 =
    // 81; up to 54 the minimum of 74 holds.
    if (width != nullptr)
        *width = std::max(74.0f, std::ceil(text) + 20);
    if (height != nullptr)
        *height = std::max(23.0f, look::line_height(this) + 9);
}
