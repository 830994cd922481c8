// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

// Holds an absolute path as text, without trailing slashes except for the root itself. SetTo
// establishes that form, and Append and GetParent pass their results back through it, so Leaf can
// rely on the last slash standing before the last name. The file system is consulted only when
// normalizing, and then the path must exist.
BPath::BPath(const char* path, const char* leaf, bool normalize)
{
    SetTo(path, leaf, normalize);
}

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
    Unset();
    if (path == nullptr || path[0] != '/')
        return fStatus = B_BAD_VALUE;
    if (normalize) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved) == nullptr)
            return fStatus = status_from_errno(errno);
        fPath = resolved;
    } else {
        fPath = path;
    }
    // Trailing slashes carry no meaning and would double on Append.
    while (fPath.size() > 1 && fPath.back() == '/')
        fPath.pop_back();
    fStatus = B_OK;
    // Append calls SetTo again with a null leaf, so this goes one level deep.
    if (leaf != nullptr)
        return Append(leaf, normalize);
    return B_OK;
}

void BPath::Unset()
{
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* leaf, bool normalize)
{
    if (fStatus != B_OK)
        return fStatus;
    if (leaf == nullptr || leaf[0] == '/')
        return B_BAD_VALUE;
    if (leaf[0] == '\0')
        return B_OK;
    // Built in a separate string because SetTo clears fPath first. The root already ends in a
    // slash: "/" and "etc" give "/etc".
    std::string joined = fPath == "/" ? fPath + leaf : fPath + "/" + leaf;
    return SetTo(joined.c_str(), nullptr, normalize);
}

status_t BPath::GetParent(BPath* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    size_t slash = fPath.rfind('/');
    return parent->SetTo(slash == 0 ? "/" : fPath.substr(0, slash).c_str());
}

const char* BPath::Leaf() const
{
    if (fStatus != B_OK)
        return nullptr;
    size_t slash = fPath.rfind('/');
    // Points into fPath, so it is valid until the path changes. The root gives "/" itself.
    return fPath.c_str() + (fPath == "/" ? 0 : slash + 1);
}
