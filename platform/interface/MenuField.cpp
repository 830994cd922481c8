// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/MenuField.h"

#include <algorithm>
#include <cmath>

#include "app/Message.h"
#include "interface/AccessibleHooks.h"
#include "interface/ControlLook.h"
#include "interface/Window.h"

namespace look = BPrivate::look;

namespace
{

// Paints a label beside a box that names the marked item of the owned menu, and opens that menu
// from the mouse or the keyboard. MouseDown and KeyDown both end in Open; the chosen item then
// sends its message to the field, and MessageReceived repaints. Draw takes the text from
// MarkedLabel, which keeps a copy so that an open menu's items are left alone. fDivider splits the
// frame: Draw ends the label before it, and MenuFrame starts the box at it.
constexpr float kArrowWidth = 10;
constexpr float kTextInset = 3;
constexpr float kLabelGap = 5;

} // namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BPopUpMenu* menu,
                       float divider, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fMenu(menu)
    , fLabel(label != nullptr ? label : "")
    , fDivider(divider)
{
    // Radio mode keeps one mark at a time, so FindMarked has a single answer for the box to name.
    if (fMenu != nullptr)
        fMenu->SetRadioMode(true);
}

BMenuField::~BMenuField() = default;

BRect BMenuField::MenuFrame() const
{
    BRect box = Bounds();
    // Without a label the divider is ignored and the box fills the frame. With a label, a divider
    // of 80 in bounds 0 to 199 gives a box from 80 to 199.
    box.left = fLabel.empty() ? box.left : box.left + fDivider;
    return box;
}

void BMenuField::SetDivider(float divider)
{
    if (divider == fDivider)
        return;
    fDivider = divider;
    Invalidate();
}

float BMenuField::PreferredDivider() const
{
    return fLabel.empty() ? 0 : std::ceil(StringWidth(fLabel.c_str())) + kLabelGap;
}

void BMenuField::AttachedToWindow()
{
    BView::AttachedToWindow();
    if (Parent() != nullptr)
        SetViewColor(Parent()->ViewColor());
    // Until the items have this target, a choice does not reach MessageReceived and the box is not
    // repainted.
    if (fMenu != nullptr)
        (void)fMenu->SetTargetForItems(this);
}

void BMenuField::Draw(BRect)
{
    BRect bounds = Bounds();
    float baseline = look::baseline(this, bounds);
    if (!fLabel.empty()) {
        float width = StringWidth(fLabel.c_str());
        // The label is aligned right against the gap: with a divider of 80 and a label 42 wide it
        // starts at 80 - 5 - 42 = 33.
        look::label(this, fLabel.c_str(),
                    BPoint(std::floor(fDivider - kLabelGap - width), baseline), true);
    }
    BRect box = MenuFrame();
    look::outline(this, box, look::dark_shadow());
    box.InsetBy(1, 1);
    look::edge(this, box, look::shine(), look::shadow());
    box.InsetBy(1, 1);
    SetHighColor(look::face());
    FillRect(box);
    BRect arrow(box.right - kArrowWidth, box.top, box.right - 2, box.bottom);
    look::arrow(this, arrow, look::Arrow::Down, look::text(true));
    if (const std::string& marked = MarkedLabel(); !marked.empty()) {
        BPoint where(box.left + kTextInset, baseline);
        look::label(this, marked.c_str(), where, true);
        if (IsFocus())
            look::focus_underline(this, where, StringWidth(marked.c_str()));
    } else if (IsFocus()) {
        // With no text to underline, the focus shows as a frame inside the box.
        look::focus_frame(this, box);
    }
}

const std::string& BMenuField::MarkedLabel() const
{
    // The copy is refreshed on a call made while the menu is closed. The result refers to fMarked,
    // so a later call can change the text behind it.
    if (fMenu != nullptr && !fMenu->IsOpen()) {
        BMenuItem* marked = fMenu->FindMarked();
        fMarked = marked != nullptr && marked->Label() != nullptr ? marked->Label() : "";
    }
    return fMarked;
}

void BMenuField::Open()
{
    if (fMenu == nullptr || Window() == nullptr)
        return;
    BRect box = ConvertToScreen(MenuFrame());
    fMenu->Go(BPoint(box.left, box.bottom + 1), true, true, box, true);
}

void BMenuField::MouseDown(BPoint where)
{
    if (!MenuFrame().Contains(where))
        return;
    if (Flags() & B_NAVIGABLE)
        MakeFocus(true);
    Open();
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER || bytes[0] == B_DOWN_ARROW)) {
        Open();
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BMenuField::MessageReceived(BMessage* message)
{
    // Only the items send here: a choice was made and marked.
    if (fMenu != nullptr && fMenu->FindItem(message->what) != nullptr) {
        Invalidate();
        // What the box names is what a reader is told the field holds.
        BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Description);
        return;
    }
    BView::MessageReceived(message);
}

void BMenuField::MakeFocus(bool focus)
{
    BView::MakeFocus(focus);
    Invalidate();
}

// A text 50.2 wide needs 51 + 6 + 10 + 4 = 71.
float BMenuField::BoxWidth(float textWidth)
{
    // The frame and bevel (2 on each side), the text's insets, the arrow.
    return std::ceil(textWidth) + 2 * kTextInset + kArrowWidth + 4;
}

void BMenuField::GetPreferredSize(float* width, float* height)
{
    float widest = 0;
    for (int32 i = 0; fMenu != nullptr && i < fMenu->CountItems(); i++) {
        if (const char* label = fMenu->ItemAt(i)->Label())
            widest = std::max(widest, StringWidth(label));
    }
    // The label counts as the divider, not as its own text width, so set the divider first.
    float labelWidth = fLabel.empty() ? 0 : fDivider;
    if (width != nullptr)
        *width = labelWidth + BoxWidth(widest);
    if (height != nullptr)
        *height = std::ceil(look::line_height(this)) + 8;
}
