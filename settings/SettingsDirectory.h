// Files in the user's settings directory ($XDG_CONFIG_HOME, else ~/.config).
#pragma once

#include "storage/Path.h"
#include "support/SupportDefs.h"

// Sets *path to `leaf` in the settings directory, creating the directory
// (and its parents) when it does not exist yet, so that the file can be
// created there.
[[nodiscard]] status_t settings_file_path(const char* leaf, BPath* path);
