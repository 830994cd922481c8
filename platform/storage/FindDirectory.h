// SPDX-License-Identifier: GPL-3.0-or-later
// Well-known directories of the user.
#pragma once

#include "support/SupportDefs.h"

class BPath;

enum directory_which {
    // $XDG_CONFIG_HOME, else $HOME/.config (the home directory comes from
    // the password database when HOME is unset).
    B_USER_SETTINGS_DIRECTORY,
    B_USER_DIRECTORY, // the home directory
};

// Sets *path to the directory. With createIt the directory (and its
// parents) are created when missing. The volume argument is accepted for
// the original signature and ignored.
status_t find_directory(directory_which which, BPath* path, bool createIt = false,
                        void* volume = nullptr);
