// SPDX-License-Identifier: GPL-3.0-or-later
// The tooltip of an item in the XEmbed tray, where the tray shows only the
// item's window (a StatusNotifierItem host shows the item's tooltip
// itself): a small frameless window with the item's tooltip title in bold
// and its text below, one line per '\n'. It comes once the pointer has
// rested on the icon for kToolTipDelay and goes when the pointer leaves the
// icon or a button is pressed; after a press it stays away until the
// pointer comes onto the icon again.
//
// Ownership and threads: the tray icon's window owns the TrayToolTip and
// calls it on its own thread only; the delay arrives there as
// kMsgShowToolTip. The tip's window is a window of its own, which the
// TrayToolTip asks to quit when the tip goes (and when it is deleted).
#pragma once

#include <memory>
#include <string>

#include "app/Messenger.h"
#include "interface/Rect.h"
#include "support/SupportDefs.h"

class BMessage;
class BMessageRunner;
class BWindow;

namespace deskbar
{

// How long the pointer rests on the icon before the tip shows.
constexpr bigtime_t kToolTipDelay = 700000;
// Posted to the owner's window once the delay has passed.
constexpr uint32 kMsgShowToolTip = four_cc("_TTS");
// The title of the tip's window.
constexpr char kToolTipTitle[] = "Tooltip";

// The tip's frame, `width` x `height` units, for an icon at `icon` on
// `screen` (all in screen units, frames as BRects give them): just below
// the icon, or just above it when it does not fit below; its left edge at
// the icon's, moved left as far as the screen's right edge asks, never past
// the screen's left edge.
BRect tool_tip_frame(BRect icon, float width, float height, BRect screen);

class TrayToolTip
{
public:
    // `owner`: the tray icon's window, which receives kMsgShowToolTip.
    explicit TrayToolTip(BWindow* owner);
    ~TrayToolTip();
    TrayToolTip(const TrayToolTip&) = delete;
    TrayToolTip& operator=(const TrayToolTip&) = delete;

    // The pointer moved on the icon: the delay starts again, unless the tip
    // is shown or a press sent it away.
    void PointerMoved();
    // The pointer came onto the icon from elsewhere (also from a menu that
    // closed over it): a new rest, whatever a press did before.
    void PointerEntered();
    // The pointer left the icon: the tip goes, and may come again.
    void PointerLeft();
    // A button was pressed on the icon: the tip goes until the pointer has
    // left the icon.
    void ButtonPressed();
    // The icon is hidden: the tip goes.
    void Hide();
    // Whether `message` (a kMsgShowToolTip) is the delay still running: the
    // tip is then to be shown.
    bool IsDue(const BMessage* message) const;
    // Shows the tip beside `icon` (screen units); nothing while there is no
    // title and no text. A tip shown with other words is shown anew.
    void Show(BRect icon, const std::string& title, const std::string& text);
    bool IsShown() const { return fWindow.IsValid(); }

private:
    void _CloseWindow();

    BWindow* fOwner;
    std::unique_ptr<BMessageRunner> fDelay;
    BMessenger fWindow; // the tip's window while it is shown
    std::string fTitle; // what it shows
    std::string fText;
    bool fPressed = false;
    int32 fSerial = 0; // of the delay last started
};

} // namespace deskbar
