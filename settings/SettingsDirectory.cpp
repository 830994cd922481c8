#include "settings/SettingsDirectory.h"

#include "storage/FindDirectory.h"

status_t settings_file_path(const char* leaf, BPath* path)
{
    if (path == nullptr || leaf == nullptr)
        return B_BAD_VALUE;
    if (status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, path, true); status != B_OK)
        return status;
    return path->Append(leaf);
}
