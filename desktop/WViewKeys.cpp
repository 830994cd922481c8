// SPDX-License-Identifier: GPL-3.0-or-later
// The applet's view and the keyboard: the context menu by the keyboard's
// Menu key or Shift-F10, as on the rest of the desktop, at the view's
// middle.
#include "app/Message.h"
#include "desktop/WView.h"
#include "interface/InterfaceDefs.h"
#include "interface/Window.h"

void WView::KeyDown(const char* bytes, int32 numBytes)
{
    BMessage* message = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    int32 key = 0;
    int32 held = 0;
    if (numBytes == 1 && bytes[0] == B_FUNCTION_KEY && message != nullptr &&
        message->FindInt32("key", &key) == B_OK) {
        (void)message->FindInt32("modifiers", &held);
        bool shift = (uint32(held) & B_SHIFT_KEY) != 0;
        if (key == B_CONTEXT_MENU_KEY || (key == B_F10_KEY && shift)) {
            BRect bounds = Bounds();
            OpenContext(BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2));
            return;
        }
    }
    BView::KeyDown(bytes, numBytes);
}
