// SPDX-License-Identifier: GPL-3.0-or-later
// Files in the user's settings directory ($XDG_CONFIG_HOME, else ~/.config).
#pragma once

#include <string>

#include "storage/Path.h"
#include "support/SupportDefs.h"

// Sets *path to `leaf` in the settings directory, creating the directory
// (and its parents) when it does not exist yet, so that the file can be
// created there.
[[nodiscard]] status_t settings_file_path(const char* leaf, BPath* path);

// What stands at the path of a settings file, looked at without opening it.
enum class SettingsEntry {
    Missing,  // nothing: the file may be created at `file`
    File,     // a regular file, or a link that leads to one
    NotAFile, // a directory, FIFO, device, socket or a link that leads nowhere
    Unusable, // the path cannot be looked at (`error` says why)
};

struct SettingsFileInfo {
    SettingsEntry entry = SettingsEntry::Unusable;
    // Where to read, write and re-create the file: the path itself, or for
    // a link the file it leads to, so that the link stays a link.
    std::string file;
    // For NotAFile: what it is instead ("is a directory", ...).
    const char* problem = nullptr;
    status_t error = B_OK; // for Unusable
};

// Looks at `path` (following links) without opening anything there.
[[nodiscard]] SettingsFileInfo inspect_settings_file(const char* path);
