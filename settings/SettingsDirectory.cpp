// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsDirectory.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "locale/Translate.h"
#include "storage/FindDirectory.h"

// Builds the path of a settings file and reports what stands there before anything is opened.
// settings_file_path() creates the directory if needed and appends the leaf name.
// inspect_settings_file() then sorts a path into missing, file, not a file or unusable, and
// follows a link to its target.
status_t settings_file_path(const char* leaf, BPath* path)
{
    if (path == nullptr || leaf == nullptr)
        return B_BAD_VALUE;
    if (status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, path, true); status != B_OK)
        return status;
    return path->Append(leaf);
}

namespace
{

// Expects the mode of something that is not a regular file; any type not listed gets the general
// wording at the end.
const char* kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        // TRANSLATORS: what is wrong with the settings file, in "The
        // settings file %s." (and the ones after it).
        return _("is a directory");
    if (S_ISFIFO(mode))
        return _("is a named pipe (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return _("is a device");
    if (S_ISSOCK(mode))
        return _("is a socket");
    return _("is not a regular file");
}

// Leaves `file` empty, so a caller has to look at `entry` before using the path.
SettingsFileInfo unusable(status_t error)
{
    SettingsFileInfo info;
    info.entry = SettingsEntry::Unusable;
    info.error = error;
    return info;
}

} // namespace

SettingsFileInfo inspect_settings_file(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return unusable(B_BAD_VALUE);
    SettingsFileInfo info;
    info.file = path;
    struct stat entry;
    // lstat() describes a link itself, where stat() would report a dangling link as missing.
    if (lstat(path, &entry) != 0) {
        // Only ENOENT means that nothing is there. Another error, such as EACCES, says nothing
        // about the file and must not lead to creating one.
        if (errno != ENOENT)
            return unusable(status_from_errno(errno));
        info.entry = SettingsEntry::Missing;
        return info;
    }
    if (S_ISLNK(entry.st_mode)) {
        struct stat target;
        if (stat(path, &target) != 0) {
            if (errno != ENOENT)
                return unusable(status_from_errno(errno));
            // Creating a file through a link that leads nowhere would put
            // the settings wherever the link happens to point.
            info.entry = SettingsEntry::NotAFile;
            info.problem = _("is a link to a file that does not exist");
            return info;
        }
        if (!S_ISREG(target.st_mode)) {
            info.entry = SettingsEntry::NotAFile;
            info.problem = kind_of(target.st_mode);
            return info;
        }
        char resolved[PATH_MAX];
        // Follows the whole chain of links: if a leads to b and b to c, the result is the absolute
        // path of c.
        if (realpath(path, resolved) == nullptr)
            return unusable(status_from_errno(errno));
        info.file = resolved;
        info.entry = SettingsEntry::File;
        return info;
    }
    if (!S_ISREG(entry.st_mode)) {
        info.entry = SettingsEntry::NotAFile;
        info.problem = kind_of(entry.st_mode);
        return info;
    }
    info.entry = SettingsEntry::File;
    return info;
}
