// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/ListView.h"

#include <algorithm>
#include <cmath>

#include "app/Message.h"
#include "interface/ControlLook.h"
#include "interface/ScrollBar.h"
#include "interface/ScrollView.h"
#include "interface/Window.h"

namespace look = BPrivate::look;

// Lays out a column of borrowed items and turns clicks, keys and typed text into a selection,
// which goes to a hook, to accessibility and to a message target. Changes to the rows only mark
// the layout stale; _Layout computes the tops again when a frame, a hit test or the scroll bar
// next needs them. The items carry their own selected flags, while the list holds the keyboard row
// as an item pointer, so it stays right when rows shift. Selection methods change the flags and
// invalidate the rows first, then report once through _SelectionChanged.
BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fType(type)
{
    SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
}

// The items are the caller's: they may already be gone here.
BListView::~BListView() = default;

void BListView::AttachedToWindow()
{
    // A target set before the list was attached is kept; only a list without a valid one reports
    // to its window.
    if (!Messenger().IsValid())
        SetTarget(Window());
    _InvalidateLayout();
}

// The base class takes the font first, since _UpdateItem measures with whatever GetFont returns.
// Going through _WalkedItems also reaches items that a subclass keeps out of the shown rows.
void BListView::SetFont(const BFont* font, uint32 mask)
{
    BView::SetFont(font, mask);
    for (BListItem* item : _WalkedItems())
        _UpdateItem(item);
    _InvalidateLayout();
}

void BListView::_UpdateItem(BListItem* item)
{
    BFont font;
    GetFont(&font);
    item->Update(this, &font);
}

// Called after fList has changed but before fTops is computed again, so fTops still describes the
// old rows. With old tops 0, 16, 32 and a content height of 48, fromRow 2 redraws from 32 and
// fromRow 3, an append, from 48. If the layout was already stale, those tops prove nothing and the
// whole view is redrawn.
void BListView::_InvalidateLayout(int32 fromRow)
{
    // The rows before fromRow kept their places: their old tops still hold.
    float top = -1;
    if (fLayoutValid && fromRow > 0 && size_t(fromRow) <= fTops.size())
        top = size_t(fromRow) < fTops.size() ? fTops[size_t(fromRow)] : fContentHeight;
    fLayoutValid = false;
    fBarFitted = false;
    // A redraw of the whole view is still waiting and covers this change too; Draw clears the
    // flag.
    if (fRedrawQueued)
        return;
    // If the first changed row lies below the visible part, this rectangle becomes invalid and the
    // code falls through to the full invalidation, so a draw still comes to fit the bar.
    BRect changed = Bounds();
    changed.top = std::max(changed.top, top);
    if (top >= 0 && changed.IsValid()) {
        Invalidate(changed);
        return;
    }
    // Filling a list adds many rows before it is drawn: one invalidation
    // serves them all (and has the scroll bar fitted when it is drawn).
    fRedrawQueued = true;
    Invalidate();
}

// Const because const lookups such as ItemFrame call it; it writes only the mutable caches, and
// returns at once until _InvalidateLayout marks them stale.
void BListView::_Layout() const
{
    if (fLayoutValid)
        return;
    fTops.resize(fList.size());
    float y = 0;
    for (size_t i = 0; i < fList.size(); i++) {
        fTops[i] = y;
        // Height() is one less than the pixels covered, as in BRect. Three items of height 15 get
        // the tops 0, 16 and 32, and the content height becomes 48.
        y += fList[i]->Height() + 1;
    }
    fContentHeight = y;
    fLayoutValid = true;
}

// The first row stands for all of them, so with mixed heights this is an estimate; 16 serves an
// empty list. Use it for scroll steps and paging, not to find a row.
float BListView::_RowStep() const
{
    return fList.empty() ? 16 : fList.front()->Height() + 1;
}

void BListView::_FitScrollBar()
{
    _Layout();
    float height = Bounds().Height();
    if (fBarFitted && fFittedHeight == height)
        return;
    // Both values are stored before the bar is touched, so if fitting leads back here through
    // ScrollTo at the same height, the test above ends it.
    fBarFitted = true;
    fFittedHeight = height;
    BPrivate::fit_vertical_bar(this, fContentHeight, _RowStep());
}

