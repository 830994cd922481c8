// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/FieldList.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Line storage: blocks chained in the order they are filled, each with its
// bytes right behind this header.
struct FieldList::Block {
    Block* next;
    // Bytes available behind the header, which is not counted; used never exceeds it.
    size_t size;
    size_t used;

    char* Data() { return reinterpret_cast<char*>(this + 1); }
};

namespace
{

// Most heads fit one block; a longer line gets a block of its own size.
constexpr size_t kBlockSize = 2048;

} // namespace

FieldList::FieldList()
    : BList(20)
{
}

FieldList::~FieldList()
{
    MakeEmpty();
}

// Gives out room for one line, including its NUL. Blocks are never moved or resized, so the
// pointers held in the list stay valid while lines are added.
char* FieldList::Allocate(size_t size)
{
    // Blocks kept by Reset are taken in turn; one too small for this line
    // is skipped until the list is emptied again.
    while (fCurrent != nullptr && fCurrent->size - fCurrent->used < size &&
           fCurrent->next != nullptr) {
        fCurrent = fCurrent->next;
        fCurrent->used = 0;
    }
    // If the room is still too small here, fCurrent is the last block of the chain, so linking the
    // new one behind it loses nothing. With 2000 of 2048 bytes used, a line of 100 starts a new
    // block.
    if (fCurrent == nullptr || fCurrent->size - fCurrent->used < size) {
        size_t blockSize = size > kBlockSize ? size : kBlockSize;
        auto* block = static_cast<Block*>(malloc(sizeof(Block) + blockSize));
        if (block == nullptr)
            return nullptr;
        block->next = nullptr;
        block->size = blockSize;
        block->used = 0;
        if (fCurrent == nullptr)
            fFirst = block;
        else
            fCurrent->next = block;
        fCurrent = block;
    }
    char* room = fCurrent->Data() + fCurrent->used;
    fCurrent->used += size;
    return room;
}

void FieldList::FreeBlocks(Block* first)
{
    while (first != nullptr) {
        // Read before the block is freed, since the link lies inside it.
        Block* next = first->next;
        free(first);
        first = next;
    }
}

bool FieldList::AddField(const char* name, const char* value)
{
    // The 2 is for the ": " between them: "Host" and "a.org" make 4 + 2 + 5 = 11 characters,
    // stored in 12 bytes.
    size_t length = strlen(name) + 2 + strlen(value);
    char* line = Allocate(length + 1);
    if (line == nullptr)
        return true;
    snprintf(line, length + 1, "%s: %s", name, value);
    AddItem(line);
    return true;
}

bool FieldList::AddField(const char* line, int32 length)
{
    // A negative length means a NUL-terminated line. Otherwise at most length bytes are read, so
    // the line needs no NUL, but one found earlier ends it.
    size_t count = length < 0 ? strlen(line) : strnlen(line, size_t(length));
    char* copy = Allocate(count + 1);
    if (copy == nullptr)
        return true;
    memcpy(copy, line, count);
    copy[count] = '\0';
    AddItem(copy);
    return true;
}

// Matches the first line that begins with name, without case and without asking for a colon. The
// value starts after the next white space: "HTTP/" finds "HTTP/1.1 200 OK" and yields "200 OK".
// With no match, value becomes empty.
const char* FieldList::FindField(const char* name, char* value, size_t size) const
{
    size_t nameLength = strlen(name);
    for (int32 i = 0; i < CountItems(); i++) {
        auto* line = static_cast<const char*>(ItemAt(i));
        if (strncasecmp(line, name, nameLength) != 0)
            continue;
        if (value != nullptr && size > 0) {
            const char* at = line + nameLength;
            while (*at != '\0' && !isspace(static_cast<unsigned char>(*at)))
                at++;
            while (*at != '\0' && isspace(static_cast<unsigned char>(*at)))
                at++;
            size_t length = strnlen(at, size - 1);
            memcpy(value, at, length);
            value[length] = '\0';
        }
        return line;
    }
    if (value != nullptr && size > 0)
        value[0] = '\0';
    return nullptr;
}

