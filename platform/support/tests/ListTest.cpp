// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/List.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Checks the order, index limits and return values of BList. The lists hold pointers into one
// shared array, so items are compared by address; only the DoForEach test gives the elements
// values. items() copies a list into a vector, so that a whole order can be compared at once.
int gItems[100];

std::vector<int*> items(const BList& list)
{
    std::vector<int*> out;
    for (int32 i = 0; i < list.CountItems(); i++)
        out.push_back(static_cast<int*>(list.ItemAt(i)));
    return out;
}

} // namespace

TEST(List, AddInsertAndIndexAcrossBlocks)
{
    BList list(4);
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(list.AddItem(&gItems[i]));
    ASSERT_TRUE(list.AddItem(&gItems[50], 0));
    // Ten items and the insertion at the front make 11, so index 11 is the end and still valid.
    ASSERT_TRUE(list.AddItem(&gItems[51], 11));
    // The count is now 12; index 13 would leave a gap and is refused.
    EXPECT_FALSE(list.AddItem(&gItems[52], 13));
    EXPECT_EQ(list.CountItems(), 12);
    EXPECT_EQ(list.ItemAt(0), &gItems[50]);
    EXPECT_EQ(list.ItemAt(1), &gItems[0]);
    EXPECT_EQ(list.LastItem(), &gItems[51]);
    // The insertion at the front moved this item from 9 to 10.
    EXPECT_EQ(list.IndexOf(&gItems[9]), 10);
    EXPECT_EQ(list.ItemAt(12), nullptr);
    EXPECT_EQ(list.ItemAt(-1), nullptr);
}

TEST(List, RemoveByPointerAndByIndex)
{
    BList list;
    for (int i = 0; i < 5; i++)
        list.AddItem(&gItems[i]);
    list.AddItem(&gItems[1]);
    EXPECT_TRUE(list.RemoveItem(static_cast<void*>(&gItems[1]))); // first occurrence only
    EXPECT_FALSE(list.RemoveItem(static_cast<void*>(&gItems[99])));
    // The cast selects the overload that takes an index; a bare 0 could also be a null pointer.
    // The order before this call is 0, 2, 3, 4, 1.
    EXPECT_EQ(list.RemoveItem(int32(0)), &gItems[0]);
    EXPECT_EQ(list.RemoveItem(int32(10)), nullptr);
    EXPECT_EQ(items(list), (std::vector<int*>{&gItems[2], &gItems[3], &gItems[4], &gItems[1]}));
    list.MakeEmpty();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.FirstItem(), nullptr);
}

TEST(List, DoForEachStopsWhenFunctionReturnsTrue)
{
    BList list;
    for (int i = 0; i < 5; i++) {
        gItems[i] = i;
        list.AddItem(&gItems[i]);
    }
    std::vector<int> seen;
    list.DoForEach(
        [](void* item, void* arg) {
            auto* out = static_cast<std::vector<int>*>(arg);
            out->push_back(*static_cast<int*>(item));
            return *static_cast<int*>(item) == 2;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(List, MoveAndSwap)
{
    BList list;
    for (int i = 0; i < 4; i++)
        list.AddItem(&gItems[i]);
    // The target index is the item's final place: 0, 1, 2, 3 becomes 1, 2, 3, 0.
    EXPECT_TRUE(list.MoveItem(0, 3));
    EXPECT_EQ(items(list), (std::vector<int*>{&gItems[1], &gItems[2], &gItems[3], &gItems[0]}));
    EXPECT_TRUE(list.SwapItems(0, 3));
    EXPECT_EQ(items(list), (std::vector<int*>{&gItems[0], &gItems[2], &gItems[3], &gItems[1]}));
    EXPECT_FALSE(list.MoveItem(0, 4));
}