void BListView::FrameResized(float, float)
{
    _FitScrollBar();
}

// The bar is fitted before the move, so that rows added since the last draw already count, and the
// bar is told of the new position only once the view has it.
void BListView::ScrollTo(BPoint where)
{
    _FitScrollBar();
    BView::ScrollTo(where);
    BPrivate::follow_vertical_scroll(this);
}

// In view coordinates, as wide as the visible part. A bad index gives a default BRect, which
// InvalidateItem recognises with IsValid.
BRect BListView::ItemFrame(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return BRect();
    _Layout();
    BRect bounds = Bounds();
    float top = fTops[size_t(index)];
    return BRect(bounds.left, top, bounds.right, top + fList[size_t(index)]->Height());
}

int32 BListView::IndexOf(BPoint point) const
{
    _Layout();
    if (fList.empty() || point.y < -0.5f || point.y >= fContentHeight - 0.5f)
        return -1;
    // Finds the last top at or above the point, with half a pixel of tolerance so that rows meet
    // without a gap. With tops 0, 16 and 32, y = 15.4 is row 0 and y = 15.5 is row 1. The x
    // coordinate plays no part.
    auto above = std::upper_bound(fTops.begin(), fTops.end(), point.y + 0.5f);
    return int32(above - fTops.begin()) - 1;
}

int32 BListView::IndexOf(const BListItem* item) const
{
    auto at = std::find(fList.begin(), fList.end(), item);
    return at != fList.end() ? int32(at - fList.begin()) : -1;
}

BListItem* BListView::ItemAt(int32 index) const
{
    return index >= 0 && index < CountItems() ? fList[size_t(index)] : nullptr;
}

BListItem* BListView::FirstItem() const
{
    return fList.empty() ? nullptr : fList.front();
}

BListItem* BListView::LastItem() const
{
    return fList.empty() ? nullptr : fList.back();
}

// The rows go in before the layout is invalidated and before accessibility is told, so whoever
// reacts finds them in the list. A count of 0 is not announced.
void BListView::_InsertRows(int32 at, BListItem* const* items, int32 count)
{
    fList.insert(fList.begin() + at, items, items + count);
    _InvalidateLayout(at);
    if (count > 0)
        BPrivate::accessible_notify_rows(Window(), this, BPrivate::AccessibleChange::RowsAdded, at,
                                         count);
}

void BListView::_EraseRows(int32 from, int32 count)
{
    fList.erase(fList.begin() + from, fList.begin() + from + count);
    _InvalidateLayout(from);
    if (count > 0)
        BPrivate::accessible_notify_rows(Window(), this, BPrivate::AccessibleChange::RowsRemoved,
                                         from, count);
}

bool BListView::AddItem(BListItem* item)
{
    return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 atIndex)
{
    if (item == nullptr || atIndex < 0 || atIndex > CountItems())
        return false;
    // Measured before it becomes a row, because the next _Layout reads its height.
    _UpdateItem(item);
    _InsertRows(atIndex, &item, 1);
    if (item->IsSelected()) {
        // It comes selected: in a single-selection list it is the one.
        if (fType == B_SINGLE_SELECTION_LIST) {
            for (BListItem* other : fList) {
                if (other != item)
                    other->Deselect();
            }
        }
        _SelectionChanged();
    }
    return true;
}

// Must run while the rows are still in fList, since it finds the items by index. Clearing
// fKeyboardItem matters because the caller may delete a removed item, and the pointer would then
// dangle.
bool BListView::_Forget(int32 from, int32 to)
{
    bool selectionGone = false;
    for (int32 i = from; i < to; i++) {
        BListItem* item = fList[size_t(i)];
        if (item->IsSelected()) {
            item->Deselect();
            selectionGone = true;
        }
        if (item == fKeyboardItem)
            fKeyboardItem = nullptr;
    }
    return selectionGone;
}

BListItem* BListView::RemoveItem(int32 index)
{
    BListItem* item = ItemAt(index);
    if (item == nullptr)
        return nullptr;
    bool selectionGone = _Forget(index, index + 1);
    _EraseRows(index, 1);
    // Reported after the row is gone, so the hook and the message see the indexes as they are now.
    if (selectionGone)
        _SelectionChanged();
    return item;
}

