// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/MenuItem.h"

#include <cctype>
#include <cmath>

#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/Menu.h"
#include "interface/MenuMetrics.h"
#include "locale/Translate.h"

namespace look = BPrivate::look;
namespace metrics = BPrivate::menu_metrics;

// Holds the state of one menu item and paints it into the menu's view, using that view's font and
// colours. Setters store a value and report it through _ItemChanged, whose flag says whether the
// menu must lay itself out again. Draw fills the frame and then calls DrawContent for the tick,
// the label and the shortcut. Invoke sends a copy of the message that _PrepareInvoke has filled
// in. BSeparatorItem replaces the measuring and the painting, and stays disabled.
BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, BMessenger())
    , fLabel(label != nullptr ? label : "")
    , fShortcut(shortcut)
    , fModifiers(shortcut != 0 ? modifiers | B_COMMAND_KEY : 0)
{
}

BMenuItem::~BMenuItem()
{
    // An item deleted while it is in a menu must leave it first, or the menu's unique_ptr would
    // delete it a second time.
    if (fMenu != nullptr)
        fMenu->RemoveItem(this);
}

void BMenuItem::SetLabel(const char* label)
{
    fLabel = label != nullptr ? label : "";
    _Changed();
    if (fMenu != nullptr)
        fMenu->_ItemChanged(this, true);
}

void BMenuItem::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    if (fMenu != nullptr) {
        // A disabled item must not stay highlighted, so the menu drops its selection before the
        // repaint.
        if (!enabled && fSelected)
            fMenu->_Select(nullptr);
        fMenu->_ItemChanged(this, false);
    }
}

void BMenuItem::SetMarked(bool marked)
{
    // Set ahead of both early returns, so that SetMarked(false) on a clear item still makes it
    // checkable.
    fCheckable = true;
    // In radio mode the menu sets the mark, as it must clear the others too. Clearing a mark takes
    // the ordinary path below, so a radio menu can end up with none marked.
    if (marked && fMenu != nullptr && fMenu->IsRadioMode()) {
        fMenu->_Chosen(this);
        return;
    }
    if (marked == fMarked)
        return;
    fMarked = marked;
    _Changed();
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
    fShortcut = shortcut;
    // The Command key is part of any shortcut: 'Q' with B_CONTROL_KEY is stored as Control and
    // Command. Without a key the modifiers are dropped.
    fModifiers = shortcut != 0 ? modifiers | B_COMMAND_KEY : 0;
    if (fMenu != nullptr)
        fMenu->_ItemChanged(this, true);
}

bool BMenuItem::IsEnabled() const
{
    return fEnabled && (fMenu == nullptr || fMenu->IsEnabled());
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
    if (modifiers != nullptr)
        *modifiers = fModifiers;
    return fShortcut;
}

// A disabled item, or one in a disabled menu, gives B_NOT_ALLOWED before the message is looked at;
// having no message at all gives B_BAD_VALUE.
status_t BMenuItem::Invoke(BMessage* message)
{
    if (!IsEnabled())
        return B_NOT_ALLOWED;
    BMessage delivery;
    if (!_PrepareInvoke(message, &delivery))
        return B_BAD_VALUE;
    return BInvoker::Invoke(&delivery);
}

bool BMenuItem::_PrepareInvoke(BMessage* message, BMessage* delivery) const
{
    const BMessage* source = message != nullptr ? message : Message();
    if (source == nullptr)
        return false;
    *delivery = *source;
    // The fields go into the copy, so the item's own message does not collect another set with
    // each choice.
    delivery->AddInt64("when", system_time());
    delivery->AddPointer("source", this);
    delivery->AddInt32("index", fMenu != nullptr ? fMenu->IndexOf(this) : -1);
    return true;
}

void BMenuItem::_Changed()
{
    if (fMenu != nullptr)
        fMenu->_ItemChanged(this, false);
}

std::string BMenuItem::_ShortcutText() const
{
    if (fShortcut == 0)
        return std::string();
    // TRANSLATORS: the keys of a shortcut shown beside a menu item, as
    // the keyboard names them ("Ctrl+Alt+Q").
    std::string text;
    if (fModifiers & B_CONTROL_KEY)
        text += C_("key", "Ctrl+");
    if (fModifiers & B_OPTION_KEY)
        text += C_("key", "Super+");
    if (fModifiers & B_SHIFT_KEY)
        text += C_("key", "Shift+");
    text += C_("key", "Alt+");
    // The cast matters: toupper is undefined for a negative char other than EOF.
    text += char(toupper(static_cast<unsigned char>(fShortcut)));
    return text;
}

