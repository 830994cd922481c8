// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Menu.h"

#include <algorithm>
#include <cstring>

#include "interface/ControlLook.h"
#include "interface/MenuMetrics.h"

namespace look = BPrivate::look;
namespace metrics = BPrivate::menu_metrics;

// Owns its items, places them in a column or a row, and tracks which one is highlighted and which
// is marked. _Layout writes a frame into each item, and drawing, hit testing and partial redraws
// all read those frames. Adding or removing an item lays the menu out only once it has a window;
// until then the frames wait. An item points back to its menu while it belongs to one, and that
// pointer is set and cleared here.
BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, B_WILL_DRAW | B_FRAME_EVENTS)
    , fLayout(layout)
{
    SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
    SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
    SetFont(be_plain_font);
}

BMenu::~BMenu()
{
    // The items are destroyed with fItems, after this body, so they must no longer point to a menu
    // that is going away.
    for (auto& item : fItems)
        item->fMenu = nullptr;
}

bool BMenu::AddItem(BMenuItem* item)
{
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
    // The menu takes ownership only when it returns true; a refused item stays with the caller. An
    // item can be in one menu at a time.
    if (item == nullptr || item->fMenu != nullptr)
        return false;
    // An index out of range is pulled in rather than refused: in a menu of 4 items, -3 inserts at
    // the front and 99 at the end.
    index = std::clamp<int32>(index, 0, CountItems());
    item->fMenu = this;
    fItems.insert(fItems.begin() + index, std::unique_ptr<BMenuItem>(item));
    // An item that arrives marked takes the mark from the others.
    if (fRadioMode && item->IsMarked())
        _Chosen(item);
    _LayoutIfShown();
    return true;
}

bool BMenu::AddSeparatorItem()
{
    return AddItem(new BSeparatorItem);
}

bool BMenu::RemoveItem(BMenuItem* item)
{
    int32 index = IndexOf(item);
    if (index < 0)
        return false;
    return RemoveItem(index) != nullptr;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    // Released before the erase, which would otherwise delete the item; it now belongs to the
    // caller. The fields are reset so that it can join another menu without an old highlight or
    // frame.
    BMenuItem* item = fItems[size_t(index)].release();
    fItems.erase(fItems.begin() + index);
    item->fMenu = nullptr;
    item->fSelected = false;
    item->fFrame = BRect();
    _LayoutIfShown();
    return item;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fItems[size_t(index)].get();
}

int32 BMenu::IndexOf(const BMenuItem* item) const
{
    for (size_t i = 0; i < fItems.size(); i++) {
        if (fItems[i].get() == item)
            return int32(i);
    }
    return -1;
}

