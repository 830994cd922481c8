// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/OutlineListView.h"

#include <algorithm>
#include <cmath>

#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/Window.h"

namespace look = BPrivate::look;

namespace
{
// Keeps a tree as a flat list, fFullList, in which an item's subitems follow it with higher
// outline levels; the inherited fList holds just the rows now shown, in the same order. Full list
// indices and row indices therefore differ, and methods convert between them through the item.
// fSuper and fHasSubitems are derived from the levels by _Relink, which must run before
// _RebuildRows, as _IsShown climbs fSuper. Inserting in the middle and removing take that full
// route, while appending, Expand and Collapse change only the rows concerned. Mouse, arrow keys
// and type-ahead all open and close items through Expand and Collapse.
constexpr float kIndent = 12; // per outline level; the latch fills one
} // namespace

BOutlineListView::BOutlineListView(BRect frame, const char* name, list_view_type type,
                                   uint32 resizingMode, uint32 flags)
    : BListView(frame, name, type, resizingMode, flags)
{
}

BOutlineListView::~BOutlineListView() = default;

// --- The full list ---

bool BOutlineListView::AddItem(BListItem* item)
{
    return AddItem(item, FullListCountItems());
}

bool BOutlineListView::AddItem(BListItem* item, int32 fullListIndex)
{
    if (item == nullptr || fullListIndex < 0 || fullListIndex > FullListCountItems())
        return false;
    // An item may be in the list once: the lookups by pointer find the first match, and an item
    // has room for one fSuper.
    if (std::find(fFullList.begin(), fFullList.end(), item) != fFullList.end())
        return false;
    _UpdateItem(item);
    item->fHasSubitems = false;
    if (fullListIndex < FullListCountItems()) {
        // In the middle it may adopt the items that follow: start over.
        fFullList.insert(fFullList.begin() + fullListIndex, item);
        _Relink();
        _RebuildRows();
        // An item can arrive already selected. Its flag is cleared and its row selected through
        // Select, so that the list's own selection handling runs; a hidden item just loses the
        // flag.
        if (item->IsSelected() && _IsShown(item)) {
            int32 row = IndexOf(item);
            item->Deselect();
            Select(row, true);
        } else {
            item->Deselect();
        }
        return true;
    }
    // Appending, the common case: its superitem is found by climbing the
    // chain of the item before it, and if it is shown it is the last row.
    BListItem* super = fFullList.empty() ? nullptr : fFullList.back();
    // After levels 0, 1, 2, appending a level 1 item climbs past the 2 and the 1 and stops at the
    // 0, its superitem. An item with no lower level before it ends with nullptr.
    while (super != nullptr && super->OutlineLevel() >= item->OutlineLevel())
        super = super->fSuper;
    item->fSuper = super;
    fFullList.push_back(item);
    if (super != nullptr && !super->fHasSubitems) {
        super->fHasSubitems = true;
        InvalidateItem(IndexOf(super)); // its latch appears
    }
    bool selected = item->IsSelected();
    item->Deselect();
    // Under a collapsed superitem the item joins the full list only; a later Expand gives it a
    // row.
    if (!_IsShown(item))
        return true;
    _InsertRows(CountItems(), &item, 1);
    if (selected)
        Select(CountItems() - 1, true);
    return true;
}

bool BOutlineListView::AddUnder(BListItem* item, BListItem* superitem)
{
    int32 at = FullListIndexOf(superitem);
    if (item == nullptr || at < 0)
        return false;
    // The level must be set before AddItem, which derives the superitem from it. Inserting at the
    // end of the subtree makes the item the last one under superitem: with superitem at 2 and its
    // subitems at 3 and 4, it goes in at 5.
    item->fLevel = superitem->OutlineLevel() + 1;
    return AddItem(item, _SubtreeEnd(at));
}

BListItem* BOutlineListView::RemoveItem(int32 fullListIndex)
{
    BListItem* item = FullListItemAt(fullListIndex);
    if (item == nullptr)
        return nullptr;
    // The whole subtree leaves the list, though only the item itself is returned.
    RemoveItems(fullListIndex, _SubtreeEnd(fullListIndex) - fullListIndex);
    return item;
}

