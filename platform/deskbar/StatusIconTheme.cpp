// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskbar/StatusIconTheme.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "server/PixelBuffer.h"
#include "server/Png.h"
#include "support/Errors.h"

namespace deskbar
{

namespace
{

namespace fs = std::filesystem;

// Sets whose files stay: the one shown and the one before it, which a
// host may still be reading.
constexpr size_t kKeptSets = 2;

// Size 22 gives "22x22/apps". The picture paths and the index both use this, so that they name the
// same folders.
std::string size_folder(int32 size)
{
    return std::to_string(size) + "x" + std::to_string(size) + "/apps";
}

// The ARGB32 bytes of `icon` as 0xAARRGGBB words.
display::OwnedPixels pixels_of(const StatusPixmap& icon)
{
    display::OwnedPixels pixels(icon.width, icon.height);
    const display::PixelBuffer& buffer = pixels.Buffer();
    // Reads four bytes a pixel without checking the length, so the icon must have passed usable().
    // The bytes FF 10 20 30 become 0xFF102030 whatever the machine's byte order.
    const uint8* in = icon.argb.data();
    for (int32 y = 0; y < icon.height; y++) {
        uint32* row = buffer.Row(y);
        for (int32 x = 0; x < icon.width; x++, in += 4)
            row[x] = (uint32(in[0]) << 24) | (uint32(in[1]) << 16) | (uint32(in[2]) << 8) |
                     uint32(in[3]);
    }
    return pixels;
}

bool usable(const StatusPixmap& icon)
{
    return icon.width > 0 && icon.width == icon.height && icon.width <= display::kMaxSurfaceEdge &&
           icon.argb.size() == size_t(icon.width) * size_t(icon.height) * 4;
}

// Icon names are file names: letters, digits, '-' and '_' only.
std::string clean_name(const std::string& prefix)
{
    std::string name;
    // Works byte by byte: ":1.42" becomes "_1_42", and a two-byte UTF-8 letter becomes two
    // underscores. Neither '/' nor '.' survives, so the name stays a single path component.
    for (char c : prefix) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name.empty() ? "item" : name;
}

} // namespace

// Returns an empty path when the runtime folder is unset or relative, which SetTo answers with
// B_IO_ERROR.
std::string status_icon_theme_path(const std::string& busName)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return "";
    return std::string(runtime) + "/" + clean_name(busName) + "-icons";
}

StatusIconTheme::~StatusIconTheme()
{
    _RemoveAll();
}

// Whatever is at `path` is deleted, so it must be a folder kept for this use alone. On failure
// fPath stays empty, and Write then returns B_NO_INIT.
status_t StatusIconTheme::SetTo(const std::string& path)
{
    _RemoveAll();
    if (path.empty())
        return B_IO_ERROR;
    std::error_code error;
    fs::remove_all(path, error);
    // This call sets `error` anew, so only its own failure counts, not one of the removal before
    // it.
    fs::create_directories(fs::path(path) / "hicolor", error);
    if (error)
        return B_IO_ERROR;
    fs::permissions(path, fs::perms::owner_all, error);
    fPath = path;
    return B_OK;
}

std::string StatusIconTheme::File(const std::string& name, int32 size) const
{
    return fPath + "/hicolor/" + size_folder(size) + "/" + name + ".png";
}

status_t StatusIconTheme::Write(const std::vector<StatusPixmap>& icons, const std::string& prefix,
                                std::string* name)
{
    name->clear();
    if (fPath.empty())
        return B_NO_INIT;
    Set set;
    // The serial rises even when the write fails later, so a new set does not overwrite the files
    // of an earlier one.
    set.name = clean_name(prefix) + "-" + std::to_string(++fSerial);
    std::error_code error;
    for (const StatusPixmap& icon : icons) {
        // Unusable pictures are skipped without failing the call, and the first of several with
        // the same size wins.
        if (!usable(icon) ||
            std::find(set.sizes.begin(), set.sizes.end(), icon.width) != set.sizes.end())
            continue;
        fs::create_directories(fs::path(fPath) / "hicolor" / size_folder(icon.width), error);
        // Written beside and renamed: a host never reads half a picture.
        std::string file = File(set.name, icon.width);
        std::string part = file + ".part";
        display::OwnedPixels pixels = pixels_of(icon);
        if (error ||
            display::write_png(part.c_str(), pixels.Buffer(), display::PngAlpha::Keep) != B_OK ||
            rename(part.c_str(), file.c_str()) != 0) {
            (void)unlink(part.c_str());
            // set.sizes lists only pictures already renamed into place, so this removes exactly
            // those; the unfinished one was unlinked above.
            _Remove(set);
            return B_IO_ERROR;
        }
        set.sizes.push_back(icon.width);
    }
    if (set.sizes.empty())
        return B_BAD_VALUE;
    // The index comes after the pictures, so it never names a folder that has not been made. If it
    // fails, the earlier sets are still there.
    if (_WriteIndex(set.sizes) != B_OK) {
        _Remove(set);
        return B_IO_ERROR;
    }
    fSets.push_back(set);
    // Trimmed only once the new set is complete: the third successful Write deletes the files of
    // the first.
    while (fSets.size() > kKeptSets) {
        _Remove(fSets.front());
        fSets.erase(fSets.begin());
    }
    *name = set.name;
    return B_OK;
}

status_t StatusIconTheme::_WriteIndex(const std::vector<int32>& sizes)
{
    // The index only grows until _RemoveAll: with 16 and 22 listed, a set of 22 and 48 gives 16,
    // 22, 48. Sorting lets the comparison below skip the rewrite when nothing is new.
    std::vector<int32> all = fIndexSizes;
    for (int32 size : sizes) {
        if (std::find(all.begin(), all.end(), size) == all.end())
            all.push_back(size);
    }
    std::sort(all.begin(), all.end());
    if (all == fIndexSizes)
        return B_OK;
    // Fixed sizes: a lookup takes the folder of the size it asks for and
    // scales only when there is none.
    std::string folders;
    std::string sections;
    for (int32 size : all) {
        std::string folder = size_folder(size);
        folders += (folders.empty() ? "" : ",") + folder;
        sections += "\n[" + folder + "]\nSize=" + std::to_string(size) +
                    "\nContext=Applications\nType=Fixed\n";
    }
    std::string index = fPath + "/hicolor/index.theme";
    std::string part = index + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << "[Icon Theme]\nName=Hicolor\nComment=The pictures of one tray item\n"
               "Directories="
            << folders << "\n"
            << sections;
        // Flushing here brings out write errors before the rename can replace a good index.
        if (!out.flush())
            return B_IO_ERROR;
    }
    if (rename(part.c_str(), index.c_str()) != 0)
        return B_IO_ERROR;
    // Remembered only after the rename, so that a failed index is written again by the next call.
    fIndexSizes = all;
    return B_OK;
}

void StatusIconTheme::_Remove(const Set& set) const
{
    // The size folders stay, since the index still lists them and later sets reuse them.
    for (int32 size : set.sizes)
        (void)unlink(File(set.name, size).c_str());
}

void StatusIconTheme::_RemoveAll()
{
    if (!fPath.empty()) {
        std::error_code error;
        fs::remove_all(fPath, error);
    }
    fPath.clear();
    fSets.clear();
    fIndexSizes.clear();
}

} // namespace deskbar
