// SPDX-License-Identifier: GPL-3.0-or-later
// The attribute store used where the file system has no user extended
// attributes: one file ".<leaf>.attr" beside the node, rewritten whole (to a
// temporary file, then renamed) on every change.
//
// Layout, little-endian: "NATR", uint32 version (1), then per attribute:
// uint32 name length, the name, uint32 type code, uint32 value size, the
// value. A file that does not parse reads as holding no attributes.
#pragma once

#include <string>
#include <vector>

#include "support/SupportDefs.h"

namespace attribute_sidecar
{

struct Attribute {
    std::string name;
    type_code type = 0;
    std::vector<char> value;
};

std::string path_for(const std::string& nodePath);

// The attributes of the node, in the order they were first written.
status_t load(const std::string& nodePath, std::vector<Attribute>* attributes);
status_t store(const std::string& nodePath, const std::vector<Attribute>& attributes);

} // namespace attribute_sidecar
