// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/List.h"

#include <cstdlib>
#include <cstring>

// Keeps pointers packed in slots 0 to fCount - 1 of an array with room for fAllocated. Insertions
// call _Resize first and then shift or copy slots; removals close the gap and lower fCount but
// keep the capacity. An index out of range is refused before anything changes.
BList::BList(int32 blockSize)
    : fBlockSize(blockSize > 0 ? blockSize : 1)
{
}

BList::BList(const BList& other)
    : fBlockSize(other.fBlockSize)
{
    AddList(&other);
}

BList& BList::operator=(const BList& other)
{
    if (this != &other) {
        MakeEmpty();
        AddList(&other);
    }
    return *this;
}

BList::~BList()
{
    free(fItems);
}

bool BList::_Resize(int32 count)
{
    if (count <= fAllocated)
        return true;
    // Rounds up to whole blocks: with a block size of 20, count 21 gives 2 blocks, so 40 slots.
    int32 blocks = (count + fBlockSize - 1) / fBlockSize;
    int32 allocated = blocks * fBlockSize;
    void** grown = static_cast<void**>(realloc(fItems, size_t(allocated) * sizeof(void*)));
    if (grown == nullptr)
        return false;
    fItems = grown;
    fAllocated = allocated;
    return true;
}

bool BList::AddItem(void* item)
{
    return AddItem(item, fCount);
}

bool BList::AddItem(void* item, int32 index)
{
    if (index < 0 || index > fCount || !_Resize(fCount + 1))
        return false;
    // When index equals fCount the size is zero, so appending moves nothing.
    memmove(fItems + index + 1, fItems + index, size_t(fCount - index) * sizeof(void*));
    fItems[index] = item;
    fCount++;
    return true;
}

bool BList::AddList(const BList* list)
{
    if (list == nullptr || !_Resize(fCount + list->fCount))
        return false;
    // list->fItems is read after _Resize, so appending a list to itself copies from the grown
    // block, not from one realloc has released.
    if (list->fCount > 0)
        memcpy(fItems + fCount, list->fItems, size_t(list->fCount) * sizeof(void*));
    fCount += list->fCount;
    return true;
}

bool BList::RemoveItem(void* item)
{
    int32 index = IndexOf(item);
    if (index < 0)
        return false;
    RemoveItem(index);
    return true;
}

void* BList::RemoveItem(int32 index)
{
    if (index < 0 || index >= fCount)
        return nullptr;
    void* item = fItems[index];
    RemoveItems(index, 1);
    return item;
}

bool BList::RemoveItems(int32 index, int32 count)
{
    // Comparing count with fCount - index avoids the int32 overflow that index + count could
    // cause.
    if (index < 0 || count < 0 || index > fCount || count > fCount - index)
        return false;
    memmove(fItems + index, fItems + index + count, size_t(fCount - index - count) * sizeof(void*));
    fCount -= count;
    return true;
}

bool BList::ReplaceItem(int32 index, void* item)
{
    if (index < 0 || index >= fCount)
        return false;
    fItems[index] = item;
    return true;
}

bool BList::SwapItems(int32 a, int32 b)
{
    if (a < 0 || a >= fCount || b < 0 || b >= fCount)
        return false;
    void* t = fItems[a];
    fItems[a] = fItems[b];
    fItems[b] = t;
    return true;
}

bool BList::MoveItem(int32 from, int32 to)
{
    if (from < 0 || from >= fCount || to < 0 || to >= fCount)
        return false;
    void* item = fItems[from];
    // The target is the item's final index: in A B C D, moving 1 to 3 gives A C D B, and moving 3
    // to 1 gives A D B C.
    if (from < to)
        memmove(fItems + from, fItems + from + 1, size_t(to - from) * sizeof(void*));
    else
        memmove(fItems + to + 1, fItems + to, size_t(from - to) * sizeof(void*));
    fItems[to] = item;
    return true;
}

void BList::MakeEmpty()
{
    fCount = 0;
}

void* BList::ItemAt(int32 index) const
{
    if (index < 0 || index >= fCount)
        return nullptr;
    return fItems[index];
}

int32 BList::IndexOf(void* item) const
{
    for (int32 i = 0; i < fCount; i++) {
        if (fItems[i] == item)
            return i;
    }
    return -1;
}

void BList::SortItems(int (*compare)(const void*, const void*))
{
    // qsort passes compare the addresses of two slots, so each argument must be read as a void**
    // and dereferenced once to reach the item.
    if (fCount > 1)
        qsort(fItems, size_t(fCount), sizeof(void*), compare);
}

void BList::DoForEach(bool (*func)(void* item))
{
    // fCount is read again on each pass, so items that func appends are visited too.
    for (int32 i = 0; i < fCount; i++) {
        if (func(fItems[i]))
            break;
    }
}

void BList::DoForEach(bool (*func)(void* item, void* arg), void* arg)
{
    for (int32 i = 0; i < fCount; i++) {
        if (func(fItems[i], arg))
            break;
    }
}
