// SPDX-License-Identifier: GPL-3.0-or-later
// A directory entry: a name in the file system, whether or not a file
// exists under it.
#pragma once

#include <string>

#include "storage/StorageDefs.h"

class BPath;

class BEntry
{
public:
    BEntry() = default;
    // With traverse, a symbolic link stands for the file it points to.
    explicit BEntry(const char* path, bool traverse = false);
    explicit BEntry(const entry_ref* ref, bool traverse = false);

    status_t SetTo(const char* path, bool traverse = false);
    void Unset();
    status_t InitCheck() const { return fStatus; }

    bool Exists() const;
    status_t GetPath(BPath* path) const;
    status_t GetRef(entry_ref* ref) const;
    // Removes the entry itself (a link, not its target) and the node's
    // attribute store when it has one beside it.
    status_t Remove();
    // Moves the entry to `newPath` in one rename(2), replacing what stands
    // there, and makes the move durable (the folders are synced). A node's
    // attribute store beside it moves first, so that whoever reads the new
    // path sees either the old attributes or the new ones, never a mix.
    // Both paths must be in the same file system. The entry then names
    // `newPath`.
    status_t Rename(const char* newPath);

private:
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};