// An item that is not in the list has index -1, for which the other overload returns nullptr, so
// this returns false.
bool BListView::RemoveItem(BListItem* item)
{
    return RemoveItem(IndexOf(item)) != nullptr;
}

// The range must lie wholly inside the list, or nothing is removed. A count of 0 at a valid index
// returns true and removes no row.
bool BListView::RemoveItems(int32 index, int32 count)
{
    if (index < 0 || count < 0 || index + count > CountItems())
        return false;
    bool selectionGone = _Forget(index, index + count);
    _EraseRows(index, count);
    if (selectionGone)
        _SelectionChanged();
    return true;
}

void BListView::MakeEmpty()
{
    if (fList.empty())
        return;
    bool selectionGone = _Forget(0, CountItems());
    _EraseRows(0, CountItems());
    if (selectionGone)
        _SelectionChanged();
}

void BListView::DoForEach(bool (*func)(BListItem* item))
{
    if (func == nullptr)
        return;
    // A copy: the walk must not depend on the list while items go.
    std::vector<BListItem*> items = _WalkedItems();
    for (BListItem* item : items) {
        if (func(item))
            break;
    }
}

void BListView::DoForEach(bool (*func)(BListItem* item, void* data), void* data)
{
    if (func == nullptr)
        return;
    std::vector<BListItem*> items = _WalkedItems();
    for (BListItem* item : items) {
        if (func(item, data))
            break;
    }
}

void BListView::InvalidateItem(int32 index)
{
    BRect frame = ItemFrame(index);
    if (frame.IsValid())
        Invalidate(frame);
}

// --- Selection ---

bool BListView::IsItemSelected(int32 index) const
{
    BListItem* item = ItemAt(index);
    return item != nullptr && item->IsSelected();
}

int32 BListView::CurrentSelection(int32 index) const
{
    if (index < 0)
        return -1;
    for (size_t i = 0; i < fList.size(); i++) {
        // The count goes down only at selected rows. With rows 2 and 5 selected, index 0 gives 2,
        // index 1 gives 5 and index 2 runs off the end to -1.
        if (fList[i]->IsSelected() && index-- == 0)
            return int32(i);
    }
    return -1;
}

void BListView::Select(int32 index, bool extend)
{
    BListItem* item = ItemAt(index);
    if (item == nullptr || !item->IsEnabled())
        return;
    // Becomes true if this row was unselected or if another one loses its selection; clicking the
    // only selected row again therefore sends no message.
    bool changed = !item->IsSelected();
    if (fType == B_SINGLE_SELECTION_LIST || !extend) {
        for (size_t i = 0; i < fList.size(); i++) {
            if (int32(i) != index && fList[i]->IsSelected()) {
                fList[i]->Deselect();
                InvalidateItem(int32(i));
                changed = true;
            }
        }
    }
    // The keyboard row moves even when the selection stays the same. The old row is invalidated
    // first, while fKeyboardItem still points at it.
    if (item != fKeyboardItem) {
        _InvalidateKeyboardRow();
        fKeyboardItem = item;
    }
    if (!changed)
        return;
    item->Select();
    InvalidateItem(index);
    _SelectionChanged();
}

void BListView::Select(int32 from, int32 to, bool extend)
{
    // The ends may come in either order and may lie outside the list: in a list of 6 rows, 7 and 3
    // become 3 to 5.
    if (from > to)
        std::swap(from, to);
    from = std::max(from, int32(0));
    to = std::min(to, CountItems() - 1);
    if (from > to)
        return;
    // Only one row can be selected here, so the range shrinks to its last row after sorting and
    // clamping.
    if (fType == B_SINGLE_SELECTION_LIST) {
        Select(to, false);
        return;
    }
    bool changed = false;
    for (int32 i = 0; i < CountItems(); i++) {
        BListItem* item = fList[size_t(i)];
        // Inside the range every enabled row is wanted; outside it a row stays selected only with
        // extend. A disabled row in the range ends up unselected. The keyboard row is left alone,
        // so MouseDown sets it itself.
        bool wanted = i >= from && i <= to ? item->IsEnabled() : extend && item->IsSelected();
        if (wanted != item->IsSelected()) {
            wanted ? item->Select() : item->Deselect();
            InvalidateItem(i);
            changed = true;
        }
    }
    if (changed)
        _SelectionChanged();
}