// The font is the menu's, so an item in no menu measures 0 by 0. A label 40.2 wide with a shortcut
// 35 wide takes 41 + 24 + 35 = 100.
void BMenuItem::GetContentSize(float* width, float* height)
{
    float w = 0;
    float h = 0;
    if (fMenu != nullptr) {
        w = std::ceil(fMenu->StringWidth(Label()));
        std::string shortcut = _ShortcutText();
        if (!shortcut.empty())
            w += metrics::kShortcutGap + std::ceil(fMenu->StringWidth(shortcut.c_str()));
        h = look::line_height(fMenu);
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

BPoint BMenuItem::ContentLocation() const
{
    if (fMenu == nullptr)
        return BPoint(0, 0);
    return BPoint(fFrame.left + metrics::kMarkWidth, look::baseline(fMenu, fFrame));
}

void BMenuItem::Highlight(bool)
{
    // Before the first layout the frame is invalid and there is nothing to repaint. The argument
    // is unused because Draw reads fSelected.
    if (fMenu != nullptr && fFrame.IsValid())
        fMenu->Invalidate(fFrame);
}

void BMenuItem::Draw()
{
    if (fMenu == nullptr)
        return;
    BMenu* menu = fMenu;
    bool highlighted = fSelected && IsEnabled();
    rgb_color background =
        ui_color(highlighted ? B_MENU_SELECTED_BACKGROUND_COLOR : B_MENU_BACKGROUND_COLOR);
    menu->SetHighColor(background);
    menu->SetLowColor(background);
    menu->SetDrawingMode(B_OP_COPY);
    menu->FillRect(fFrame);
    if (highlighted) {
        // Pressed into the menu, the way a held button looks.
        look::edge(menu, fFrame, tint_color(background, B_DARKEN_1_TINT),
                   tint_color(background, B_LIGHTEN_1_TINT));
    }
    DrawContent();
}

void BMenuItem::DrawContent()
{
    BMenu* menu = fMenu;
    bool enabled = IsEnabled();
    BPoint where = ContentLocation();
    rgb_color ink = fSelected && enabled
                        ? ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR)
                        : (enabled ? ui_color(B_MENU_ITEM_TEXT_COLOR) : look::text(false));
    if (fMarked) {
        // A tick in the mark column, two pixels thick, centred on the
        // capitals of the label.
        float x = fFrame.left + 6;
        // With the baseline at 20, y is 16: the short stroke runs from row 15 to 17 and the long
        // one from 16 up to 12, then both again one row lower.
        float y = where.y - 4;
        menu->SetHighColor(ink);
        for (float dy = 0; dy < 2; dy++) {
            menu->StrokeLine(BPoint(x, y - 1 + dy), BPoint(x + 2, y + 1 + dy));
            menu->StrokeLine(BPoint(x + 3, y + dy), BPoint(x + 7, y - 4 + dy));
        }
    }
    menu->SetHighColor(ink);
    // Draws the glyphs over the background that Draw has filled; the copy mode is restored at the
    // end for whatever is painted next.
    menu->SetDrawingMode(B_OP_OVER);
    menu->DrawString(Label(), where);
    std::string shortcut = _ShortcutText();
    if (!shortcut.empty()) {
        float width = std::ceil(menu->StringWidth(shortcut.c_str()));
        // The frame's right edge is inclusive, hence the + 1: with an edge at 199, right is 186,
        // and a text 35 wide covers 151 to 185, leaving 14 pixels.
        float right = fFrame.right - metrics::kRightMargin + 1;
        menu->DrawString(shortcut.c_str(), BPoint(right - width, where.y));
    }
    menu->SetDrawingMode(B_OP_COPY);
}

// --- BSeparatorItem ---

BSeparatorItem::BSeparatorItem()
    : BMenuItem("", nullptr)
{
    // Names the base class because the override below does nothing, and a plain call would leave
    // the separator enabled.
    BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool) {}

void BSeparatorItem::GetContentSize(float* width, float* height)
{
    if (width != nullptr)
        *width = 0;
    // The padding is taken off here because it is added to an item's content height: 9 - 5 = 4,
    // which comes back to 9.
    if (height != nullptr)
        *height = metrics::kSeparatorHeight - metrics::kItemPadding;
}

void BSeparatorItem::Draw()
{
    BMenu* menu = Menu();
    if (menu == nullptr)
        return;
    BRect frame = Frame();
    menu->SetHighColor(ui_color(B_MENU_BACKGROUND_COLOR));
    menu->FillRect(frame);
    // Rounded down to a whole row: a frame from 10 to 18 puts the dark line on 14 and the light
    // one on 15.
    float y = std::floor((frame.top + frame.bottom) / 2);
    menu->BeginLineArray(2);
    menu->AddLine(BPoint(frame.left + 3, y), BPoint(frame.right - 3, y), look::shadow());
    menu->AddLine(BPoint(frame.left + 3, y + 1), BPoint(frame.right - 3, y + 1), look::shine());
    menu->EndLineArray();
}
