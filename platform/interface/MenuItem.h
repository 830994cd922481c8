// SPDX-License-Identifier: GPL-3.0-or-later
// The items of a menu: a label with an optional check mark and keyboard
// shortcut, and a message sent to a target when the item is chosen
// (BInvoker); and the separator between groups of items.
//
// Ownership: a menu owns the items added to it and deletes them with
// itself; an item is in at most one menu. The item owns its message.
//
// Threads: an item belongs to its menu. While the menu is closed that is
// the thread that owns the menu; while a pop-up menu is open it is the
// menu's window, so change an open menu's items only with the menu's
// looper locked (BMenu::LockLooper).
//
// The shortcut is only shown beside the label ("Alt+D": the Command key is
// Alt on Linux); a pop-up menu does not bind it. Windows bind keys with
// BWindow::AddShortcut.
#pragma once

#include <string>

#include "interface/Invoker.h"
#include "interface/Rect.h"

class BMenu;

namespace BPrivate
{
class MenuWindow;
}

class BMenuItem : public BInvoker
{
public:
    // Takes ownership of the message (nullptr: the item sends nothing).
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    ~BMenuItem() override;

    virtual void SetLabel(const char* label);
    virtual void SetEnabled(bool enabled);
    // A check mark left of the label. In a menu in radio mode, marking an
    // item clears the mark of the others.
    virtual void SetMarked(bool marked);
    virtual void SetShortcut(char shortcut, uint32 modifiers);

    const char* Label() const { return fLabel.c_str(); }
    // False also while the item's menu is disabled.
    bool IsEnabled() const;
    bool IsMarked() const { return fMarked; }
    // An item whose mark was ever set (on or off) is one that can carry a
    // check mark: a reader calls it a check item even while it is clear.
    bool IsCheckable() const { return fCheckable; }
    char Shortcut(uint32* modifiers = nullptr) const;
    BMenu* Menu() const { return fMenu; }
    // In the menu's coordinates; invalid while the item is in no menu.
    BRect Frame() const { return fFrame; }
    // Highlighted: under the pointer, or chosen by the arrow keys.
    bool IsSelected() const { return fSelected; }

    // Sends a copy of the message (or of the item's) with int64 "when",
    // pointer "source" (this item) and int32 "index" (its place in the
    // menu) added. Errors as BInvoker::Invoke.
    status_t Invoke(BMessage* message = nullptr) override;

protected:
    // The room the label and the shortcut take, without the margins.
    virtual void GetContentSize(float* width, float* height);
    virtual void Draw();
    virtual void DrawContent();
    virtual void Highlight(bool highlight);
    // Where the label starts: the left of its text and its baseline.
    BPoint ContentLocation() const;

private:
    friend class BMenu;
    friend class BPrivate::MenuWindow;

    // The message that choosing the item sends and where it goes, for
    // delivery after the menu has closed.
    bool _PrepareInvoke(BMessage* message, BMessage* delivery) const;
    void _Changed();
    // The shortcut as it is shown ("Alt+D"), empty without one.
    std::string _ShortcutText() const;

    std::string fLabel;
    BMenu* fMenu = nullptr;
    BRect fFrame;
    char fShortcut = 0;
    uint32 fModifiers = 0;
    bool fEnabled = true;
    bool fMarked = false;
    bool fCheckable = false;
    bool fSelected = false;
};

// A line between groups of items; never enabled, never chosen.
class BSeparatorItem : public BMenuItem
{
public:
    BSeparatorItem();
    ~BSeparatorItem() override;

    void SetEnabled(bool enabled) override;

protected:
    void GetContentSize(float* width, float* height) override;
    void Draw() override;
};