bool BOutlineListView::RemoveItem(BListItem* item)
{
    return RemoveItem(FullListIndexOf(item)) != nullptr;
}

bool BOutlineListView::RemoveItems(int32 fullListIndex, int32 count)
{
    if (fullListIndex < 0 || count < 0 || fullListIndex + count > FullListCountItems())
        return false;
    if (count == 0)
        return true;
    // The removed items' subitems go with them.
    int32 end = fullListIndex + count;
    end = std::max(end, _SubtreeEnd(end - 1));
    bool selectionGone = false;
    for (int32 i = fullListIndex; i < end; i++) {
        BListItem* item = fFullList[size_t(i)];
        int32 row = IndexOf(item);
        // Uses |= because || would stop calling _Forget after the first selected row. The row
        // numbers stay valid through the loop, as fList is not changed until _RebuildRows.
        if (row >= 0)
            selectionGone |= _Forget(row, row + 1);
        // The items leave unselected and without a superitem, so no pointer into this tree stays
        // in them.
        item->Deselect();
        item->fSuper = nullptr;
    }
    fFullList.erase(fFullList.begin() + fullListIndex, fFullList.begin() + end);
    // The order matters: links first, then the rows that depend on them, and the selection is
    // reported last, when both lists agree again.
    _Relink();
    _RebuildRows();
    if (selectionGone)
        _SelectionChanged();
    return true;
}

void BOutlineListView::MakeEmpty()
{
    // Goes through the full list, since hidden items have no row and still hold a superitem
    // pointer.
    for (BListItem* item : fFullList)
        item->fSuper = nullptr;
    fFullList.clear();
    BListView::MakeEmpty();
}

BListItem* BOutlineListView::FullListItemAt(int32 fullListIndex) const
{
    return fullListIndex >= 0 && fullListIndex < FullListCountItems()
               ? fFullList[size_t(fullListIndex)]
               : nullptr;
}

int32 BOutlineListView::FullListIndexOf(const BListItem* item) const
{
    auto at = std::find(fFullList.begin(), fFullList.end(), item);
    return at != fFullList.end() ? int32(at - fFullList.begin()) : -1;
}

int32 BOutlineListView::FullListIndexOf(BPoint point) const
{
    // Goes from point to row to item to full list index, because hidden items make the two indices
    // differ.
    BListItem* item = ItemAt(IndexOf(point));
    return item != nullptr ? FullListIndexOf(item) : -1;
}

BListItem* BOutlineListView::FullListFirstItem() const
{
    return fFullList.empty() ? nullptr : fFullList.front();
}

BListItem* BOutlineListView::FullListLastItem() const
{
    return fFullList.empty() ? nullptr : fFullList.back();
}

int32 BOutlineListView::FullListCurrentSelection(int32 index) const
{
    if (index < 0)
        return -1;
    // Counts index down over the selected items: with 2 and 5 selected, index 0 gives 2, index 1
    // gives 5 and index 2 gives -1.
    for (size_t i = 0; i < fFullList.size(); i++) {
        if (fFullList[i]->IsSelected() && index-- == 0)
            return int32(i);
    }
    return -1;
}

void BOutlineListView::FullListDoForEach(bool (*func)(BListItem* item))
{
    DoForEach(func);
}

void BOutlineListView::FullListDoForEach(bool (*func)(BListItem* item, void* data), void* data)
{
    DoForEach(func, data);
}

// --- The tree ---

int32 BOutlineListView::_SubtreeEnd(int32 fullIndex) const
{
    uint32 level = fFullList[size_t(fullIndex)]->OutlineLevel();
    int32 end = fullIndex + 1;
    while (end < FullListCountItems() && fFullList[size_t(end)]->OutlineLevel() > level)
        end++;
    return end;
}

// Whether the item itself is expanded plays no part; one collapsed superitem at any height hides
// it.
bool BOutlineListView::_IsShown(const BListItem* item) const
{
    for (const BListItem* super = item->fSuper; super != nullptr; super = super->fSuper) {
        if (!super->IsExpanded())
            return false;
    }
    return true;
}

