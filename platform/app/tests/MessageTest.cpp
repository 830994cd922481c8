// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Message.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "app/AppDefs.h"

// Checks BMessage as a container of named, typed fields: adding, finding, replacing, removing,
// iterating and copying. A name holds one type and an ordered list of items, addressed by an index
// from 0; calls without an index work on the first item. The tests build a message in memory and
// read it back on the same thread, with no looper involved. Besides the values, they pin down
// which error each misuse returns and that a refused call leaves the message as it was.
TEST(Message, TypedFieldsKeepEveryItemInOrder)
{
    BMessage message(four_cc("test"));
    // Only its address matters: the pointer field must give back the same address.
    int marker = 0;
    ASSERT_EQ(message.AddInt8("i8", -8), B_OK);
    ASSERT_EQ(message.AddInt16("i16", -1600), B_OK);
    ASSERT_EQ(message.AddInt32("i32", 1), B_OK);
    ASSERT_EQ(message.AddInt32("i32", -2), B_OK);
    // The low 32 bits of this value are all zero, so a field cut down to 32 bits would read back
    // as 0.
    ASSERT_EQ(message.AddInt64("i64", INT64_MIN), B_OK);
    ASSERT_EQ(message.AddBool("flag", true), B_OK);
    ASSERT_EQ(message.AddBool("flag", false), B_OK);
    ASSERT_EQ(message.AddFloat("f", 1.5f), B_OK);
    ASSERT_EQ(message.AddDouble("d", -2.25), B_OK);
    ASSERT_EQ(message.AddString("s", "first"), B_OK);
    // Goes through the std::string overload, the line before through the const char* one; both
    // append to the same name.
    ASSERT_EQ(message.AddString("s", std::string("second")), B_OK);
    ASSERT_EQ(message.AddPoint("where", BPoint(3, 4)), B_OK);
    ASSERT_EQ(message.AddRect("frame", BRect(1, 2, 16, 17)), B_OK);
    ASSERT_EQ(message.AddPointer("ptr", &marker), B_OK);

    int8 i8;
    int16 i16;
    int32 i32;
    int64 i64;
    bool flag;
    float f;
    double d;
    const char* s;
    std::string str;
    BPoint point;
    BRect rect;
    void* pointer;
    EXPECT_EQ(message.FindInt8("i8", &i8), B_OK);
    EXPECT_EQ(i8, -8);
    EXPECT_EQ(message.FindInt16("i16", &i16), B_OK);
    EXPECT_EQ(i16, -1600);
    // Item 1 is read before item 0, so the lookup without an index below cannot pass by returning
    // the last item added.
    EXPECT_EQ(message.FindInt32("i32", 1, &i32), B_OK);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(message.FindInt32("i32", &i32), B_OK);
    EXPECT_EQ(i32, 1);
    EXPECT_EQ(message.FindInt64("i64", &i64), B_OK);
    EXPECT_EQ(i64, INT64_MIN);
    // The two items differ, so an ignored index would yield true from item 0.
    EXPECT_EQ(message.FindBool("flag", 1, &flag), B_OK);
    EXPECT_FALSE(flag);
    EXPECT_EQ(message.FindFloat("f", &f), B_OK);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(message.FindDouble("d", &d), B_OK);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(message.FindString("s", &s), B_OK);
    EXPECT_STREQ(s, "first");
    EXPECT_EQ(message.FindString("s", 1, &str), B_OK);
    EXPECT_EQ(str, "second");
    EXPECT_EQ(message.FindPoint("where", &point), B_OK);
    EXPECT_EQ(point, BPoint(3, 4));
    EXPECT_EQ(message.FindRect("frame", &rect), B_OK);
    EXPECT_EQ(rect, BRect(1, 2, 16, 17));
    EXPECT_EQ(message.FindPointer("ptr", &pointer), B_OK);
    EXPECT_EQ(pointer, &marker);

    type_code type;
    int32 count;
    EXPECT_EQ(message.GetInfo("s", &type, &count), B_OK);
    EXPECT_EQ(type, B_STRING_TYPE);
    EXPECT_EQ(count, 2);
    // Names are counted, not items: the 14 adds above use 11 names, as "i32", "flag" and "s" hold
    // two items each.
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 11);
    EXPECT_EQ(message.CountNames(B_BOOL_TYPE), 1);
}

