// SPDX-License-Identifier: GPL-3.0-or-later
// A line of text that the user cannot change: a label or a value. It takes
// its parent's colour when attached and draws the text (left, centred or
// right aligned) centred in its height; what does not fit is cut.
#pragma once

#include <string>

#include "interface/View.h"

class BStringView : public BView
{
public:
    BStringView(BRect frame, const char* name, const char* text,
                uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~BStringView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void GetPreferredSize(float* width, float* height) override;

    // Copies the text; redraws only when it changed.
    void SetText(const char* text);
    const char* Text() const { return fText.c_str(); }
    void SetAlignment(alignment flag);
    alignment Alignment() const { return fAlignment; }

private:
    std::string fText;
    alignment fAlignment = B_ALIGN_LEFT;
};
