// SPDX-License-Identifier: GPL-3.0-or-later
// What a StatusNotifierItem shows of a tray item: its pictures at the sizes
// panels use, its tooltip, its menu's entries, its name.
//
// Threads: on the item's window thread (the calls reach the item's view).
#pragma once

#include "deskbar/StatusNotifierItem.h"

class BBitmap;
class BTrayItem;
class BView;

namespace deskbar
{

// The picture sizes published: the usual panel sizes (16 to 24), and
// larger ones for HiDPI panels and hosts that scale down.
constexpr int32 kStatusIconSizes[] = {16, 22, 24, 32, 48, 64};

// The bitmap (B_RGB32 or B_RGBA32) as ARGB32 in network byte order.
StatusPixmap status_pixmap(const BBitmap& bitmap);

// The content of `item`, which is `view`: the pictures at every size of
// kStatusIconSizes, the tooltip, the menu's entries, the view's name as
// the title and in lower case as the id.
StatusContent tray_status_content(BView* view, BTrayItem* item);

} // namespace deskbar