TEST(Message, FailuresNameTheirCause)
{
    BMessage message;
    message.AddInt32("n", 5);
    // One character over the limit, the shortest name that must be refused.
    std::string longName(kMaxFieldNameLength + 1, 'x');
    int32 i32;
    bool flag;

    // The calls run while the array is being initialised, from top to bottom and on the same
    // message; the loop only compares the statuses they left behind. A new row must therefore not
    // change "n", or the rows after it and the final checks would see another message.
    struct Case {
        const char* what;
        status_t got;
        status_t expected;
    } cases[] = {
        {"find missing name", message.FindInt32("missing", &i32), B_NAME_NOT_FOUND},
        {"find wrong type", message.FindBool("n", &flag), B_BAD_TYPE},
        {"find past the end", message.FindInt32("n", 1, &i32), B_BAD_INDEX},
        {"find negative index", message.FindInt32("n", -1, &i32), B_BAD_INDEX},
        {"add another type to a name", message.AddString("n", "five"), B_BAD_TYPE},
        {"replace missing name", message.ReplaceInt32("missing", 1), B_NAME_NOT_FOUND},
        {"replace wrong type", message.ReplaceBool("n", true), B_BAD_TYPE},
        {"replace past the end", message.ReplaceInt32("n", 3, 1), B_BAD_INDEX},
        {"remove past the end", message.RemoveData("n", 1), B_BAD_INDEX},
        {"remove missing name", message.RemoveName("missing"), B_NAME_NOT_FOUND},
        {"null name", message.AddInt32(nullptr, 1), B_BAD_VALUE},
        {"empty name", message.AddInt32("", 1), B_BAD_VALUE},
        {"over-long name", message.AddInt32(longName.c_str(), 1), B_BAD_VALUE},
        {"null string", message.AddString("s", static_cast<const char*>(nullptr)), B_BAD_VALUE},
        {"null nested message", message.AddMessage("m", nullptr), B_BAD_VALUE},
        {"info of missing name", message.GetInfo("missing", nullptr), B_NAME_NOT_FOUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // None of the failures changed the message.
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
    // Read again from the message because the lookups above shared this variable. The refused
    // replacements carried other values, so 5 shows that none was stored.
    EXPECT_EQ(message.FindInt32("n", &i32), B_OK);
    EXPECT_EQ(i32, 5);
}

TEST(Message, RawDataIsCheckedAgainstItsType)
{
    BMessage message;
    const uint8 color[4] = {10, 20, 30, 255};
    ASSERT_EQ(message.AddData("RGBColor", B_RGB_COLOR_TYPE, color, sizeof(color)), B_OK);
    // The first byte is zero, so the length has to come from the size argument; measured as a C
    // string, the data would be empty.
    ASSERT_EQ(message.AddData("blob", B_RAW_TYPE, "\0\1\2", 3), B_OK);
    // A size of 0 is fine for raw data as long as the pointer is not null; the table below has the
    // null case.
    ASSERT_EQ(message.AddData("empty", B_RAW_TYPE, "", 0), B_OK);

    const void* data = nullptr;
    ssize_t size = 0;
    ASSERT_EQ(message.FindData("RGBColor", B_RGB_COLOR_TYPE, &data, &size), B_OK);
    ASSERT_EQ(size, 4);
    EXPECT_EQ(memcmp(data, color, 4), 0);
    // The wildcard matches a field of whatever type when reading, but is refused as the type of a
    // new field.
    EXPECT_EQ(message.FindData("blob", B_ANY_TYPE, &data, &size), B_OK);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(message.FindData("blob", B_STRING_TYPE, &data, &size), B_BAD_TYPE);

    // Provides four readable bytes for the rows below, which claim three or four of them.
    const int32 value = 7;
    struct Case {
        const char* what;
        type_code type;
        const void* data;
        ssize_t size;
    } rejected[] = {
        {"int32 of three bytes", B_INT32_TYPE, &value, 3},
        {"rect of four bytes", B_RECT_TYPE, &value, 4},
        {"string without its zero byte", B_STRING_TYPE, "abc", 3},
        {"empty string item", B_STRING_TYPE, "", 0},
        {"message that is not flattened", B_MESSAGE_TYPE, "not a message", 13},
        {"negative size", B_RAW_TYPE, "x", -1},
        {"null data", B_RAW_TYPE, nullptr, 0},
        {"the wildcard type", B_ANY_TYPE, "x", 1},
    };
    // Asks only that each add fails, not for a particular error code.
    for (const Case& c : rejected)
        EXPECT_NE(message.AddData("bad", c.type, c.data, c.size), B_OK) << c.what;
    // A refused add must not leave its name behind without items.
    EXPECT_FALSE(message.HasData("bad", B_ANY_TYPE));

    // A string added as data reads back as a string.
    ASSERT_EQ(message.AddData("text", B_STRING_TYPE, "hi", 3), B_OK);
    EXPECT_STREQ(message.GetString("text", "default"), "hi");
    EXPECT_STREQ(message.GetString("missing", "default"), "default");
}

TEST(Message, ReplaceRemoveAndIterate)
{
    BMessage message;
    message.AddString("a", "one");
    message.AddString("a", "two");
    message.AddInt32("b", 1);
    message.AddBool("c", true);

    EXPECT_EQ(message.ReplaceString("a", 1, "deux"), B_OK);
    EXPECT_STREQ(message.GetString("a", ""), "one");
    std::string second;
    EXPECT_EQ(message.FindString("a", 1, &second), B_OK);
    EXPECT_EQ(second, "deux");

    // Iterating by type and index visits the names in the order added.
    const char* name = nullptr;
    type_code type = 0;
    int32 count = 0;
    // The index runs over names and not items: "a" is 0 although it holds two strings, so 1 is
    // "b".
    EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(type, B_INT32_TYPE);
    EXPECT_EQ(message.GetInfo(B_STRING_TYPE, 0, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(count, 2);
    // With a type given, the index counts only names of that type. "a" is the only string name, so
    // 1 is past the end, whereas a type that no field has gives B_BAD_TYPE even at index 0.
    EXPECT_EQ(message.GetInfo(B_STRING_TYPE, 1, &name, &type), B_BAD_INDEX);
    EXPECT_EQ(message.GetInfo(B_DOUBLE_TYPE, 0, &name, &type), B_BAD_TYPE);

    EXPECT_EQ(message.RemoveData("a", 0), B_OK);
    // Removing item 0 moves the later items down, so "deux" is now the first.
    EXPECT_STREQ(message.GetString("a", ""), "deux");
    EXPECT_EQ(message.RemoveData("a"), B_OK); // the last item takes the name with it
    EXPECT_FALSE(message.HasData("a", B_ANY_TYPE));
    EXPECT_EQ(message.RemoveName("b"), B_OK);
    // Only "c" is left, as "a" went with its last item and "b" by name.
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
    message.MakeEmpty();
    EXPECT_TRUE(message.IsEmpty());
}

TEST(Message, CopiesAreIndependent)
{
    BMessage original(four_cc("orig"));
    original.AddString("s", "x");
    BMessage nested(four_cc("nest"));
    nested.AddInt32("depth", 1);
    original.AddMessage("child", &nested);

    BMessage copy(original);
    // Changes the copy and then looks at the original: storage shared between the two would show
    // "y" there as well.
    copy.ReplaceString("s", "y");
    copy.what = four_cc("copy");
    EXPECT_STREQ(original.GetString("s", ""), "x");
    EXPECT_EQ(original.what, (four_cc("orig")));

    BMessage assigned;
    // Assigned from the changed copy, so "s" must read "y" below, and the nested message has to
    // survive two rounds of copying.
    assigned = copy;
    BMessage child;
    ASSERT_EQ(assigned.FindMessage("child", &child), B_OK);
    EXPECT_EQ(child.what, (four_cc("nest")));
    EXPECT_EQ(child.GetInt32("depth", 0), 1);
    EXPECT_STREQ(assigned.GetString("s", ""), "y");

    // A message nobody delivered cannot be answered.
    EXPECT_FALSE(copy.WasDelivered());
    EXPECT_FALSE(copy.IsSourceWaiting());
    EXPECT_EQ(copy.SendReply(B_REPLY), B_BAD_REPLY);
}
