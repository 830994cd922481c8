// SPDX-License-Identifier: GPL-3.0-or-later
// Types shared by the storage classes: open modes, file references and the
// description of an attribute.
#pragma once

#include <climits>
#include <string>

#include "support/SupportDefs.h"

// Open modes of BFile. The values are our own; BFile maps them to open(2).
enum : uint32 {
    B_READ_ONLY = 0x0000,
    B_WRITE_ONLY = 0x0001,
    B_READ_WRITE = 0x0002,
    B_ACCESS_MODE_MASK = 0x0003,
    B_FAIL_IF_EXISTS = 0x0100,
    B_CREATE_FILE = 0x0200,
    B_ERASE_FILE = 0x0400,
    B_OPEN_AT_END = 0x0800,
};

constexpr size_t B_PATH_NAME_LENGTH = PATH_MAX;
constexpr size_t B_FILE_NAME_LENGTH = 256;
constexpr size_t B_ATTR_NAME_LENGTH = 256;

// A reference to a file by its absolute path.
struct entry_ref {
    entry_ref() = default;
    explicit entry_ref(const char* path)
        : path(path != nullptr ? path : "")
    {
    }
    bool operator==(const entry_ref& other) const = default;

    std::string path;
};

struct attr_info {
    type_code type = 0;
    off_t size = 0;
};
