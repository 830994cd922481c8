// SPDX-License-Identifier: GPL-3.0-or-later
// A check box: a small box, ticked while the value is B_CONTROL_ON, and
// its label beside it. A click on the box or the label, or Space, toggles
// the value and invokes the message (when there is one).
#pragma once

#include "interface/Control.h"

class BCheckBox : public BControl
{
public:
    BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BCheckBox() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void GetPreferredSize(float* width, float* height) override;

private:
    BRect _BoxFrame() const;

    bool fPressedInside = false;
};
