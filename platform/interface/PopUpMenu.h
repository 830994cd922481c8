// SPDX-License-Identifier: GPL-3.0-or-later
// A menu that opens at a point of the screen in a pop-up window of its own
// (override-redirect on X11), tracks the pointer and the keyboard, and
// closes when an item is chosen, on a click outside it, or on Escape.
//
// Go(where, deliversMessage, openAnyway, clickToOpen, async):
//   - the menu's top-left corner goes to `where` (screen coordinates); a
//     menu that would leave the screen opens to the left of or above it;
//   - the enabled item under the pointer is highlighted; the arrow keys
//     move the highlight, Enter or Space chooses it, Escape closes;
//   - with a button held when the menu opens, releasing it chooses the item
//     under the pointer, unless the pointer is inside `clickToOpen`
//     (screen coordinates): then, as after a release outside the menu with
//     `openAnyway`, the menu stays open and a click chooses; a release
//     outside both without `openAnyway` closes the menu;
//   - with no button held, the menu opens only with `openAnyway`;
//   - a press outside the menu closes it without a choice;
//   - with `deliversMessage` the chosen item's message goes to its target
//     (see BMenuItem::Invoke), after the menu has left the screen.
// Synchronous Go waits until the menu closes and returns the chosen item
// (nullptr for none); the caller's window does not redraw meanwhile, so
// prefer the asynchronous form on a window's thread. Asynchronous Go returns
// nullptr at once; with SetAsyncAutoDestruct(true) the menu deletes itself
// once it has closed, and belongs to no one after Go.
//
// Ownership and threads: the caller owns the menu. Between Go and the close
// the menu is a view of the pop-up window and belongs to that window's
// thread; Go on a menu that is open does nothing and gives nullptr.
// Deleting an open menu closes it first (without a choice) and waits for its
// window to let go of it; do not delete it while holding that window's lock.
#pragma once

#include <memory>

#include "interface/Menu.h"

namespace BPrivate
{
struct MenuSession;

// Chooses item `index` of an open pop-up menu as Enter on it would (for
// assistive technology, which acts from another thread): false when the
// menu is not open or the item is not enabled. With the menu's window
// locked; the choice is made on the window's thread, soon.
bool choose_open_menu_item(BMenu* menu, int32 index);
} // namespace BPrivate

class BPopUpMenu : public BMenu
{
public:
    explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
                        menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BPopUpMenu() override;

    BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false,
                  bool async = false);
    BMenuItem* Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
                  bool async = false);

    // Whether the menu is open now (from Go until its window has let go
    // of it, its items marked): while it is, its items are not to be read
    // from the caller's thread.
    bool IsOpen() const;

    void SetAsyncAutoDestruct(bool on) { fAutoDestruct = on; }
    bool AsyncAutoDestruct() const { return fAutoDestruct; }

private:
    friend class BPrivate::MenuWindow;

    BMenuItem* _Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
                   bool async);
    // Closes an open menu without a choice and waits until its window has
    // let go of it.
    void _CloseAndWait();

    std::shared_ptr<BPrivate::MenuSession> fSession;
    bool fAutoDestruct = false;
};
