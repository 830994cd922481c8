// SPDX-License-Identifier: GPL-3.0-or-later
// The header lines of a message: an ordered list of strings, each one
// complete line without its line end ("Name: value", or as received). The
// list owns its strings, which it keeps in blocks of its own: a removed
// line's room comes back when the list is emptied. Reset empties the list
// and keeps the first blocks (and the item array) for the next lines, so
// that a list refilled for every message allocates nothing once it has held
// a message of that size; MakeEmpty returns everything. Items keep their
// insertion order, which is the order they are sent.
#pragma once

#include <cstddef>

#include "support/List.h"

class FieldList : public BList
{
public:
    FieldList();
    virtual ~FieldList();
    FieldList(const FieldList&) = delete;
    FieldList& operator=(const FieldList&) = delete;

    // Appends "name: value". True (also when memory is short, in which case
    // nothing is appended).
    bool AddField(const char* name, const char* value);
    // Appends a copy of the first length characters of line (all of it for
    // -1). True (as above).
    bool AddField(const char* line, int32 length);
    // The first line that begins with name, compared without case over the
    // name's length (so a name may carry a value: "Connection: close").
    // With a value buffer: the text behind the first run of whitespace after
    // the matched part, at most size - 1 characters; empty without a match.
    const char* FindField(const char* name, char* value, size_t size) const;
    // The first line whose name is exactly `name` (without case) followed
    // by ':'; with a value buffer, its value without the white space around
    // it, at most size - 1 characters (empty without a match). *count, when
    // given, is the number of such lines.
    const char* FindExactField(const char* name, char* value, size_t size,
                               int32* count = nullptr) const;
    // True unless two fields named exactly `name` hold different values.
    bool ExactFieldsAgree(const char* name) const;
    // Removes the line FindField would find; true when there was one.
    bool RemoveFieldByName(const char* name);
    // Removes that very line; true when it was in the list.
    bool RemoveField(const char* line);
    // Empties the list and frees its storage.
    void MakeEmpty();
    // Empties the list, keeping up to kKeptStorage bytes of line storage.
    void Reset();

    static constexpr size_t kKeptStorage = 16 * 1024;

private:
    struct Block;
    // Room for a line of `size` bytes (its NUL included), or null.
    char* Allocate(size_t size);
    void FreeBlocks(Block* first);

    Block* fFirst = nullptr;
    Block* fCurrent = nullptr;
};
