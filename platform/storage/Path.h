// SPDX-License-Identifier: GPL-3.0-or-later
// An absolute path held as text. Appending joins with a single slash and
// does not normalise: "." and ".." stay as they are.
#pragma once

#include <string>

#include "support/SupportDefs.h"

class BPath
{
public:
    BPath() = default;
    explicit BPath(const char* path, const char* leaf = nullptr, bool normalize = false);

    status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
    void Unset();
    status_t InitCheck() const { return fStatus; }

    // A leaf is a relative path; an absolute one is refused.
    status_t Append(const char* leaf, bool normalize = false);
    status_t GetParent(BPath* parent) const;

    const char* Path() const { return fStatus == B_OK ? fPath.c_str() : nullptr; }
    const char* Leaf() const;

private:
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};