void BListView::Deselect(int32 index)
{
    BListItem* item = ItemAt(index);
    if (item == nullptr || !item->IsSelected())
        return;
    item->Deselect();
    InvalidateItem(index);
    _SelectionChanged();
}

void BListView::DeselectAll()
{
    DeselectExcept(-1, -1);
}

// Both ends are inclusive. DeselectAll passes -1 for both, which spares no row.
void BListView::DeselectExcept(int32 exceptFrom, int32 exceptTo)
{
    bool changed = false;
    for (int32 i = 0; i < CountItems(); i++) {
        if ((i < exceptFrom || i > exceptTo) && fList[size_t(i)]->IsSelected()) {
            fList[size_t(i)]->Deselect();
            InvalidateItem(i);
            changed = true;
        }
    }
    if (changed)
        _SelectionChanged();
}

void BListView::SelectionChanged() {}

void BListView::_SelectionChanged()
{
    SelectionChanged();
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Selection);
    // The test is needed because Invoke with nullptr is how an invocation is asked for, as a
    // double click does; without it, a list with no selection message would invoke on every
    // change.
    if (fSelectionMessage != nullptr)
        Invoke(fSelectionMessage.get());
}

status_t BListView::Invoke(BMessage* message)
{
    // The lambda captures nothing and reaches the list through the source pointer. Rows 1 and 4
    // selected add "index" twice, 1 and then 4; with no selection none is added.
    return InvokeStamped(message, this, [](BMessage* copy, const void* source) {
        auto* list = static_cast<const BListView*>(source);
        for (int32 i = 0, row; (row = list->CurrentSelection(i)) >= 0; i++)
            copy->AddInt32("index", row);
    });
}

void BListView::SetSelectionMessage(BMessage* message)
{
    fSelectionMessage.reset(message);
}

void BListView::SetInvocationMessage(BMessage* message)
{
    SetMessage(message);
}

uint32 BListView::SelectionCommand() const
{
    return fSelectionMessage != nullptr ? fSelectionMessage->what : 0;
}

void BListView::SetListType(list_view_type type)
{
    if (type == fType)
        return;
    // Set before any row is deselected, so a SelectionChanged hook already sees the new type.
    fType = type;
    if (type == B_SINGLE_SELECTION_LIST) {
        // Only the first selected row survives the change to single selection. With none selected
        // this is -1, and DeselectExcept finds nothing to do.
        int32 first = CurrentSelection(0);
        DeselectExcept(first, first);
    }
}

void BListView::ScrollToSelection()
{
    _ScrollToShow(CurrentSelection(0));
}

void BListView::_ScrollToShow(int32 index)
{
    if (index < 0 || index >= CountItems())
        return;
    _FitScrollBar();
    // The frame and bounds are read after the fit, in case it moved the view. With bounds from 0
    // to 99, a row from 112 to 127 scrolls to 28, which puts its bottom on the last visible pixel.
    BRect frame = ItemFrame(index);
    BRect bounds = Bounds();
    if (frame.top < bounds.top)
        ScrollTo(BPoint(bounds.left, frame.top));
    else if (frame.bottom > bounds.bottom)
        ScrollTo(BPoint(bounds.left, frame.bottom - bounds.Height()));
}

// --- Drawing ---

bool BListView::_ShowsFocus() const
{
    return IsFocus() && Window() != nullptr && Window()->IsActive();
}

int32 BListView::KeyboardIndex() const
{
    return fKeyboardItem != nullptr ? IndexOf(fKeyboardItem) : -1;
}

// Call it before fKeyboardItem changes, to erase the old frame, and after, to draw the new one.
// While no focus is shown there is no frame to redraw.
void BListView::_InvalidateKeyboardRow()
{
    if (fKeyboardItem != nullptr && _ShowsFocus())
        InvalidateItem(IndexOf(fKeyboardItem));
}

void BListView::DrawItem(BListItem* item, BRect itemRect, bool complete)
{
    item->DrawItem(this, itemRect, complete);
}

