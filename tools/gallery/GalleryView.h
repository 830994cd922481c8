// SPDX-License-Identifier: GPL-3.0-or-later
// The gallery's one view: a page of everything the renderer draws.
#pragma once

#include <memory>

#include "interface/Bitmap.h"
#include "interface/View.h"

class GalleryView : public BView
{
public:
    explicit GalleryView(BRect frame);
    ~GalleryView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;

private:
    void _DrawText();
    void _DrawModes();
    void _DrawAlpha();
    void _DrawBitmaps();
    void _DrawShapes();
    void _Caption(const char* text, BPoint where);
    void _Bevel(BRect frame);

    std::unique_ptr<BBitmap> fDisc;      // a soft-edged RGBA picture
    std::unique_ptr<BBitmap> fOffscreen; // drawn through its own child view
    BPoint fLastClick{-1, -1};
};
