// SPDX-License-Identifier: GPL-3.0-or-later
// Internal to the app kit: the item rules shared by BMessage's field
// operations and its flattening.
#pragma once

#include <string>
#include <vector>

#include "app/Message.h"

namespace BPrivate
{

// The checksum stored in a flattened message's header, computed over the
// `size` bytes of the message (at least a header's worth).
uint32 message_checksum(const char* data, size_t size);

// The size of every item of the type, or 0 when items of the type vary.
size_t fixed_type_size(type_code type);

// B_OK when the bytes are a well-formed item of the type: the fixed size, a
// string's final zero byte, a nested message's complete format. `depth` is
// the nesting level of the message that holds the item.
status_t check_item(type_code type, const char* data, size_t size, int32 depth);

// Reads one flattened message of exactly `size` bytes into *what and
// *fields; B_BAD_DATA or B_BAD_VALUE when it is not well formed.
status_t parse_flattened(const char* data, size_t size, int32 depth, uint32* what,
                         std::vector<MessageField>* fields);

} // namespace BPrivate