void BListView::Draw(BRect updateRect)
{
    // Cleared before the items draw, so that a change made while drawing can queue another redraw.
    fRedrawQueued = false;
    // Also brings the layout up to date, which the direct reads of fTops below rely on.
    _FitScrollBar();
    if (fList.empty())
        return;
    int32 first = std::max(int32(0), IndexOf(BPoint(updateRect.left, updateRect.top)));
    for (int32 i = first; i < CountItems() && fTops[size_t(i)] <= updateRect.bottom; i++) {
        // Each row gets its own drawing state, so colours or a font set by one item do not carry
        // over to the next.
        PushState();
        DrawItem(fList[size_t(i)], ItemFrame(i), false);
        PopState();
    }
    // Drawn after the rows, which would otherwise paint over the frame.
    if (_ShowsFocus()) {
        int32 row = KeyboardIndex();
        // Around the whole row, as wide as its highlight.
        if (row >= 0 && ItemFrame(row).Intersects(updateRect))
            look::focus_frame(this, ItemFrame(row));
    }
}

// --- Input ---

void BListView::MakeFocus(bool focus)
{
    BView::MakeFocus(focus);
    BPrivate::scroll_view_focus_changed(this, focus);
    // Does not go through _InvalidateKeyboardRow: when the focus leaves, _ShowsFocus is already
    // false, yet the old frame still has to be erased.
    if (fKeyboardItem != nullptr)
        InvalidateItem(IndexOf(fKeyboardItem));
}

void BListView::WindowActivated(bool)
{
    if (IsFocus() && fKeyboardItem != nullptr)
        InvalidateItem(IndexOf(fKeyboardItem));
}

void BListView::MoveKeyboardTo(int32 index)
{
    BListItem* item = ItemAt(index);
    if (item == nullptr)
        return;
    if (item != fKeyboardItem) {
        _InvalidateKeyboardRow();
        fKeyboardItem = item;
        _InvalidateKeyboardRow();
    }
    // A disabled row takes the keyboard frame but leaves the selection where it was; either way it
    // is scrolled into view.
    if (item->IsEnabled())
        Select(index);
    _ScrollToShow(index);
}

void BListView::MouseDown(BPoint where)
{
    if ((Flags() & B_NAVIGABLE) && !IsFocus())
        MakeFocus(true);
    int32 index = IndexOf(where);
    BListItem* item = ItemAt(index);
    if (item == nullptr)
        return;
    // Without a window or a current message the press counts as a single click with no modifiers.
    int32 clicks = 1;
    int32 held = 0;
    if (BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr) {
        message->FindInt32("clicks", &clicks);
        message->FindInt32("modifiers", &held);
    }
    if (!item->IsEnabled()) {
        if (item != fKeyboardItem) {
            _InvalidateKeyboardRow();
            fKeyboardItem = item;
            _InvalidateKeyboardRow();
        }
        return;
    }
    // The first click selects the row and the second finds it selected and invokes. A double click
    // on a row that is not selected is handled like a single one.
    if (clicks >= 2 && item->IsSelected()) {
        Invoke();
        return;
    }
    if (fType == B_MULTIPLE_SELECTION_LIST && (held & B_SHIFT_KEY)) {
        // The range runs from the keyboard row, or just covers the clicked row when there is none.
        // With the keyboard row at 2, a Shift click on 5 adds rows 2 to 5, and row 5 is the next
        // anchor.
        int32 anchor = KeyboardIndex() >= 0 ? KeyboardIndex() : index;
        Select(anchor, index, true);
        fKeyboardItem = item;
    } else if (fType == B_MULTIPLE_SELECTION_LIST && (held & B_COMMAND_KEY)) {
        // Selecting moves the keyboard row here, while deselecting leaves it where it was.
        if (item->IsSelected())
            Deselect(index);
        else
            Select(index, true);
    } else {
        Select(index);
    }
}

void BListView::SetTypeAheadClock(BTypeAhead::Clock clock)
{
    fTypeAhead.SetClock(std::move(clock));
}

