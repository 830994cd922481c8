// SPDX-License-Identifier: GPL-3.0-or-later
// A control: a view with a label, an int32 value, and a message it sends
// to its target when the user operates it (buttons, check boxes, sliders).
//
// The target defaults to the control's window, set when the control is
// attached and no target was given. A disabled control ignores the mouse
// and the keyboard, draws greyed and leaves the keyboard navigation.
// Invoking adds "when" (int64, system_time) and "source" (pointer to the
// control) to the copy it sends.
//
// Threads: as every view, a control belongs to its window's thread.
#pragma once

#include <string>

#include "interface/Invoker.h"
#include "interface/View.h"

enum : int32 {
    B_CONTROL_OFF = 0,
    B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker
{
public:
    // Takes ownership of the message (nullptr: the control sends nothing).
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
             uint32 resizingMode, uint32 flags);
    ~BControl() override;

    void AttachedToWindow() override;
    void MakeFocus(bool focus = true) override;
    void WindowActivated(bool active) override;
    // Space and Enter toggle the value and invoke; other keys go on.
    void KeyDown(const char* bytes, int32 numBytes) override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return fLabel.empty() ? nullptr : fLabel.c_str(); }
    // Redraws when the value changes.
    virtual void SetValue(int32 value);
    int32 Value() const { return fValue; }
    // Changes the value without redrawing.
    void SetValueNoUpdate(int32 value) { fValue = value; }
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }

    status_t Invoke(BMessage* message = nullptr) override;

protected:
    // While the mouse is held down on the control.
    bool IsTracking() const { return fTracking; }
    void SetTracking(bool tracking) { fTracking = tracking; }
    // The focus mark is drawn: focused in an active window.
    bool ShowsFocus() const;

private:
    std::string fLabel;
    int32 fValue = B_CONTROL_OFF;
    bool fEnabled = true;
    bool fTracking = false;
    bool fWasNavigable;
};
