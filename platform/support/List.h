// SPDX-License-Identifier: GPL-3.0-or-later
// An ordered list of borrowed pointers. The list never owns its items; it
// grows its storage in blocks of the size given at construction.
#pragma once

#include "support/SupportDefs.h"

class BList
{
public:
    explicit BList(int32 blockSize = 20);
    BList(const BList& other);
    BList& operator=(const BList& other);
    ~BList();

    bool AddItem(void* item);
    bool AddItem(void* item, int32 index); // insert before index; index == count appends
    bool AddList(const BList* list);
    bool RemoveItem(void* item);   // the first occurrence; false when absent
    void* RemoveItem(int32 index); // the removed item, or nullptr when out of range
    bool RemoveItems(int32 index, int32 count);
    bool ReplaceItem(int32 index, void* item);
    bool SwapItems(int32 a, int32 b);
    bool MoveItem(int32 from, int32 to);
    void MakeEmpty();

    void* ItemAt(int32 index) const; // nullptr when out of range
    void* FirstItem() const { return ItemAt(0); }
    void* LastItem() const { return ItemAt(fCount - 1); }
    bool HasItem(void* item) const { return IndexOf(item) >= 0; }
    int32 IndexOf(void* item) const; // -1 when absent
    int32 CountItems() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    void** Items() const { return fItems; }

    void SortItems(int (*compare)(const void*, const void*));
    // Calls func on each item in order until it returns true.
    void DoForEach(bool (*func)(void* item));
    void DoForEach(bool (*func)(void* item, void* arg), void* arg);

private:
    bool _Resize(int32 count);

    void** fItems = nullptr;
    int32 fCount = 0;
    int32 fAllocated = 0;
    int32 fBlockSize;
};
