// SPDX-License-Identifier: GPL-3.0-or-later
// An alert box: a modal window with an icon, a text and one to three
// buttons, the last of which is the default button (Enter).
//
// Layout: the icon (info, idea, warning or stop, drawn by the kit) sits on
// a darker stripe at the left; the text wraps to the width beside it; the
// buttons sit in a row at the bottom right, the last one rightmost. With
// B_OFFSET_SPACING the first button stands apart at the left. Button
// widths: B_WIDTH_AS_USUAL (each at least the usual width, wider for a long
// label), B_WIDTH_FROM_WIDEST (all as wide as the widest of those),
// B_WIDTH_FROM_LABEL (each just as wide as its label).
//
// Keys: SetShortcut(index, key) makes a plain key (B_ESCAPE, or a letter
// in either case) press that button. An alert with one button also takes
// Escape for it.
//
// Lifecycle: Go() shows the alert, waits until a button is pressed and
// returns its index; Go(invoker) shows it and returns B_OK at once, and
// when a button is pressed sends the invoker's message with the int32
// "which" (the index) added; the alert owns the invoker (nullptr: nothing
// is sent). Either way the alert deletes itself when it closes, so the
// pointer must not be used after Go. Closed without a button (the
// application quitting), it answers what Escape would choose, or -1 when
// no button takes Escape.
//
// Threads: construct and call Go on any thread that is not the alert's;
// Go() may be called on a window's thread, which keeps drawing meanwhile.
#pragma once

#include <memory>

#include "interface/InterfaceDefs.h"
#include "interface/Window.h"

class BBitmap;
class BButton;
class BInvoker;
class BTextView;

enum alert_type : uint32 {
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT,
    B_IDEA_ALERT,
    B_WARNING_ALERT,
    B_STOP_ALERT,
};

enum button_spacing : uint32 {
    B_EVEN_SPACING = 0,
    B_OFFSET_SPACING,
};

namespace BPrivate
{
struct AlertResult;
}

class BAlert : public BWindow
{
public:
    BAlert(const char* title, const char* text, const char* button1,
           const char* button2 = nullptr, const char* button3 = nullptr,
           button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
    BAlert(const char* title, const char* text, const char* button1, const char* button2,
           const char* button3, button_width width, button_spacing spacing,
           alert_type type = B_INFO_ALERT);
    ~BAlert() override;

    // Index 0 to 2; a key of 0 removes the shortcut.
    void SetShortcut(int32 index, char key);
    char Shortcut(int32 index) const;

    // The pressed button's index (see above); -1 when the alert was shown
    // already.
    int32 Go();
    // B_OK, or B_NOT_ALLOWED when the alert was shown already (the invoker
    // is then deleted).
    status_t Go(BInvoker* invoker);

    int32 CountButtons() const { return fButtonCount; }
    BButton* ButtonAt(int32 index) const;
    BTextView* TextView() const { return fTextView; }
    alert_type Type() const { return fType; }

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

private:
    void _Init(const char* text, const char* const labels[3], button_width width,
               button_spacing spacing, alert_type type);
    // The button a key presses, or -1.
    int32 _ButtonForKey(uint8 key) const;
    // Records the answer, sends the invoker's message, tells whoever waits,
    // and with `quit` ends the alert.
    void _Done(int32 index, bool quit);

    alert_type fType;
    BTextView* fTextView = nullptr;
    BButton* fButtons[3] = {};
    int32 fButtonCount = 0;
    char fKeys[3] = {};
    std::unique_ptr<BInvoker> fInvoker;
    std::shared_ptr<BPrivate::AlertResult> fResult;
    bool fStarted = false;
    bool fDone = false;
};
