// SPDX-License-Identifier: GPL-3.0-or-later
// WLocations on arbitrary locations-file contents, read in place from a
// buffer of exactly the input's size plus its terminator. Every node's texts
// must end within their fields, and the tree must stay within its limits.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "settings/WLocations.h"

namespace
{

size_t check(const WLocation* node, int depth)
{
    if (depth > kLocationMaxDepth + 1 ||
        strnlen(node->name, kLocationNameSize) == kLocationNameSize ||
        strnlen(node->code, kLocationCodeSize) == kLocationCodeSize ||
        strnlen(node->zone, kLocationZoneSize) == kLocationZoneSize ||
        strnlen(node->radar, kLocationRadarSize) == kLocationRadarSize)
        abort();
    size_t nodes = 1;
    for (const WLocation* child = node->children; child != nullptr; child = child->next)
        nodes += check(child, depth + 1);
    return nodes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> text(new char[size + 1]);
    memcpy(text.get(), data, size);
    text[size] = '\0';

    WLocations locations(nullptr, 0);
    locations.LoadLoc(text.get(), locations.root);
    if (check(locations.root, 0) > kLocationMaxNodes)
        abort();
    return 0;
}
