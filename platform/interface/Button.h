// SPDX-License-Identifier: GPL-3.0-or-later
// A push button. A click (press and release over it) or Space invokes its
// message once; the window's default button is also pressed by Enter and
// wears a heavier frame.
#pragma once

#include "interface/Control.h"

class BButton : public BControl
{
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    // Space and Enter invoke.
    void KeyDown(const char* bytes, int32 numBytes) override;
    // At least 75 × 24 pixels, wider for a long label.
    void GetPreferredSize(float* width, float* height) override;

    // Makes the button its window's default (or not); before the button is
    // attached, the wish is kept for when it is.
    virtual void MakeDefault(bool flag);
    bool IsDefault() const;

private:
    bool fWantsDefault = false;
};
