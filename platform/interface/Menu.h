// SPDX-License-Identifier: GPL-3.0-or-later
// A menu: a view that lists items (BMenuItem) in a column or a row, with a
// check mark where an item is marked and one item highlighted under the
// pointer. A BPopUpMenu shows it in a window of its own (BPopUpMenu::Go).
//
// Ownership: the menu owns its items; RemoveItem hands one back.
//
// Threads: like any view, a menu belongs to the thread of the window it is
// in, and to its creator while it is in none (a closed pop-up menu).
//
// Radio mode: choosing an item marks it and clears the others' marks.
// Label from marked only records the wish (there is no menu field or menu
// bar whose label could follow the marked item); it turns radio mode on,
// as a menu whose label names the marked item must keep one marked.
#pragma once

#include <memory>
#include <vector>

#include "interface/MenuItem.h"
#include "interface/View.h"

enum menu_layout : uint32 {
    B_ITEMS_IN_ROW = 0,
    B_ITEMS_IN_COLUMN,
};

namespace BPrivate
{
class MenuWindow;
}

class BPopUpMenu;

class BMenu : public BView
{
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BMenu() override;

    // False (and nothing changes) for nullptr or an item in another menu;
    // the menu takes the item over otherwise. The index is clamped to the
    // end.
    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    bool AddSeparatorItem();
    // Hands the item back to the caller; false when it is not in the menu.
    bool RemoveItem(BMenuItem* item);
    BMenuItem* RemoveItem(int32 index);

    int32 CountItems() const { return int32(fItems.size()); }
    BMenuItem* ItemAt(int32 index) const;
    int32 IndexOf(const BMenuItem* item) const; // -1 when not in the menu
    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindItem(uint32 command) const;
    BMenuItem* FindMarked() const;

    // Every item's target; the first error, or B_OK.
    status_t SetTargetForItems(BHandler* target);
    status_t SetTargetForItems(BMessenger messenger);

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    virtual void SetRadioMode(bool on);
    bool IsRadioMode() const { return fRadioMode; }
    virtual void SetLabelFromMarked(bool on);
    bool IsLabelFromMarked() const { return fLabelFromMarked; }
    menu_layout Layout() const { return fLayout; }

    void Draw(BRect updateRect) override;
    // The size that shows every item whole.
    void GetPreferredSize(float* width, float* height) override;
    void FrameResized(float width, float height) override;

private:
    friend class BMenuItem;
    friend class BPopUpMenu;
    friend class BPrivate::MenuWindow;

    // Gives every item its frame for the menu's current size.
    void _Layout();
    // The same for a menu in a window; others are laid out when sized or
    // opened.
    void _LayoutIfShown();
    // The enabled item whose frame holds the point, or nullptr.
    BMenuItem* _ItemAt(BPoint where) const;
    BMenuItem* _Selected() const;
    // Highlights the item (nullptr: none), redrawing only the two items.
    void _Select(BMenuItem* item);
    // The next enabled item from the highlighted one (direction +1 or -1).
    void _SelectNext(int32 direction);
    // An item's state changed: relayout when its size may have changed.
    void _ItemChanged(BMenuItem* item, bool sizeChanged);
    // Marks the chosen item in radio mode.
    void _Chosen(BMenuItem* item);

    std::vector<std::unique_ptr<BMenuItem>> fItems;
    menu_layout fLayout;
    bool fEnabled = true;
    bool fRadioMode = false;
    bool fLabelFromMarked = false;
};