void BOutlineListView::_Relink()
{
    // The chain of open superitems, one per level seen.
    std::vector<BListItem*> open;
    for (BListItem* item : fFullList) {
        // For levels 0, 1, 2, 1 the last item pops the 2 and the first 1, which leaves the 0 as
        // its superitem. A skipped level is fine: a 2 right after a 0 belongs to the 0.
        while (!open.empty() && open.back()->OutlineLevel() >= item->OutlineLevel())
            open.pop_back();
        item->fSuper = open.empty() ? nullptr : open.back();
        // Cleared on the item's own turn; its subitems come later in the list and set it again.
        item->fHasSubitems = false;
        if (item->fSuper != nullptr)
            item->fSuper->fHasSubitems = true;
        open.push_back(item);
    }
}

void BOutlineListView::_RebuildRows()
{
    std::vector<BListItem*> rows;
    rows.reserve(fFullList.size());
    bool selectionGone = false;
    for (BListItem* item : fFullList) {
        if (_IsShown(item)) {
            rows.push_back(item);
        } else if (item->IsSelected()) {
            // A hidden item must not stay selected, as the user could neither see nor clear it.
            item->Deselect();
            selectionGone = true;
        }
    }
    // Read while fList still holds the old rows, which the index refers to; _Forget below needs
    // the same old numbering, so both come before the swap.
    int32 keyboard = KeyboardIndex();
    BListItem* keyboardItem = ItemAt(keyboard);
    // Forget the keyboard row when its item is hidden or gone.
    if (keyboardItem != nullptr && std::find(rows.begin(), rows.end(), keyboardItem) == rows.end())
        _Forget(keyboard, keyboard + 1);
    // What a reader is told: the rows between the unchanged first and last
    // ones went, and others came in their place.
    size_t same = 0;
    while (same < rows.size() && same < fList.size() && rows[same] == fList[same])
        same++;
    size_t sameEnd = 0;
    // Subtracting same keeps the two unchanged runs from overlapping. From A B C D to A D, one row
    // matches at each end, so 2 rows went at index 1 and none came.
    while (sameEnd < rows.size() - same && sameEnd < fList.size() - same &&
           rows[rows.size() - 1 - sameEnd] == fList[fList.size() - 1 - sameEnd])
        sameEnd++;
    int32 gone = int32(fList.size() - same - sameEnd);
    int32 came = int32(rows.size() - same - sameEnd);
    // Swapped before the notifications, so a reader that asks back in response finds the new rows.
    fList.swap(rows);
    _InvalidateLayout();
    if (gone > 0)
        BPrivate::accessible_notify_rows(Window(), this, BPrivate::AccessibleChange::RowsRemoved,
                                         int32(same), gone);
    if (came > 0)
        BPrivate::accessible_notify_rows(Window(), this, BPrivate::AccessibleChange::RowsAdded,
                                         int32(same), came);
    if (selectionGone)
        _SelectionChanged();
}

BListItem* BOutlineListView::Superitem(const BListItem* item)
{
    // The membership check keeps an item of another list from giving away its superitem there.
    return FullListHasItem(item) ? item->fSuper : nullptr;
}

bool BOutlineListView::IsExpanded(int32 fullListIndex)
{
    BListItem* item = FullListItemAt(fullListIndex);
    return item != nullptr && item->IsExpanded();
}

void BOutlineListView::Expand(BListItem* item)
{
    int32 at = FullListIndexOf(item);
    if (at < 0 || item->IsExpanded())
        return;
    // Set even when the item has no row, so that its subitems appear once its superitems are
    // opened.
    item->SetExpanded(true);
    int32 row = IndexOf(item);
    if (row < 0)
        return; // hidden itself: its rows show when its superitems open
    BPrivate::accessible_notify_rows(Window(), this, BPrivate::AccessibleChange::RowExpanded, row,
                                     1);
    std::vector<BListItem*> shown;
    // Below a collapsed subitem nothing shows until the level climbs back.
    uint32 hiddenBelow = UINT32_MAX;
    for (int32 i = at + 1, end = _SubtreeEnd(at); i < end; i++) {
        BListItem* sub = fFullList[size_t(i)];
        if (sub->OutlineLevel() > hiddenBelow)
            continue;
        // UINT32_MAX hides nothing, as no level is above it. With subitems at levels 1
        // (collapsed), 2, 3, 1, the limit becomes 1, the 2 and 3 are skipped, and the next 1 is
        // shown and sets the limit anew.
        hiddenBelow = sub->IsExpanded() ? UINT32_MAX : sub->OutlineLevel();
        shown.push_back(sub);
    }
    InvalidateItem(row);
    _InsertRows(row + 1, shown.data(), int32(shown.size()));
}

