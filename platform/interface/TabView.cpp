// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/TabView.h"

#include <algorithm>
#include <cmath>

#include "interface/ControlLook.h"
#include "interface/Window.h"

namespace look = BPrivate::look;

namespace
{

constexpr float kBorder = 2;     // the container's frame
constexpr float kTabInset = 6;   // from the left edge to the first tab
constexpr float kLabelPad = 12;  // each side of a label
constexpr float kUsualTab = 100; // B_WIDTH_AS_USUAL
constexpr float kLowered = 2;    // unselected tabs sit this much lower

} // namespace

// --- BTab ---

BTab::BTab(BView* tabView)
    : fView(tabView)
{
}

BTab::~BTab()
{
    // A page still in its container leaves it before it is deleted.
    if (fView != nullptr)
        fView->RemoveSelf();
}

// An explicitly set empty label counts as a label and hides the page's name. The result is null
// when there is neither a label nor a page, so callers check for it.
const char* BTab::Label() const
{
    if (fHasLabel)
        return fLabel.c_str();
    return fView != nullptr ? fView->Name() : nullptr;
}

void BTab::SetLabel(const char* label)
{
    // Null drops the label and brings back the page's name.
    fLabel = label != nullptr ? label : "";
    fHasLabel = label != nullptr;
}

void BTab::SetView(BView* view)
{
    // Setting the same page again must stop here: reset() with the pointer already held would
    // delete the page and keep a dangling pointer to it.
    if (view == fView.get())
        return;
    if (fView != nullptr)
        fView->RemoveSelf();
    fView.reset(view);
}

void BTab::Select(BView* owner)
{
    // The tab is marked as selected even when it has no page to show.
    fSelected = true;
    if (fView == nullptr || owner == nullptr || fView->Parent() == owner)
        return;
    // A page that waited outside missed the container's resizes (a window
    // that grew for its texts): it fills the container again.
    BRect inside = owner->Bounds();
    fView->MoveTo(0, 0);
    fView->ResizeTo(inside.Width(), inside.Height());
    owner->AddChild(fView.get());
}

// The page only leaves its parent here; fView still owns it, so it can be shown again later.
void BTab::Deselect()
{
    fSelected = false;
    if (fView != nullptr)
        fView->RemoveSelf();
}

void BTab::DrawTab(BView* owner, BRect frame, tab_position position, bool)
{
    bool front = position == B_TAB_FRONT;
    // For a frame from 0 to 20, an unselected tab covers 2 to 19 and leaves row 20 to the
    // container's line.
    if (!front) {
        // Behind the container's top line, which stays whole under it.
        frame.top += kLowered;
        frame.bottom -= 1;
    }
    // The front tab has the container's own colour and is filled down to its bottom row, so tab
    // and page area look like one surface.
    rgb_color fill = front ? look::panel() : look::trough();
    owner->SetHighColor(fill);
    owner->FillRect(BRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom));
    // Raised edges on three sides, the corners cut; the front tab opens
    // into the container below it.
    owner->BeginLineArray(5);
    owner->AddLine(BPoint(frame.left, frame.bottom), BPoint(frame.left, frame.top + 1),
                   look::shine());
    owner->AddLine(BPoint(frame.left + 1, frame.top), BPoint(frame.right - 1, frame.top),
                   look::shine());
    owner->AddLine(BPoint(frame.right, frame.top + 1), BPoint(frame.right, frame.bottom),
                   look::dark_shadow());
    owner->AddLine(BPoint(frame.right - 1, frame.top + 1), BPoint(frame.right - 1, frame.bottom),
                   look::shadow());
    owner->AddLine(BPoint(frame.left + 1, frame.top + 1), BPoint(frame.left + 1, frame.top + 1),
                   look::shine());
    owner->EndLineArray();
    DrawLabel(owner, frame);
}

