// SPDX-License-Identifier: GPL-3.0-or-later
// get_next_token and get_next_field over arbitrary text until it is used
// up, with delimiter and quote sets taken from the input, and
// match_pattern with the first line as the pattern.

#include <cstdint>
#include <cstring>
#include <memory>

#include "http/HTTPUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    char delimiters[3] = {char(data[0]), char(data[1]), '\0'};
    char quotes[3] = {char(data[2]), char(data[3] & 1 ? data[3] : 0), '\0'};
    data += 4;
    size -= 4;
    auto text = std::make_unique<char[]>(size + 1);
    memcpy(text.get(), data, size);
    text[size] = '\0';
    const char* end = text.get() + strlen(text.get());

    char token[17];
    for (const char* at = text.get(); *at != '\0';) {
        const char* next = get_next_token(token, at, sizeof(token), delimiters, quotes);
        if (next < at || next > end || strlen(token) > 16)
            __builtin_trap();
        if (next == at) // a delimiter inside quotes that never close, at the limit
            next = get_next_token(nullptr, at, 0, "", nullptr);
        if (next == at)
            break;
        at = next;
    }
    char name[32];
    char value[4096];
    for (const char* at = text.get(); at != nullptr;)
        at = get_next_field(at, name, value);

    const char* newline = strchr(text.get(), '\n');
    if (newline != nullptr) {
        std::unique_ptr<char[]> pattern(new char[size_t(newline - text.get()) + 1]);
        memcpy(pattern.get(), text.get(), size_t(newline - text.get()));
        pattern[newline - text.get()] = '\0';
        match_pattern(pattern.get(), newline + 1);
    }
    return 0;
}
