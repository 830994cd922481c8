// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Entry.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/AttributeSidecar.h"
#include "storage/Path.h"

// Holds an absolute path as a plain name and acts on whatever stands under it at the time of each
// call. SetTo fixes the path and the status, and the other operations except Unset check that
// status first. No descriptor stays open between calls, so the node may appear, change or vanish
// meanwhile. Remove and Rename also take care of the attribute file that attribute_sidecar may
// keep beside the node.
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
        // When realpath fails, for instance because nothing exists there yet, the path stays as
        // given and the entry is still valid.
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
    // lstat does not follow links, so a link to a directory goes to unlink. rmdir refuses a
    // directory that is not empty.
    int result = S_ISDIR(info.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
    if (result != 0)
        return status_from_errno(errno);
    if (!S_ISLNK(info.st_mode))
        unlink(attribute_sidecar::path_for(fPath).c_str());
    return B_OK;
}

namespace
{

// fsync of the folder that holds `path`, so that a rename in it outlives a
// crash of the machine.
status_t sync_parent(const std::string& path)
{
    size_t slash = path.rfind('/');
    // For "/a" the slash is at 0 and the parent is "/"; for "/a/b" it is "/a".
    std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return status_from_errno(errno);
    status_t status = fsync(fd) == 0 ? B_OK : status_from_errno(errno);
    close(fd);
    return status;
}

} // namespace

status_t BEntry::Rename(const char* newPath)
{
    if (fStatus != B_OK)
        return fStatus;
    if (newPath == nullptr || newPath[0] != '/')
        return B_BAD_VALUE;
    struct stat info;
    if (lstat(fPath.c_str(), &info) != 0)
        return status_from_errno(errno);
    if (!S_ISLNK(info.st_mode)) {
        std::string store = attribute_sidecar::path_for(fPath);
        std::string newStore = attribute_sidecar::path_for(newPath);
        if (rename(store.c_str(), newStore.c_str()) != 0) {
            if (errno != ENOENT)
                return status_from_errno(errno);
            // Attributes in the node itself: a store left beside the old
            // node at the new path would only mislead.
            (void)unlink(newStore.c_str());
        }
    }
    if (rename(fPath.c_str(), newPath) != 0)
        return status_from_errno(errno);
    std::string oldPath = fPath;
    // The move has happened by now, so the entry names the new path even when a sync below fails
    // and its error is returned.
    fPath = newPath;
    status_t status = sync_parent(fPath);
    // A move from "/a/x" to "/a/y" needs one sync; from "/a/x" to "/b/x" the old folder must be
    // synced too, since it lost a name.
    if (status == B_OK && oldPath.substr(0, oldPath.rfind('/')) != fPath.substr(0, fPath.rfind('/')))
        status = sync_parent(oldPath);
    return status;
}