namespace
{

// Where a tab's label starts: centred in the tab.
BPoint label_origin(BView* owner, BRect frame, const char* text)
{
    // In a frame from 6 to 105, 100 pixels wide, a label 40 wide starts at 36. The label and its
    // focus underline both take their origin from here, which keeps them lined up.
    float width = owner->StringWidth(text);
    return BPoint(std::floor(frame.left + (frame.Width() + 1 - width) / 2),
                  look::baseline(owner, frame.InsetByCopy(0, 1)));
}

} // namespace

void BTab::DrawLabel(BView* owner, BRect frame)
{
    if (const char* text = Label())
        look::label(owner, text, label_origin(owner, frame, text), fEnabled);
}

void BTab::DrawFocusMark(BView* owner, BRect frame)
{
    if (const char* text = Label())
        look::focus_underline(owner, label_origin(owner, frame, text), owner->StringWidth(text));
}

// --- BTabView ---

BTabView::BTabView(BRect frame, const char* name, button_width width, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , fTabWidth(width)
{
    SetViewColor(look::panel());
    SetLowColor(look::panel());
    // The height has to be known before _LayoutContainer() runs, since the container's top is
    // derived from it.
    fTabHeight = look::line_height(this) + 8;
    fContainer = new BView(BRect(0, 0, 0, 0), "view container", B_FOLLOW_ALL, 0);
    fContainer->SetViewColor(look::panel());
    _LayoutContainer();
    BView::AddChild(fContainer);
}

BTabView::~BTabView()
{
    // The tabs delete their pages, taking the shown one out of the
    // container first.
    fTabs.clear();
}

// Places the container inside the frame lines and below the tabs. With bounds 0, 0 to 199, 99 and
// a tab height of 20, it spans 2, 22 to 197, 97. It must run again whenever fTabHeight changes.
void BTabView::_LayoutContainer()
{
    BRect bounds = Bounds();
    BRect frame(bounds.left + kBorder, bounds.top + fTabHeight + kBorder, bounds.right - kBorder,
                bounds.bottom - kBorder);
    // A view too small for tabs and border would give a negative size; the container shrinks to a
    // zero-size rectangle instead.
    if (!frame.IsValid())
        frame = BRect(frame.left, frame.top, frame.left, frame.top);
    fContainer->MoveTo(frame.LeftTop());
    fContainer->ResizeTo(frame.Width(), frame.Height());
}

void BTabView::AttachedToWindow()
{
    // AddTab() already selects where it can, so this matters only when no tab could be selected
    // then, for example because it was disabled. Only the first tab is tried.
    if (fSelection < 0 && !fTabs.empty())
        Select(0);
}

void BTabView::AddTab(BView* target, BTab* tab)
{
    if (tab == nullptr)
        tab = new BTab;
    // With a null target, a tab that already has a page keeps it.
    if (target != nullptr)
        tab->SetView(target);
    if (BView* page = tab->View()) {
        BRect inside = fContainer->Bounds();
        page->MoveTo(0, 0);
        page->ResizeTo(inside.Width(), inside.Height());
    }
    // The tab must be in the list before Select(), which looks it up by index. While nothing is
    // selected, each tab added is tried, so a disabled first tab leaves the selection to the next
    // enabled one.
    fTabs.emplace_back(tab);
    if (fSelection < 0)
        Select(CountTabs() - 1);
    Invalidate(BRect(Bounds().left, Bounds().top, Bounds().right, Bounds().top + fTabHeight));
}

BTab* BTabView::RemoveTab(int32 index)
{
    if (index < 0 || index >= CountTabs())
        return nullptr;
    // Releasing the pointer first means erase() destroys an empty slot and not the tab, which now
    // belongs to the caller.
    BTab* tab = fTabs[size_t(index)].release();
    fTabs.erase(fTabs.begin() + index);
    if (index == fSelection) {
        tab->Deselect();
        // The following tab has moved into this index, so Select() would take it for the current
        // selection and return early if fSelection kept its value. Removing tab 1 of three selects
        // the former tab 2, now at 1; removing the last selects the one before it. If that
        // neighbour is disabled, nothing is selected.
        fSelection = -1;
        if (!fTabs.empty())
            Select(std::min(index, CountTabs() - 1));
    } else if (index < fSelection) {
        // The selected tab moved down by one: with 2 selected, removing 0 leaves the same tab
        // selected at 1.
        fSelection--;
    }
    Invalidate();
    return tab;
}

BTab* BTabView::TabAt(int32 index) const
{
    return index >= 0 && index < CountTabs() ? fTabs[size_t(index)].get() : nullptr;
}

BView* BTabView::ViewForTab(int32 index) const
{
    BTab* tab = TabAt(index);
    return tab != nullptr ? tab->View() : nullptr;
}

void BTabView::Select(int32 index)
{
    BTab* tab = TabAt(index);
    if (tab == nullptr || index == fSelection || !tab->IsEnabled())
        return;
    // The old page leaves before the new one enters, so the container holds one page at a time.
    // With no selection, TabAt(-1) gives null and there is nothing to take out.
    if (BTab* old = TabAt(fSelection))
        old->Deselect();
    fSelection = index;
    tab->Select(fContainer);
    // The strip includes the container's top line, whose gap moves along with the selected tab.
    Invalidate(BRect(Bounds().left, Bounds().top, Bounds().right, Bounds().top + fTabHeight));
    BPrivate::accessible_notify(Window(), this, BPrivate::AccessibleChange::Selection);
}

void BTabView::SetTabWidth(button_width width)
{
    fTabWidth = width;
    Invalidate();
}

void BTabView::SetTabHeight(float height)
{
    // A tab is kept at least one text line high.
    fTabHeight = std::max(height, look::line_height(this));
    _LayoutContainer();
    Invalidate();
}

float BTabView::_LabelWidthOf(int32 index) const
{
    const char* text = fTabs[size_t(index)]->Label();
    // A label 40.3 wide gives 41 + 24 = 65.
    return std::ceil(text != nullptr ? StringWidth(text) : 0) + 2 * kLabelPad;
}

float BTabView::_TabWidthOf(int32 index) const
{
    switch (fTabWidth) {
    case B_WIDTH_FROM_WIDEST: {
        float widest = 0;
        for (int32 i = 0; i < CountTabs(); i++)
            widest = std::max(widest, _LabelWidthOf(i));
        // Equal tabs while they all fit inside the view's last column;
        // past it a tab would be cut, and its label with it.
        bool fits = kTabInset + widest * float(CountTabs()) <= Bounds().Width();
        // Three tabs with a widest of 90 need 6 + 270 = 276: at a view width of 299 each is 90
        // wide, at 250 each falls back to its own label's width.
        return fits ? widest : _LabelWidthOf(index);
    }
    case B_WIDTH_FROM_LABEL:
        return _LabelWidthOf(index);
    default:
        // The usual 100 leaves 76 for the label; a longer one widens its tab.
        return std::max(kUsualTab, _LabelWidthOf(index));
    }
}

void BTabView::GetPreferredSize(float* width, float* height)
{
    if (width != nullptr) {
        // In the widest-label mode _TabWidthOf() depends on the view's present width, so label
        // widths are summed instead and the result does not change with the current size. Labels
        // needing 74 and 84 give a row of 170, returned as 169 because a view's width is one less
        // than its pixels.
        float row = 2 * kTabInset;
        for (int32 i = 0; i < CountTabs(); i++)
            row += fTabWidth == B_WIDTH_AS_USUAL ? _TabWidthOf(i) : _LabelWidthOf(i);
        *width = row - 1;
    }
    if (height != nullptr)
        *height = Bounds().Height();
}

BRect BTabView::TabFrame(int32 index) const
{
    // The empty rectangle is invalid, which DrawBox() relies on to draw an unbroken top line when
    // no tab is selected.
    if (index < 0 || index >= CountTabs())
        return BRect();
    BRect bounds = Bounds();
    float left = bounds.left + kTabInset;
    // Tabs touch without overlapping: at 100 each, the first covers 6 to 105 and the second 106 to
    // 205.
    for (int32 i = 0; i < index; i++)
        left += _TabWidthOf(i);
    // The tab's bottom is the container frame's top line.
    return BRect(left, bounds.top, left + _TabWidthOf(index) - 1, bounds.top + fTabHeight);
}

bool BTabView::_ShowsFocus() const
{
    return IsFocus() && Window() != nullptr && Window()->IsActive();
}

BRect BTabView::DrawBox(BRect selected)
{
    BRect box = Bounds();
    box.top += fTabHeight;
    // A raised frame two pixels wide; its top line opens under the
    // selected tab.
    BeginLineArray(8);
    AddLine(BPoint(box.left, box.bottom), BPoint(box.left, box.top), look::shine());
    if (selected.IsValid()) {
        AddLine(BPoint(box.left + 1, box.top), BPoint(selected.left, box.top), look::shine());
        AddLine(BPoint(selected.right, box.top), BPoint(box.right - 1, box.top), look::shine());
    } else {
        AddLine(BPoint(box.left + 1, box.top), BPoint(box.right - 1, box.top), look::shine());
    }
    AddLine(BPoint(box.right, box.top), BPoint(box.right, box.bottom), look::dark_shadow());
    AddLine(BPoint(box.right - 1, box.bottom), BPoint(box.left + 1, box.bottom),
            look::dark_shadow());
    AddLine(BPoint(box.right - 1, box.top + 1), BPoint(box.right - 1, box.bottom - 1),
            look::shadow());
    AddLine(BPoint(box.right - 2, box.bottom - 1), BPoint(box.left + 1, box.bottom - 1),
            look::shadow());
    EndLineArray();
    // The interior returned is the same area that _LayoutContainer() gives the container.
    return box.InsetByCopy(kBorder, kBorder);
}

void BTabView::DrawTabs()
{
    for (int32 i = 0; i < CountTabs(); i++) {
        if (i == fSelection)
            continue;
        fTabs[size_t(i)]->DrawTab(this, TabFrame(i), i == 0 ? B_TAB_FIRST : B_TAB_ANY, true);
    }
    // The selected tab is drawn after the others and after the box, so its open bottom edge ends
    // up on top.
    if (BTab* tab = TabAt(fSelection)) {
        BRect frame = TabFrame(fSelection);
        tab->DrawTab(this, frame, B_TAB_FRONT, true);
        if (_ShowsFocus())
            tab->DrawFocusMark(this, frame);
    }
}

void BTabView::Draw(BRect)
{
    DrawBox(TabFrame(fSelection));
    DrawTabs();
}

void BTabView::MouseDown(BPoint where)
{
    for (int32 i = 0; i < CountTabs(); i++) {
        if (TabFrame(i).Contains(where)) {
            // Select() ignores a disabled tab, so a click on one changes nothing.
            Select(i);
            return;
        }
    }
}

void BTabView::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && (bytes[0] == B_LEFT_ARROW || bytes[0] == B_RIGHT_ARROW)) {
        int32 step = bytes[0] == B_LEFT_ARROW ? -1 : 1;
        // Disabled tabs are skipped and the search stops at either end without wrapping. With no
        // selection (-1), Right starts at tab 0 and Left finds nothing.
        for (int32 i = fSelection + step; i >= 0 && i < CountTabs(); i += step) {
            if (fTabs[size_t(i)]->IsEnabled()) {
                Select(i);
                break;
            }
        }
        // An arrow key is used up here even when the selection could not move; other keys go to
        // the base class.
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BTabView::MakeFocus(bool focus)
{
    BView::MakeFocus(focus);
    // The focus mark lies in the tab strip, so the page area needs no redraw.
    Invalidate(BRect(Bounds().left, Bounds().top, Bounds().right, Bounds().top + fTabHeight));
}

void BTabView::WindowActivated(bool)
{
    // _ShowsFocus() also depends on the window being active, so the mark has to appear or vanish
    // here although the focus itself did not change.
    if (IsFocus())
        Invalidate(BRect(Bounds().left, Bounds().top, Bounds().right, Bounds().top + fTabHeight));
}