void BOutlineListView::Collapse(BListItem* item)
{
    int32 at = FullListIndexOf(item);
    if (at < 0 || !item->IsExpanded())
        return;
    // Expanded subitems keep their own flag, so opening the item again brings back the same rows
    // below it.
    item->SetExpanded(false);
    int32 row = IndexOf(item);
    if (row < 0)
        return;
    BPrivate::accessible_notify_rows(Window(), this, BPrivate::AccessibleChange::RowExpanded, row,
                                     1);
    int32 end = row + 1;
    // Walks the rows and not the full list, as only shown subitems have rows to erase.
    while (end < CountItems() && fList[size_t(end)]->OutlineLevel() > item->OutlineLevel())
        end++;
    // Saved before _Forget, which may drop the keyboard row. With row 3 and end 7, rows 4 to 6 go,
    // and a keyboard position of 5 moves to 3 once they are erased.
    int32 keyboard = KeyboardIndex();
    bool selectionGone = _Forget(row + 1, end);
    InvalidateItem(row);
    _EraseRows(row + 1, end - row - 1);
    if (keyboard > row && keyboard < end)
        MoveKeyboardTo(row);
    if (selectionGone)
        _SelectionChanged();
}

void BOutlineListView::_Toggle(BListItem* item)
{
    if (item->IsExpanded())
        Collapse(item);
    else
        Expand(item);
}

int32 BOutlineListView::CountItemsUnder(BListItem* under, bool oneLevelOnly) const
{
    int32 count = 0;
    // Asks for index 0, 1, 2 and so on until there is none, so it counts by the same rules as
    // ItemUnderAt.
    for (int32 i = 0; ItemUnderAt(under, oneLevelOnly, i) != nullptr; i++)
        count++;
    return count;
}

BListItem* BOutlineListView::ItemUnderAt(BListItem* under, bool oneLevelOnly, int32 index) const
{
    // Without under, at stays -1 and the search covers the full list from its start, with level 0
    // as the top level.
    int32 at = -1;
    uint32 level = 0;
    if (under != nullptr) {
        at = FullListIndexOf(under);
        if (at < 0)
            return nullptr;
        level = under->OutlineLevel() + 1;
    }
    int32 end = under != nullptr ? _SubtreeEnd(at) : FullListCountItems();
    for (int32 i = at + 1; i < end; i++) {
        BListItem* item = fFullList[size_t(i)];
        // Compares with the exact level. Below a level 0 item followed by levels 1, 2, 1, index 1
        // is the second level 1 item with oneLevelOnly, and the level 2 item without it.
        if (oneLevelOnly && item->OutlineLevel() != level)
            continue;
        if (index-- == 0)
            return item;
    }
    return nullptr;
}

// --- Drawing and input ---

BRect BOutlineListView::LatchRect(BRect itemRect, int32 level) const
{
    // At level 2 in a row starting at 0 the latch covers 24 to 35, both included.
    float left = itemRect.left + float(level) * kIndent;
    return BRect(left, itemRect.top, left + kIndent - 1, itemRect.bottom);
}

