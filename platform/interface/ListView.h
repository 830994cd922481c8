// SPDX-License-Identifier: GPL-3.0-or-later
// A list view: rows of BListItem, one under the other, with a single or
// multiple selection, in a white document area (usually in a BScrollView).
//
// Mouse: a click selects the row under it (Shift extends and Command
// toggles in a multiple-selection list); a second click on a selected row
// invokes. Keyboard (with the focus): Up and Down move the keyboard row
// (framed in blue) and select it; Enter invokes. Disabled items are never
// selected: Up and Down may rest the keyboard row on one, and the selection
// stays where it was. Page Up and Down, Home and End go to the nearest
// enabled row (the first or last for Home and End), so that the selection
// moves with them.
//
// Type-ahead: characters typed with the focus (no Command or Control held)
// collect into a text (TypeAhead.h) and move the keyboard row to the item
// that matches it best (BListItem::TypeAheadRank; the first of the best in
// list order); when none matches, nothing moves. Backspace, a pause of a
// second, or any other key starts the text anew. Space is part of the text
// while one is being typed.
//
// Messages: the selection message goes to the target whenever the
// selection changes, the invocation message (the invoker's) on an
// invocation; both get "when", "source" and the int32 "index" of each
// selected row.
//
// Ownership: items are borrowed (see ListItem.h). Indexes are rows as
// shown, from 0.
#pragma once

#include <memory>
#include <vector>

#include "interface/Invoker.h"
#include "interface/ListItem.h"
#include "interface/TypeAhead.h"
#include "interface/View.h"

enum list_view_type : uint32 {
    B_SINGLE_SELECTION_LIST,
    B_MULTIPLE_SELECTION_LIST,
};

class BListView : public BView, public BInvoker
{
public:
    BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    ~BListView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void WindowActivated(bool active) override;
    void FrameResized(float width, float height) override;
    using BView::ScrollTo;
    void ScrollTo(BPoint where) override;
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;

    // Adds at the end or before a row; false for nullptr or a bad index.
    virtual bool AddItem(BListItem* item);
    virtual bool AddItem(BListItem* item, int32 atIndex);
    virtual bool RemoveItem(BListItem* item);
    virtual BListItem* RemoveItem(int32 index);
    virtual bool RemoveItems(int32 index, int32 count);
    // Forgets every item (deleting none).
    virtual void MakeEmpty();

    BListItem* ItemAt(int32 index) const;
    int32 IndexOf(const BListItem* item) const;
    // The row under a point, -1 for none.
    int32 IndexOf(BPoint point) const;
    BListItem* FirstItem() const;
    BListItem* LastItem() const;
    bool HasItem(const BListItem* item) const { return IndexOf(item) >= 0; }
    int32 CountItems() const { return int32(fList.size()); }
    bool IsEmpty() const { return fList.empty(); }

    // Calls `func` for each item until it returns true. The items may be
    // deleted by it (the list is not looked at again during the walk, but
    // must be emptied or deleted afterwards). An outline list walks all of
    // its items, shown or not.
    void DoForEach(bool (*func)(BListItem* item));
    void DoForEach(bool (*func)(BListItem* item, void* data), void* data);

    void InvalidateItem(int32 index);
    // Scrolls the least that shows the (first) selected row.
    void ScrollToSelection();
    BRect ItemFrame(int32 index) const;

    // Selects a row (extend: keeps the others, in a multiple-selection
    // list); a disabled item or a bad index changes nothing.
    void Select(int32 index, bool extend = false);
    void Select(int32 from, int32 to, bool extend = false);
    bool IsItemSelected(int32 index) const;
    // The row of the index-th selected item, -1 past the last.
    int32 CurrentSelection(int32 index = 0) const;
    void Deselect(int32 index);
    void DeselectAll();
    void DeselectExcept(int32 exceptFrom, int32 exceptTo);

    // Called after every change of the selection.
    virtual void SelectionChanged();
    status_t Invoke(BMessage* message = nullptr) override;

    // Take ownership.
    virtual void SetSelectionMessage(BMessage* message);
    virtual void SetInvocationMessage(BMessage* message);
    BMessage* SelectionMessage() const { return fSelectionMessage.get(); }
    uint32 SelectionCommand() const;
    BMessage* InvocationMessage() const { return Message(); }
    uint32 InvocationCommand() const { return Command(); }
    virtual void SetListType(list_view_type type);
    list_view_type ListType() const { return fType; }

    // The clock of the type-ahead's pause; nullptr for the system's.
    void SetTypeAheadClock(BTypeAhead::Clock clock);
    // The text typed so far (folded), empty after a reset.
    const std::string& TypeAheadText() const { return fTypeAhead.Text(); }

    // The keyboard row, -1 for none.
    int32 KeyboardIndex() const;

protected:
    // Draws one row; the outline list adds its latch here.
    virtual void DrawItem(BListItem* item, BRect itemRect, bool complete = false);
    // Moves the keyboard row (selecting it when it is enabled) and shows it.
    void MoveKeyboardTo(int32 index);
    // The enabled row nearest to `index` in `direction` (+1 or -1), else
    // in the other; `index` itself when no row is enabled.
    int32 EnabledRowNear(int32 index, int32 direction) const;
    // Moves the keyboard row to the item matching the typed text best;
    // false (nothing moved) when none matches. The outline list searches
    // hidden items too.
    virtual bool TypeAheadTo(const std::string& typed);
    // A key for the type-ahead: true when it was taken (a character, or
    // Backspace); any other key resets the text and is left to the caller.
    bool TypeAheadKey(const char* bytes, int32 numBytes);
    // The row of the best match among `items` (kMatchNone: none).
    static int32 BestTypeAheadMatch(const std::vector<BListItem*>& items, const std::string& typed);
    // Inserts and removes rows shown, without the outline's bookkeeping.
    void _InsertRows(int32 at, BListItem* const* items, int32 count);
    void _EraseRows(int32 from, int32 count);
    // Measures an item with the view's font.
    void _UpdateItem(BListItem* item);
    // The items a for-each walk sees.
    virtual const std::vector<BListItem*>& _WalkedItems() const { return fList; }
    // Rows from `fromRow` on changed height or number: lay out again
    // before the next use, and redraw from that row down.
    void _InvalidateLayout(int32 fromRow = 0);
    // Deselects the items of [from, to) (they are leaving the rows) and
    // clears the keyboard row among them; true when a selection went.
    bool _Forget(int32 from, int32 to);
    // Reports a changed selection: the hook and the selection message.
    void _SelectionChanged();

    std::vector<BListItem*> fList;

private:
    void _Layout() const;
    // Fits the scroll bar to the rows (after a change of rows or height).
    void _FitScrollBar();
    // Scrolls the least that shows the row.
    void _ScrollToShow(int32 index);
    bool _ShowsFocus() const;
    void _InvalidateKeyboardRow();
    float _RowStep() const;

    list_view_type fType;
    std::unique_ptr<BMessage> fSelectionMessage;
    BTypeAhead fTypeAhead;
    BListItem* fKeyboardItem = nullptr;

    // The tops of the rows, computed when needed.
    mutable std::vector<float> fTops;
    mutable float fContentHeight = 0;
    mutable bool fLayoutValid = false;
    bool fBarFitted = false;
    float fFittedHeight = -1;   // the view's height the bar was fitted to
    bool fRedrawQueued = false; // the whole view is invalid already
};
