// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FindDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/Path.h"

namespace
{

// Works out a user directory from the environment, with the password database as a second source
// for the home directory, and hands it over as a BPath. find_directory picks the candidate,
// rejects an empty one, creates missing folders on request and sets the path last, so an earlier
// failure leaves the caller's BPath untouched.
std::string home_directory()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    passwd entry;
    passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) == 0 && result != nullptr)
        return result->pw_dir;
    return "";
}

status_t make_directories(const std::string& path)
{
    // Starts at 1 to skip the root slash. "/home/u/.config" makes "/home", "/home/u" and then the
    // whole path, where slash is npos and the loop ends. Folders that exist give EEXIST and are
    // passed over.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return status_from_errno(errno);
        if (slash == std::string::npos)
            return B_OK;
    }
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool createIt, void*)
{
    if (path == nullptr)
        return B_BAD_VALUE;
    std::string directory;
    switch (which) {
    case B_USER_SETTINGS_DIRECTORY: {
        const char* config = getenv("XDG_CONFIG_HOME");
        // Relative values are invalid and must be ignored.
        if (config != nullptr && config[0] == '/')
            directory = config;
        else if (std::string home = home_directory(); !home.empty())
            directory = home + "/.config";
        break;
    }
    case B_USER_DIRECTORY:
        directory = home_directory();
        break;
    default:
        return B_BAD_VALUE;
    }
    if (directory.empty())
        return B_ENTRY_NOT_FOUND;
    if (createIt) {
        if (status_t status = make_directories(directory); status != B_OK)
            return status;
    }
    return path->SetTo(directory.c_str());
}
