// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WPictures.h"

#include <cstring>
#include <mutex>

#include "app/Message.h"
#include "app/Roster.h"
#include "desktop/WDefs.h"
#include "desktop/WTrayIcon.h"
#include "interface/Bitmap.h"
#include "interface/Font.h"
#include "server/DisplayServer.h"
#include "storage/File.h"
#include "storage/Resources.h"

namespace
{

constexpr uint32 kBitmapResourceType = four_cc("BBMP");
constexpr int32 kIconSizes[] = {16, 32, 48};

// Appends `picture` (B_RGB32 or B_RGBA32: B, G, R, A in memory) as one size
// of the icon.
void append_size(const BBitmap& picture, std::vector<uint32>* icon)
{
    // Bounds are inclusive: a picture 16 pixels wide has an IntegerWidth of 15, hence the + 1.
    int32 width = picture.Bounds().IntegerWidth() + 1;
    int32 height = picture.Bounds().IntegerHeight() + 1;
    icon->push_back(uint32(width));
    icon->push_back(uint32(height));
    for (int32 y = 0; y < height; y++) {
        // Rows are found by BytesPerRow, not by 4 * width, since a row may be padded.
        const auto* row =
            static_cast<const uint8*>(picture.Bits()) + ptrdiff_t(y) * picture.BytesPerRow();
        for (int32 x = 0; x < width; x++) {
            const uint8* p = row + 4 * x;
            // The pixel becomes one number with alpha on top: the bytes 10 20 30 FF (hex; B, G, R,
            // A) give 0xFF302010.
            icon->push_back(uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | p[0]);
        }
    }
}

} // namespace

std::unique_ptr<BBitmap> load_condition_picture(int32 id)
{
    entry_ref ref;
    BFile file;
    if (be_roster->FindApp(kAppSignature, &ref) != B_OK ||
        file.SetTo(ref.path.c_str(), B_READ_ONLY) != B_OK)
        return nullptr;
    BResources resources(&file);
    size_t size = 0;
    const void* data = resources.LoadResource(kBitmapResourceType, id, &size);
    BMessage archive;
    if (data == nullptr || archive.Unflatten(static_cast<const char*>(data), ssize_t(size)) != B_OK)
        return nullptr;
    auto picture = std::make_unique<BBitmap>(&archive);
    // The move is needed: the conditional makes a new unique_ptr from `picture`, which cannot be
    // copied.
    return picture->IsValid() ? std::move(picture) : nullptr;
}

std::vector<uint32> app_icon_data()
{
    std::unique_ptr<BBitmap> large = load_condition_picture(kSunPictureId);
    std::unique_ptr<BBitmap> small = load_condition_picture(kSmallSunPictureId);
    // Either picture missing gives no icon at all, not one with fewer sizes.
    if (large == nullptr || small == nullptr)
        return {};
    std::vector<uint32> icon;
    // The sizes are appended one after another, each as width, height and then width * height
    // pixels, so a 16 x 16 picture takes 258 values.
    for (int32 size : kIconSizes) {
        int32 own = small->Bounds().IntegerWidth() + 1;
        if (size == own) {
            append_size(*small, &icon);
        } else if (size == large->Bounds().IntegerWidth() + 1) {
            append_size(*large, &icon);
        } else {
            // Reached for a size that neither picture has. When scaling fails that size is left
            // out and the others stay.
            std::unique_ptr<BBitmap> scaled(scale_picture(*large, size));
            if (scaled != nullptr && scaled->IsValid())
                append_size(*scaled, &icon);
        }
    }
    return icon;
}

void read_view_files_ahead()
{
    // Finding the program by its signature reads its resource set.
    entry_ref ref;
    (void)be_roster->FindApp(kAppSignature, &ref);
    (void)be_plain_font->FaceId();
}

void install_app_icon()
{
    static std::once_flag once;
    // The one call is used up even when the icon comes back empty, so pictures that could not be
    // read are not tried again. A second thread calling meanwhile waits here until the first is
    // done.
    std::call_once(once, [] {
        std::vector<uint32> icon = app_icon_data();
        if (!icon.empty())
            display::DisplayServer::Get()->SetApplicationIcon(std::move(icon));
    });
}