namespace
{

// The value of a line whose name has nameLength characters, without the
// white space around it, into value (size bytes).
void trimmed_value(const char* line, size_t nameLength, char* value, size_t size)
{
    // Steps over the name and its colon, so the line must have passed has_name first; size must be
    // at least 1.
    const char* at = line + nameLength + 1;
    while (*at == ' ' || *at == '\t')
        at++;
    // The value is cut to fit before its trailing white space is removed, so a cut that lands
    // after a space leaves no space at the end.
    size_t length = strnlen(at, size - 1);
    while (length > 0 && (at[length - 1] == ' ' || at[length - 1] == '\t'))
        length--;
    memcpy(value, at, length);
    value[length] = '\0';
}

bool has_name(const char* line, const char* name, size_t nameLength)
{
    // Equal names mean the line has at least nameLength characters, so the index reaches its NUL
    // at the furthest. The colon keeps "Content" from matching "Content-Type: text/html".
    return strncasecmp(line, name, nameLength) == 0 && line[nameLength] == ':';
}

} // namespace

const char* FieldList::FindExactField(const char* name, char* value, size_t size,
                                      int32* count) const
{
    size_t nameLength = strlen(name);
    const char* found = nullptr;
    int32 matches = 0;
    if (value != nullptr && size > 0)
        value[0] = '\0';
    for (int32 i = 0; i < CountItems(); i++) {
        auto* line = static_cast<const char*>(ItemAt(i));
        if (!has_name(line, name, nameLength))
            continue;
        // The loop goes on past the first match so that count covers repeated fields; value and
        // the returned line still come from the first.
        matches++;
        if (found == nullptr) {
            found = line;
            if (value != nullptr && size > 0)
                trimmed_value(line, nameLength, value, size);
        }
    }
    if (count != nullptr)
        *count = matches;
    return found;
}

// True when the field is missing or occurs once. Repeats are compared with the first after
// trimming, and here case does count.
bool FieldList::ExactFieldsAgree(const char* name) const
{
    size_t nameLength = strlen(name);
    char first[4096];
    char other[4096];
    if (FindExactField(name, first, sizeof(first)) == nullptr)
        return true;
    for (int32 i = 0; i < CountItems(); i++) {
        auto* line = static_cast<const char*>(ItemAt(i));
        if (!has_name(line, name, nameLength))
            continue;
        trimmed_value(line, nameLength, other, sizeof(other));
        if (strcmp(first, other) != 0)
            return false;
    }
    return true;
}

// Removes at most one line, chosen by FindField's rule that a line need only begin with name.
bool FieldList::RemoveFieldByName(const char* name)
{
    const char* line = FindField(name, nullptr, 0);
    return line != nullptr && RemoveField(line);
}

// Takes the pointer that a Find method returned, not a copy of the text: the list is searched by
// address. The bytes stay readable after RemoveItem because the blocks own them.
bool FieldList::RemoveField(const char* line)
{
    auto* item = const_cast<char*>(line);
    if (!RemoveItem(static_cast<void*>(item)))
        return false;
    // The last line stored gives its room back at once, so that replacing
    // one header again and again does not grow the storage.
    size_t size = strlen(item) + 1;
    // True only for the line that ends at the fill mark: with 100 bytes used, a 12-byte line
    // starting at 88 takes used back to 88. Room of other lines stays taken until the list is
    // emptied.
    if (fCurrent != nullptr && item + size == fCurrent->Data() + fCurrent->used)
        fCurrent->used -= size;
    return true;
}

void FieldList::MakeEmpty()
{
    FreeBlocks(fFirst);
    fFirst = nullptr;
    fCurrent = nullptr;
    BList::MakeEmpty();
}

// Empties the list but keeps the leading blocks that together fit in kKeptStorage, for Allocate to
// fill again. Lines handed out earlier must no longer be used, as their bytes will be overwritten.
void FieldList::Reset()
{
    BList::MakeEmpty();
    size_t kept = 0;
    Block* last = nullptr;
    for (Block* block = fFirst; block != nullptr; block = block->next) {
        if (kept + block->size > kKeptStorage)
            break;
        kept += block->size;
        block->used = 0;
        last = block;
    }
    // Either there are no blocks or the first alone is over the limit; nothing is kept.
    if (last == nullptr) {
        MakeEmpty();
        return;
    }
    // The tail is freed before the link to it is cut, or its blocks could no longer be reached.
    FreeBlocks(last->next);
    last->next = nullptr;
    fCurrent = fFirst;
}
