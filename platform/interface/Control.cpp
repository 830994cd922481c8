// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Control.h"

#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/Window.h"

// A null label is stored as an empty string, which Label() turns back into nullptr. The invoker
// starts with the message but no target; AttachedToWindow() supplies one if none has been set by
// then.
BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , BInvoker(message, nullptr)
    , fLabel(label != nullptr ? label : "")
    , fWasNavigable((flags & B_NAVIGABLE) != 0)
{
    SetViewColor(BPrivate::look::panel());
    SetLowColor(BPrivate::look::panel());
}

BControl::~BControl() = default;

void BControl::AttachedToWindow()
{
    // Controls sit on their parent's colour.
    rgb_color color = Parent() != nullptr ? Parent()->ViewColor() : BPrivate::look::panel();
    // Under a transparent parent there is no colour to take over, so the control keeps the one it
    // has, by default the panel colour from the constructor.
    if (color != B_TRANSPARENT_COLOR) {
        SetViewColor(color);
        SetLowColor(color);
    }
    if (!Messenger().IsValid())
        SetTarget(Window());
}

void BControl::MakeFocus(bool focus)
{
    // The base class goes first because ShowsFocus() asks IsFocus() when the control is redrawn.
    BView::MakeFocus(focus);
    Invalidate();
}

void BControl::WindowActivated(bool)
{
    // The focus mark depends on the window being active, so the focused control is the one that
    // has to change its look.
    if (IsFocus())
        Invalidate();
}

bool BControl::ShowsFocus() const
{
    return IsFocus() && Window() != nullptr && Window()->IsActive();
}

void BControl::KeyDown(const char* bytes, int32 numBytes)
{
    if (fEnabled && numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER)) {
        SetValue(fValue != B_CONTROL_OFF ? B_CONTROL_OFF : B_CONTROL_ON);
        Invoke();
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BControl::SetLabel(const char* label)
{
    std::string text = label != nullptr ? label : "";
    if (text == fLabel)
        return;
    fLabel = text;
    Invalidate();
}

void BControl::SetValue(int32 value)
{
    // Subclasses may set the same value over and over while the mouse moves; stopping here spares
    // the redraw and the accessibility notice.
    if (value == fValue)
        return;
    fValue = value;
    Invalidate();
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::State);
}

void BControl::SetEnabled(bool enabled)
{
    // This return also protects fWasNavigable: a second SetEnabled(false) would find B_NAVIGABLE
    // already removed, record false, and Tab would skip the control even after it is enabled
    // again.
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::State);
    // A disabled control is skipped by Tab; it keeps its own choice of
    // being navigable for when it is enabled again.
    uint32 flags = Flags();
    if (!enabled) {
        fWasNavigable = (flags & B_NAVIGABLE) != 0;
        flags &= ~uint32(B_NAVIGABLE);
        // A disabled control must not hold the focus, as it no longer acts on keys.
        if (IsFocus())
            MakeFocus(false);
    } else if (fWasNavigable) {
        flags |= B_NAVIGABLE;
    }
    SetFlags(flags);
    Invalidate();
}

status_t BControl::Invoke(BMessage* message)
{
    return InvokeStamped(message, this);
}
