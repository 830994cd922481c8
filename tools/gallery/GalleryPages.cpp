// SPDX-License-Identifier: GPL-3.0-or-later
#include "GalleryPages.h"

#include <cstring>
#include <vector>

namespace
{

// Keeps a list of named window factories, filled by GalleryPage constructors and searched by name.
struct Entry {
    const char* name;
    GalleryPage::Factory make;
};

// Filled by static registrations before main runs.
std::vector<Entry>& registry()
{
    // Built on first use, so static registrations in other source files work whatever order they
    // run in.
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

GalleryPage::GalleryPage(const char* name, Factory make)
{
    registry().push_back(Entry{name, make});
}

BWindow* GalleryPage::Make(const char* name)
{
    for (const Entry& entry : registry()) {
        // With duplicate names, the first one registered wins.
        if (strcmp(entry.name, name) == 0)
            return entry.make();
    }
    return nullptr;
}

std::string GalleryPage::Names()
{
    std::string names;
    for (const Entry& entry : registry()) {
        if (!names.empty())
            names += ", ";
        names += entry.name;
    }
    return names;
}
