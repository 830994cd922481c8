// SPDX-License-Identifier: GPL-3.0-or-later
// A tab view: a row of tabs over a framed container; each tab has a page
// view, and the page of the selected tab is shown in the container.
//
// AddTab sizes and places the page to fill the container, so a page built
// after it can lay itself out from its bounds. Only the selected page is
// a child of the container; the others wait, unattached, in their tabs.
// The first tab added is selected. A click on a tab selects it; with the
// focus, Left and Right select the tab beside.
//
// Ownership: the tab view owns its tabs, and each tab owns its page view
// (attached or not); RemoveTab hands the tab back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/View.h"

class BTabView;

enum tab_position : uint32 {
    B_TAB_FIRST = 999,
    B_TAB_FRONT,
    B_TAB_ANY,
};

class BTab
{
public:
    explicit BTab(BView* tabView = nullptr);
    virtual ~BTab();
    BTab(const BTab&) = delete;
    BTab& operator=(const BTab&) = delete;

    // The label; by default the page view's name.
    const char* Label() const;
    virtual void SetLabel(const char* label);
    bool IsSelected() const { return fSelected; }
    virtual void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsEnabled() const { return fEnabled; }
    // Takes ownership of the page (deleting an earlier one).
    virtual void SetView(BView* view);
    BView* View() const { return fView.get(); }

    // Puts the page into the owner's container, or takes it out.
    virtual void Select(BView* owner);
    virtual void Deselect();

    virtual void DrawTab(BView* owner, BRect frame, tab_position position, bool full = true);
    virtual void DrawLabel(BView* owner, BRect frame);
    virtual void DrawFocusMark(BView* owner, BRect frame);

private:
    friend class BTabView;

    std::unique_ptr<BView> fView; // also while attached: released on removal
    std::string fLabel;
    bool fHasLabel = false;
    bool fSelected = false;
    bool fEnabled = true;
};

class BTabView : public BView
{
public:
    BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
             uint32 resizingMode = B_FOLLOW_ALL,
             uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
                            B_FRAME_EVENTS | B_NAVIGABLE);
    ~BTabView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void WindowActivated(bool active) override;

    // Takes ownership of the page and the tab (a new tab when nullptr).
    virtual void AddTab(BView* target, BTab* tab = nullptr);
    virtual BTab* RemoveTab(int32 index);
    BTab* TabAt(int32 index) const;
    int32 CountTabs() const { return int32(fTabs.size()); }
    // Shows the tab's page; a bad index or a disabled tab changes nothing.
    virtual void Select(int32 index);
    int32 Selection() const { return fSelection; }
    BView* ViewForTab(int32 index) const;
    BView* ContainerView() const { return fContainer; }

    // B_WIDTH_FROM_WIDEST makes every tab as wide as the widest label
    // needs, as long as the row fits the view; a row that would not fit
    // (longer labels, a translation) gives each tab its own label's width.
    virtual void SetTabWidth(button_width width);
    button_width TabWidth() const { return fTabWidth; }
    virtual void SetTabHeight(float height);
    float TabHeight() const { return fTabHeight; }
    virtual BRect TabFrame(int32 index) const;
    // The narrowest width that shows every tab whole (each as wide as its
    // label, with the row's inset on both sides); the height is the view's.
    void GetPreferredSize(float* width, float* height) override;

    virtual void DrawTabs();
    virtual BRect DrawBox(BRect selectedTabFrame);

private:
    float _TabWidthOf(int32 index) const;
    float _LabelWidthOf(int32 index) const;
    void _LayoutContainer();
    bool _ShowsFocus() const;

    std::vector<std::unique_ptr<BTab>> fTabs;
    BView* fContainer;
    button_width fTabWidth;
    float fTabHeight;
    int32 fSelection = -1;
};