BMenuItem* BMenu::FindItem(const char* label) const
{
    if (label == nullptr)
        return nullptr;
    for (const auto& item : fItems) {
        if (strcmp(item->Label(), label) == 0)
            return item.get();
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
    for (const auto& item : fItems) {
        // An item without a message is passed over whatever command is sought, 0 included.
        if (item->Message() != nullptr && item->Command() == command)
            return item.get();
    }
    return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
    for (const auto& item : fItems) {
        if (item->IsMarked())
            return item.get();
    }
    return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target)
{
    status_t result = B_OK;
    for (auto& item : fItems) {
        status_t status = item->SetTarget(target);
        // Every item is given the target even after a failure, and the first error is the one
        // returned.
        if (result == B_OK)
            result = status;
    }
    return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
    for (auto& item : fItems)
        item->SetTarget(messenger);
    return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    if (!enabled)
        _Select(nullptr);
    Invalidate();
}

void BMenu::SetRadioMode(bool on)
{
    fRadioMode = on;
    // A label taken from the marked item needs radio mode, so it goes off with it.
    // SetLabelFromMarked keeps the same rule from its side: turning it on turns radio mode on, but
    // turning it off leaves radio mode as it is.
    if (!on)
        fLabelFromMarked = false;
}

void BMenu::SetLabelFromMarked(bool on)
{
    fLabelFromMarked = on;
    if (on)
        fRadioMode = true;
}

void BMenu::GetPreferredSize(float* width, float* height)
{
    float w = 0;
    float h = 0;
    for (auto& item : fItems) {
        float itemWidth, itemHeight;
        item->GetContentSize(&itemWidth, &itemHeight);
        // These additions must agree with those in _Layout, or the items would not fit the size
        // reported here. A column takes the widest item and the sum of the heights, a row the sum
        // of the widths and the tallest item.
        itemWidth += metrics::kMarkWidth + metrics::kRightMargin;
        itemHeight += metrics::kItemPadding;
        if (fLayout == B_ITEMS_IN_COLUMN) {
            w = std::max(w, itemWidth);
            h += itemHeight;
        } else {
            w += itemWidth;
            h = std::max(h, itemHeight);
        }
    }
    w = std::max(w, metrics::kMinWidth);
    // Frames include both edges: a menu of n pixels is n - 1 wide.
    if (width != nullptr)
        *width = w + 2 * metrics::kBorder - 1;
    if (height != nullptr)
        *height = h + 2 * metrics::kBorder - 1;
}

void BMenu::FrameResized(float, float)
{
    _Layout();
}

// Items in a column stretch to the right border and those in a row to the bottom one. Frames
// include both edges, hence the - 1: an item 18 pixels high at y = 2 ends at 19, and the next
// starts at 20.
void BMenu::_Layout()
{
    BRect bounds = Bounds();
    float x = bounds.left + metrics::kBorder;
    float y = bounds.top + metrics::kBorder;
    float right = bounds.right - metrics::kBorder;
    float bottom = bounds.bottom - metrics::kBorder;
    for (auto& item : fItems) {
        float width, height;
        item->GetContentSize(&width, &height);
        if (fLayout == B_ITEMS_IN_COLUMN) {
            height += metrics::kItemPadding;
            item->fFrame = BRect(x, y, right, y + height - 1);
            y += height;
        } else {
            width += metrics::kMarkWidth + metrics::kRightMargin;
            item->fFrame = BRect(x, y, x + width - 1, bottom);
            x += width;
        }
    }
    Invalidate();
}

void BMenu::_LayoutIfShown()
{
    // Measuring every label renders its glyphs: a menu that is being filled
    // outside a window (a pop-up menu made at start) waits until it is
    // sized or opened, where it is laid out anyway.
    if (Window() != nullptr)
        _Layout();
}

void BMenu::Draw(BRect updateRect)
{
    BRect bounds = Bounds();
    // A dark outline and a raised bevel inside it, like the panels.
    look::edge(this, bounds, look::dark_shadow(), look::dark_shadow());
    bounds.InsetBy(1, 1);
    look::bevel(this, bounds, look::Bevel::Raised);
    for (auto& item : fItems) {
        if (item->fFrame.Intersects(updateRect))
            item->Draw();
    }
}

BMenuItem* BMenu::_ItemAt(BPoint where) const
{
    for (const auto& item : fItems) {
        // The search ends at the item under the point even when it is disabled; the caller then
        // gets nullptr, as for empty space.
        if (item->fFrame.Contains(where))
            return item->IsEnabled() ? item.get() : nullptr;
    }
    return nullptr;
}

BMenuItem* BMenu::_Selected() const
{
    for (const auto& item : fItems) {
        if (item->fSelected)
            return item.get();
    }
    return nullptr;
}

void BMenu::_Select(BMenuItem* item)
{
    BMenuItem* old = _Selected();
    // Staying on the same item causes no redraw and no announcement, so this can be called
    // repeatedly. Passing nullptr only clears the highlight.
    if (old == item)
        return;
    if (old != nullptr) {
        old->fSelected = false;
        old->Highlight(false);
    }
    if (item != nullptr) {
        item->fSelected = true;
        item->Highlight(true);
        // A reader follows the highlight as it follows the focus.
        BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Selection);
    }
}

void BMenu::_SelectNext(int32 direction)
{
    int32 count = CountItems();
    if (count == 0)
        return;
    int32 start = IndexOf(_Selected());
    // With nothing highlighted the start lies just outside the list, so the first step lands on
    // the first item going down or the last going up.
    if (start < 0)
        start = direction > 0 ? -1 : count;
    for (int32 step = 1; step <= count; step++) {
        // The remainder of a negative number is negative in C++, so count is added before the
        // second one: from item 0 of 4 going up, -1 becomes 3. Disabled items are skipped, and the
        // last step comes back to the start, so a full round ends even if none is enabled.
        int32 index = ((start + direction * step) % count + count) % count;
        BMenuItem* item = ItemAt(index);
        if (item->IsEnabled()) {
            _Select(item);
            return;
        }
    }
}

// A new size moves the items after it, so everything is laid out again; otherwise its own frame is
// redrawn. An invalid frame means it has no place yet, and there is nothing to redraw.
void BMenu::_ItemChanged(BMenuItem* item, bool sizeChanged)
{
    if (sizeChanged)
        _LayoutIfShown();
    else if (item->fFrame.IsValid())
        Invalidate(item->fFrame);
}

// Outside radio mode the marks are left alone. The old marks are cleared before the new one is
// set, and only items whose mark really changes are redrawn.
void BMenu::_Chosen(BMenuItem* item)
{
    if (!fRadioMode || item == nullptr)
        return;
    for (auto& other : fItems) {
        if (other.get() != item && other->fMarked) {
            other->fMarked = false;
            _ItemChanged(other.get(), false);
        }
    }
    if (!item->fMarked) {
        item->fMarked = true;
        _ItemChanged(item, false);
    }
}
