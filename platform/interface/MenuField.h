// SPDX-License-Identifier: GPL-3.0-or-later
// A labelled pop-up menu: the label, then a raised box that names the
// marked item, with a down arrow. A click on the box, or Space, Enter or
// the down arrow while the field has the keyboard focus, opens the menu
// under the box; choosing an item marks it (the menu is in radio mode) and
// the box names it from then on.
//
// Accessibility: a choice is told to the bridge as a new description (a
// reader's name for the field is its label, its value what is chosen).
//
// Ownership: the field owns its menu. The items' messages come to the
// field, which redraws; the owner reads the choice with Menu()->FindMarked().
//
// Threads: the field belongs to its window's thread, like any view; the
// menu opens asynchronously, so the window goes on drawing meanwhile.
#pragma once

#include <memory>
#include <string>

#include "interface/PopUpMenu.h"
#include "interface/View.h"

class BMenuField : public BView
{
public:
    // The label ends at `divider` (from the left of the frame), and the box
    // takes the rest; `label` may be empty.
    BMenuField(BRect frame, const char* name, const char* label, BPopUpMenu* menu, float divider,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BMenuField() override;

    BPopUpMenu* Menu() const { return fMenu.get(); }
    const char* Label() const { return fLabel.c_str(); }
    float Divider() const { return fDivider; }
    // Moves the box's left edge; the label ends before it.
    void SetDivider(float divider);
    // The smallest divider that shows the label whole: a column of fields
    // takes the largest of its fields' (0 without a label).
    float PreferredDivider() const;
    // The box, in the field's coordinates.
    BRect MenuFrame() const;
    // The label of the marked item that the box names ("" for none): as it
    // was when the menu opened while it is open, as its items are the menu
    // window's then.
    const std::string& MarkedLabel() const;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MessageReceived(BMessage* message) override;
    void MakeFocus(bool focus = true) override;
    // The label's width, and a box wide enough for the widest item.
    void GetPreferredSize(float* width, float* height) override;
    // The width of a box that shows a text `textWidth` wide whole.
    static float BoxWidth(float textWidth);
    // Opens the menu under the box, as a click on it does.
    void Open();

private:
    std::unique_ptr<BPopUpMenu> fMenu;
    std::string fLabel;
    float fDivider;
    mutable std::string fMarked; // the marked item's label, while the menu is closed
};
