/*
 * Holds an absolute path as text together with a status, and turns to the file system only to
 * resolve a link, test existence or remove. SetTo has to succeed before the other calls work:
 * until then they answer with the stored status, or false from Exists.
 */
#include "storage/Entry.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/AttributeSidecar.h"
#include "storage/Path.h"

BEntry::BEntry(const char* path, bool traverse)
{
    SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse)
{
    SetTo(ref != nullptr ? ref->path.c_str() : nullptr, traverse);
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
    Unset();
    if (path == nullptr || path[0] != '/')
        return fStatus = B_BAD_VALUE;
    fPath = path;
    if (traverse) {
        char resolved[PATH_MAX];
        // A path that cannot be resolved, such as one that does not exist yet, stays as given and
        // is still B_OK.
        if (realpath(path, resolved) != nullptr)
            fPath = resolved;
    }
    return fStatus = B_OK;
}

void BEntry::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

bool BEntry::Exists() const
{
    struct stat info;
    // lstat looks at the name itself, so a link whose target is gone still counts as existing.
    return fStatus == B_OK && lstat(fPath.c_str(), &info) == 0;
}

status_t BEntry::GetPath(BPath* path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return path->SetTo(fPath.c_str());
}

status_t BEntry::GetRef(entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    ref->path = fPath;
    return B_OK;
}

status_t BEntry::Remove()
{
    if (fStatus != B_OK)
        return fStatus;
    struct stat info;
    if (lstat(fPath.c_str(), &info) != 0)
        return status_from_errno(errno);
    int result = S_ISDIR(info.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
    if (result != 0)
        return status_from_errno(errno);
    // Comes after the node is gone: a failed removal, say of a directory with content, has already
    // returned and leaves the attributes in place.
    if (!S_ISLNK(info.st_mode))
        unlink(attribute_sidecar::path_for(fPath).c_str());
    return B_OK;
}