void BOutlineListView::DrawItem(BListItem* item, BRect itemRect, bool complete)
{
    BRect latch = LatchRect(itemRect, int32(item->OutlineLevel()));
    // The item paints only to the right of its latch, but the indent and the
    // latch belong to its row: they wear the row's highlight, and the latch
    // goes on top of it.
    if (item->IsSelected() || complete) {
        SetHighColor(item->IsSelected() ? look::selection() : ViewColor());
        FillRect(BRect(itemRect.left, itemRect.top, latch.right, itemRect.bottom));
    }
    BRect content = itemRect;
    // The content starts after the latch's place even when there is no latch, so items of one
    // level line up.
    content.left = latch.right + 1;
    item->DrawItem(this, content, complete);
    if (item->HasSubitems()) {
        look::arrow(this, latch.InsetByCopy(0, 1),
                    item->IsExpanded() ? look::Arrow::Down : look::Arrow::Right,
                    look::dark_shadow());
    }
}

void BOutlineListView::MouseDown(BPoint where)
{
    int32 row = IndexOf(where);
    BListItem* item = ItemAt(row);
    if (item != nullptr && item->HasSubitems()) {
        int32 clicks = 1;
        if (BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr)
            message->FindInt32("clicks", &clicks);
        BRect latch = LatchRect(ItemFrame(row), int32(item->OutlineLevel()));
        // The half pixel on either side covers the whole of the edge pixels: a latch from 24 to 35
        // takes x from 23.5 up to, but not including, 35.5.
        if (where.x >= latch.left - 0.5f && where.x < latch.right + 0.5f) {
            // A click on the latch does not reach BListView::MouseDown, so the focus is taken
            // here; the selection stays as it is.
            if ((Flags() & B_NAVIGABLE) && !IsFocus())
                MakeFocus(true);
            _Toggle(item);
            return;
        }
        // A double click on an enabled, selected item is left to BListView; on a disabled or
        // unselected one it opens or closes the item.
        if (clicks >= 2 && !(item->IsEnabled() && item->IsSelected())) {
            _Toggle(item);
            return;
        }
    }
    BListView::MouseDown(where);
}

bool BOutlineListView::TypeAheadTo(const std::string& typed)
{
    // Searches the full list, so an item inside a collapsed one is found too.
    BListItem* item = FullListItemAt(BestTypeAheadMatch(fFullList, typed));
    if (item == nullptr)
        return false;
    std::vector<BListItem*> chain;
    for (BListItem* up = item->fSuper; up != nullptr; up = up->fSuper)
        chain.push_back(up);
    // Opened from the outermost inwards, so that each has a row by the time its own subitems are
    // inserted. The item's row index exists only after this.
    for (auto up = chain.rbegin(); up != chain.rend(); ++up)
        Expand(*up);
    if (item->HasSubitems())
        Expand(item);
    MoveKeyboardTo(IndexOf(item));
    return true;
}

void BOutlineListView::KeyDown(const char* bytes, int32 numBytes)
{
    int32 row = KeyboardIndex();
    // Without a keyboard row the first selected row stands in; with neither, the key goes to
    // BListView.
    if (row < 0)
        row = CurrentSelection(0);
    BListItem* item = ItemAt(row);
    if (numBytes != 1 || item == nullptr) {
        BListView::KeyDown(bytes, numBytes);
        return;
    }
    // Type-ahead is offered the key first; one it takes does not reach the switch below.
    if (TypeAheadKey(bytes, numBytes))
        return;
    switch (bytes[0]) {
    case B_RIGHT_ARROW:
        if (!item->HasSubitems())
            break;
        if (item->IsExpanded()) {
            // The first subitem of an expanded item is in the next row. On a collapsed item the
            // key only opens it, so a second press is needed to step in.
            MoveKeyboardTo(row + 1);
        } else {
            Expand(item);
            MoveKeyboardTo(row);
        }
        break;
    case B_LEFT_ARROW:
        // The first press closes an open item; on a closed one or one without subitems the key
        // moves to the superitem, and at the top level it does nothing.
        if (item->HasSubitems() && item->IsExpanded()) {
            Collapse(item);
            MoveKeyboardTo(row);
        } else if (item->fSuper != nullptr) {
            MoveKeyboardTo(IndexOf(item->fSuper));
        }
        break;
    case B_SPACE:
        if (item->HasSubitems())
            _Toggle(item);
        break;
    default:
        BListView::KeyDown(bytes, numBytes);
        break;
    }
}