int32 BListView::EnabledRowNear(int32 index, int32 direction) const
{
    // The second pass turns round and starts from index again. With rows 3 and 4 of five disabled,
    // a search from 4 downwards finds row 2, and so does one upwards, after its first pass runs
    // off the end.
    for (int32 pass = 0; pass < 2; pass++, direction = -direction) {
        for (int32 i = index; i >= 0 && i < CountItems(); i += direction) {
            if (fList[size_t(i)]->IsEnabled())
                return i;
        }
    }
    return index;
}

int32 BListView::BestTypeAheadMatch(const std::vector<BListItem*>& items, const std::string& typed)
{
    int32 best = -1;
    int32 bestRank = kMatchNone;
    for (size_t i = 0; i < items.size(); i++) {
        int32 rank = items[i]->TypeAheadRank(typed);
        // A lower rank is better, and an equal one does not replace the row found earlier, so list
        // order settles ties. An exact match ends the search.
        if (rank == kMatchNone || (best >= 0 && rank >= bestRank))
            continue;
        best = int32(i);
        bestRank = rank;
        if (rank == kMatchExact)
            break;
    }
    return best;
}

bool BListView::TypeAheadTo(const std::string& typed)
{
    int32 row = BestTypeAheadMatch(fList, typed);
    if (row < 0)
        return false;
    MoveKeyboardTo(row);
    return true;
}

bool BListView::TypeAheadKey(const char* bytes, int32 numBytes)
{
    int32 held = 0;
    if (BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr)
        message->FindInt32("modifiers", &held);
    // Reads the first byte, so numBytes must be at least 1, which KeyDown checks. Unsigned,
    // because a plain char may be negative above 0x7F and would fail the comparisons below.
    auto first = static_cast<unsigned char>(bytes[0]);
    if (numBytes == 1 && first == B_BACKSPACE) {
        fTypeAhead.Reset();
        return true;
    }
    // Several bytes count as a character if the first can lead a UTF-8 sequence, which starts at
    // 0xC2; a single byte must be printable ASCII. Arrow and Enter keys are control codes below
    // space, so they reset the text and go back to the caller.
    bool character =
        numBytes > 1 ? first >= 0xC2 : first > B_SPACE && first != B_DELETE && first < 0x80;
    if (numBytes == 1 && first == B_SPACE)
        character = fTypeAhead.IsTyping();
    if ((held & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0 || !character) {
        fTypeAhead.Reset();
        return false;
    }
    // A miss leaves the rows as they are; the text stays, so that typing
    // on does not jump to a match of its tail.
    (void)TypeAheadTo(fTypeAhead.Add(bytes, numBytes));
    return true;
}

void BListView::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes < 1 || fList.empty()) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // Asked first, so that a navigation key ends the typed text before it moves the row.
    if (TypeAheadKey(bytes, numBytes))
        return;
    if (numBytes != 1) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    int32 current = KeyboardIndex();
    if (current < 0)
        current = CurrentSelection(0);
    // The rows that fit, less one, so that a row of the old page stays in sight. A view of 160
    // pixels with 16-pixel rows moves by 9; a very small view still moves by 1.
    int32 page = std::max(int32(1), int32((Bounds().Height() + 1) / _RowStep()) - 1);
    int32 last = CountItems() - 1;
    switch (bytes[0]) {
    case B_UP_ARROW:
        // With neither a keyboard row nor a selection, Up enters the list from the bottom and Down
        // from the top.
        MoveKeyboardTo(current < 0 ? last : std::max(int32(0), current - 1));
        break;
    case B_DOWN_ARROW:
        MoveKeyboardTo(current < 0 ? 0 : std::min(last, current + 1));
        break;
    // The selection goes along: the nearest row that can be selected.
    case B_PAGE_UP:
        MoveKeyboardTo(EnabledRowNear(std::max(int32(0), current - page), -1));
        break;
    case B_PAGE_DOWN:
        // No current row counts as row 0, so the -1 does not shorten the page.
        MoveKeyboardTo(EnabledRowNear(std::min(last, std::max(current, int32(0)) + page), 1));
        break;
    case B_HOME:
        MoveKeyboardTo(EnabledRowNear(0, 1));
        break;
    case B_END:
        MoveKeyboardTo(EnabledRowNear(last, -1));
        break;
    case B_ENTER:
        if (CurrentSelection(0) >= 0)
            Invoke();
        break;
    default:
        BView::KeyDown(bytes, numBytes);
        break;
    }
}
