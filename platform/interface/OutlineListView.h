// SPDX-License-Identifier: GPL-3.0-or-later
// An outline list: a list view whose items form a tree by their outline
// levels. The full list holds every item in order (pre-order: an item,
// then the items of deeper levels that follow it are under it); the rows
// shown are the items whose superitems are all expanded. An item with
// subitems has a latch (a triangle, pointing down while expanded) that a
// click toggles; a double-click on it toggles too.
//
// Indexes: the BListView calls (ItemAt, IndexOf, CountItems, Select,
// CurrentSelection) count the rows shown; the FullList calls count every
// item. AddItem(item, index) and RemoveItem(index) take full-list indexes.
// Removing an item removes its subitems with it (deleting nothing).
// Collapsing deselects the items it hides, so the selection is always on
// rows shown.
//
// Keyboard: Up and Down move over all rows shown; Right expands the row's
// item (or, expanded, goes to its first subitem), Left collapses it (or
// goes to its superitem); Space toggles it (unless it is part of a text
// being typed). The type-ahead searches every item, shown or not: the
// match's superitems are expanded, and so is the match itself when it has
// subitems.
#pragma once

#include "interface/ListView.h"

class BOutlineListView : public BListView
{
public:
    BOutlineListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
                     uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                     uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    ~BOutlineListView() override;

    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;

    // Adds at the end of the full list, or before the full-list index.
    bool AddItem(BListItem* item) override;
    bool AddItem(BListItem* item, int32 fullListIndex) override;
    // Adds as the last subitem of `superitem` (one level deeper).
    bool AddUnder(BListItem* item, BListItem* superitem);
    bool RemoveItem(BListItem* item) override;
    BListItem* RemoveItem(int32 fullListIndex) override;
    bool RemoveItems(int32 fullListIndex, int32 count) override;
    void MakeEmpty() override;

    BListItem* FullListItemAt(int32 fullListIndex) const;
    int32 FullListIndexOf(const BListItem* item) const;
    // The item of the row under a point, as a full-list index; -1 for none.
    int32 FullListIndexOf(BPoint point) const;
    BListItem* FullListFirstItem() const;
    BListItem* FullListLastItem() const;
    bool FullListHasItem(const BListItem* item) const { return FullListIndexOf(item) >= 0; }
    int32 FullListCountItems() const { return int32(fFullList.size()); }
    bool FullListIsEmpty() const { return fFullList.empty(); }
    int32 FullListCurrentSelection(int32 index = 0) const;
    void FullListDoForEach(bool (*func)(BListItem* item));
    void FullListDoForEach(bool (*func)(BListItem* item, void* data), void* data);

    // The nearest item above with a lower level; nullptr at the top level.
    BListItem* Superitem(const BListItem* item);
    void Expand(BListItem* item);
    void Collapse(BListItem* item);
    bool IsExpanded(int32 fullListIndex);
    int32 CountItemsUnder(BListItem* under, bool oneLevelOnly) const;
    BListItem* ItemUnderAt(BListItem* under, bool oneLevelOnly, int32 index) const;

    // The latch of an item of that level drawn in a row.
    BRect LatchRect(BRect itemRect, int32 level) const;

protected:
    void DrawItem(BListItem* item, BRect itemRect, bool complete = false) override;
    bool TypeAheadTo(const std::string& typed) override;
    const std::vector<BListItem*>& _WalkedItems() const override { return fFullList; }

private:
    // The first full-list index after the item's subitems.
    int32 _SubtreeEnd(int32 fullIndex) const;
    bool _IsShown(const BListItem* item) const;
    // Superitems and latches from scratch, after a change in the middle.
    void _Relink();
    // The rows shown from scratch; hidden items lose their selection.
    void _RebuildRows();
    void _Toggle(BListItem* item);

    std::vector<BListItem*> fFullList;
};
