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

private:
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};
