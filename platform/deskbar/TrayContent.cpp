// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskbar/TrayContent.h"

#include <cctype>
#include <memory>

#include "deskbar/TrayItem.h"
#include "interface/Bitmap.h"
#include "interface/MenuItem.h"
#include "interface/PopUpMenu.h"
#include "interface/View.h"

namespace deskbar
{

StatusPixmap status_pixmap(const BBitmap& bitmap)
{
    StatusPixmap pixmap;
    BRect bounds = bitmap.Bounds();
    // BRect edges are inclusive: a bitmap 16 pixels wide has bounds from 0 to 15 and a Width() of
    // 15, hence the 1.
    pixmap.width = int32(bounds.Width()) + 1;
    pixmap.height = int32(bounds.Height()) + 1;
    pixmap.argb.resize(size_t(pixmap.width) * size_t(pixmap.height) * 4);
    const auto* bits = static_cast<const uint8*>(bitmap.Bits());
    uint8* out = pixmap.argb.data();
    for (int32 y = 0; y < pixmap.height; y++) {
        // In memory a pixel is blue, green, red, alpha.
        const uint8* row = bits + ptrdiff_t(y) * bitmap.BytesPerRow();
        // The output is packed, so out simply runs on, while each source row is found through
        // BytesPerRow, which may include padding.
        for (int32 x = 0; x < pixmap.width; x++, out += 4) {
            const uint8* p = row + x * 4;
            out[0] = p[3];
            out[1] = p[2];
            out[2] = p[1];
            out[3] = p[0];
        }
    }
    return pixmap;
}

StatusContent tray_status_content(BView* view, BTrayItem* item)
{
    StatusContent content;
    content.title = view->Name();
    content.id = content.title;
    // tolower is undefined for most negative values, which bytes above 127 become where char is
    // signed.
    for (char& c : content.id)
        c = char(tolower(static_cast<unsigned char>(c)));
    for (int32 size : kStatusIconSizes) {
        // The caller owns the picture. A size without a valid one is left out, so icons can be
        // shorter than kStatusIconSizes, even empty.
        std::unique_ptr<BBitmap> picture(item->TrayPicture(size));
        if (picture != nullptr && picture->IsValid())
            content.icons.push_back(status_pixmap(*picture));
    }
    item->GetTrayToolTip(&content.toolTipTitle, &content.toolTipText);
    content.needsAttention = item->TrayNeedsAttention();
    if (BPopUpMenu* menu = item->TrayMenu()) {
        // Each top-level item gets an entry, separators too, so positions here match those in the
        // menu; skipping one would shift the index of the later ones.
        for (int32 i = 0; i < menu->CountItems(); i++) {
            BMenuItem* entry = menu->ItemAt(i);
            StatusMenuEntry one;
            one.separator = dynamic_cast<BSeparatorItem*>(entry) != nullptr;
            if (!one.separator) {
                one.label = entry->Label();
                one.enabled = entry->IsEnabled();
                one.checked = entry->IsMarked();
            }
            content.menu.push_back(one);
        }
    }
    return content;
}

} // namespace deskbar
