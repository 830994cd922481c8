// SPDX-License-Identifier: GPL-3.0-or-later
// The item's pictures as an icon theme of its own, for the hosts that draw
// a StatusNotifierItem from IconThemePath and IconName rather than from
// IconPixmap. xfce4-panel's Status Tray takes only the largest IconPixmap
// and shrinks it to its slot, which blurs the digits; given a name, it
// (like lxqt-panel, KDE, waybar and GNOME's extension) looks the name up
// in the theme path at the slot's size and finds the picture drawn for it.
//
// The theme lives in a directory of the item's own (under
// $XDG_RUNTIME_DIR), laid out as the hicolor theme every icon lookup falls
// back to: hicolor/index.theme and hicolor/NxN/apps/NAME.png for each size
// published. Each new set of pictures gets a new name, so that no host
// shows a picture it cached under the old one; the set before it is kept
// for a host still reading it, older ones are removed, and the destructor
// removes the whole directory.
//
// Threads: one thread at a time (the item's bus thread).
#pragma once

#include <string>
#include <vector>

#include "deskbar/StatusNotifierItem.h"

namespace deskbar
{

class StatusIconTheme
{
public:
    StatusIconTheme() = default;
    ~StatusIconTheme();
    StatusIconTheme(const StatusIconTheme&) = delete;
    StatusIconTheme& operator=(const StatusIconTheme&) = delete;

    // Makes the directory `path` (left over from an earlier process of
    // the same name: emptied first). B_OK, or B_IO_ERROR when it cannot be
    // made; the theme then stays empty and Write fails.
    [[nodiscard]] status_t SetTo(const std::string& path);
    // Writes `icons` (square pictures, one per size) as a new set named
    // after `prefix`; *name is the set's icon name. B_OK; B_NO_INIT
    // before a successful SetTo; B_BAD_VALUE for no picture of any use;
    // B_IO_ERROR when a file cannot be written (*name is then empty).
    [[nodiscard]] status_t Write(const std::vector<StatusPixmap>& icons, const std::string& prefix,
                                 std::string* name);

    // The directory for IconThemePath; empty before a successful SetTo.
    const std::string& Path() const { return fPath; }
    // The file of `name` at `size` pixels, where Write put it.
    std::string File(const std::string& name, int32 size) const;

private:
    struct Set {
        std::string name;
        std::vector<int32> sizes;
    };
    void _Remove(const Set& set) const;
    void _RemoveAll();
    status_t _WriteIndex(const std::vector<int32>& sizes);

    std::string fPath;
    std::vector<int32> fIndexSizes; // the sizes index.theme lists
    std::vector<Set> fSets;         // the newest last
    uint32 fSerial = 0;
};

// The name of the directory of the item `busName` under the user's runtime
// directory; empty when the environment names none.
std::string status_icon_theme_path(const std::string& busName);

} // namespace deskbar
