// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "app/MessageFormat.h"
#include "app/Messenger.h"
#include "app/tests/AppTestSupport.h"
#include "support/DataIO.h"

namespace
{

// Holds bytes at the very end of a readable region followed by a PROT_NONE
// page, so that reading one byte too far crashes the test.
class GuardedBuffer
{
public:
    explicit GuardedBuffer(size_t capacity)
    {
        fPage = size_t(sysconf(_SC_PAGESIZE));
        // Rounds the capacity up to whole pages and adds one more, so that even a capacity of 0
        // leaves readable memory. With pages of 4096 bytes, 5000 becomes 8192 + 4096 = 12288.
        fReadable = (capacity + fPage - 1) / fPage * fPage + fPage;
        void* base = mmap(nullptr, fReadable + fPage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // fBase stays null on failure, which the destructor checks before it unmaps.
        if (base == MAP_FAILED) {
            ADD_FAILURE() << "mmap failed";
            return;
        }
        fBase = static_cast<char*>(base);
        // Everything is mapped readable first, then the last page is closed, which puts the guard
        // directly behind the readable bytes.
        if (mprotect(fBase + fReadable, fPage, PROT_NONE) != 0)
            ADD_FAILURE() << "mprotect failed";
    }
    ~GuardedBuffer()
    {
        if (fBase != nullptr)
            munmap(fBase, fReadable + fPage);
    }
    // A copy would unmap the same region a second time.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // Copies the bytes so that they end right at the guard page.
    const char* Place(const char* data, size_t size)
    {
        // The size must not exceed the readable region. For a size of 0 the result points at the
        // guard page itself, so reading even one byte faults. Each call reuses the region and may
        // overwrite what the previous one placed.
        char* start = fBase + fReadable - size;
        memcpy(start, data, size);
        return start;
    }

private:
    size_t fPage = 0;
    size_t fReadable = 0;
    char* fBase = nullptr;
};

std::string flatten(const BMessage& message)
{
    // Exactly FlattenedSize bytes, so a message that needed more than it announced would make
    // Flatten fail here.
    std::string bytes(size_t(message.FlattenedSize()), '\0');
    EXPECT_EQ(message.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    return bytes;
}

// One message with a field of every type the message offers.
BMessage full_message(const BMessenger& messenger, const void* pointer)
{
    BMessage nested(four_cc("nest"));
    nested.AddString("inner", "deep");
    nested.AddRect("frame", BRect(0, 0, 16, 16));

    // The names i32, bool and string get two values each, so that reading by index and the order
    // of items are tested as well. Any field added here needs a check in expect_full_message and a
    // new count there.
    BMessage message(four_cc("full"));
    message.AddInt8("i8", -5);
    message.AddInt16("i16", 12345);
    message.AddInt32("i32", -123456789);
    message.AddInt32("i32", 42);
    message.AddInt64("i64", 0x0123456789abcdefLL);
    message.AddBool("bool", true);
    message.AddBool("bool", false);
    message.AddFloat("float", -0.5f);
    message.AddDouble("double", 6.02214076e23);
    message.AddString("string", "Nimbolo");
    message.AddString("string", "");
    message.AddPoint("point", BPoint(-1.5f, 2.5f));
    message.AddRect("rect", BRect(1, 2, 47, 48));
    message.AddMessage("message", &nested);
    message.AddPointer("pointer", pointer);
    message.AddMessenger("messenger", messenger);
    const uint8 color[4] = {0x77, 0x74, 0x77, 0};
    message.AddData("RGBColor", B_RGB_COLOR_TYPE, color, sizeof(color));
    // Zero and high bytes show that raw data goes by its given size and is not cut at the first
    // zero.
    message.AddData("raw", B_RAW_TYPE, "\0\xff\x80", 3);
    return message;
}

// Reads back what full_message stored. The messenger and pointer must be the same ones that were
// passed to it, since they are compared for equality.
void expect_full_message(const BMessage& message, const BMessenger& messenger, const void* pointer)
{
    EXPECT_EQ(message.what, (four_cc("full")));
    int8 i8 = 0;
    int16 i16 = 0;
    int32 i32 = 0;
    int64 i64 = 0;
    // Starts as true because the second bool is false: a FindBool that left it untouched would
    // fail the check.
    bool flag = true;
    float f = 0;
    double d = 0;
    BPoint point;
    BRect rect;
    void* p = nullptr;
    BMessenger m;
    EXPECT_EQ(message.FindInt8("i8", &i8), B_OK);
    EXPECT_EQ(i8, -5);
    EXPECT_EQ(message.FindInt16("i16", &i16), B_OK);
    EXPECT_EQ(i16, 12345);
    EXPECT_EQ(message.FindInt32("i32", 0, &i32), B_OK);
    EXPECT_EQ(i32, -123456789);
    EXPECT_EQ(message.FindInt32("i32", 1, &i32), B_OK);
    EXPECT_EQ(i32, 42);
    EXPECT_EQ(message.FindInt64("i64", &i64), B_OK);
    EXPECT_EQ(i64, 0x0123456789abcdefLL);
    EXPECT_EQ(message.FindBool("bool", 1, &flag), B_OK);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(message.GetBool("bool", false));
    EXPECT_EQ(message.FindFloat("float", &f), B_OK);
    EXPECT_EQ(f, -0.5f);
    EXPECT_EQ(message.FindDouble("double", &d), B_OK);
    EXPECT_EQ(d, 6.02214076e23);
    EXPECT_STREQ(message.GetString("string", nullptr), "Nimbolo");
    // Starts with text for the same reason, as the stored value is the empty string.
    std::string empty = "not empty";
    EXPECT_EQ(message.FindString("string", 1, &empty), B_OK);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(message.FindPoint("point", &point), B_OK);
    EXPECT_EQ(point, BPoint(-1.5f, 2.5f));
    EXPECT_EQ(message.FindRect("rect", &rect), B_OK);
    EXPECT_EQ(rect, BRect(1, 2, 47, 48));
    BMessage nested;
    EXPECT_EQ(message.FindMessage("message", &nested), B_OK);
    EXPECT_EQ(nested.what, (four_cc("nest")));
    EXPECT_STREQ(nested.GetString("inner", nullptr), "deep");
    EXPECT_EQ(nested.FindRect("frame", &rect), B_OK);
    EXPECT_EQ(rect, BRect(0, 0, 16, 16));
    EXPECT_EQ(message.FindPointer("pointer", &p), B_OK);
    EXPECT_EQ(p, pointer);
    EXPECT_EQ(message.FindMessenger("messenger", &m), B_OK);
    EXPECT_EQ(m, messenger);
    const void* data = nullptr;
    ssize_t size = 0;
    EXPECT_EQ(message.FindData("RGBColor", B_RGB_COLOR_TYPE, &data, &size), B_OK);
    // Ends the function on a wrong size, so that memcmp never compares more bytes than the field
    // holds.
    ASSERT_EQ(size, 4);
    EXPECT_EQ(memcmp(data, "\x77\x74\x77\0", 4), 0);
    EXPECT_EQ(message.FindData("raw", B_RAW_TYPE, &data, &size), B_OK);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(memcmp(data, "\0\xff\x80", 3), 0);
    // Names are counted, not values: the 18 values added share 15 names.
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 15);
}

// Writes flattened messages by hand, to build well-checksummed buffers that
// break one rule of the format each.
class FlatWriter
{
public:
    // Starts a new message and drops the previous one, so one writer can serve many cases. It
    // writes 4 + 2 + 2 + 4 + 4 + 4 + 4 = 24 bytes, which puts the size at offset 16 and the
    // checksum at 20. The field count is written as given and never compared with the fields that
    // follow, so a case can misstate it.
    FlatWriter& Header(uint32 what, uint32 fields, uint16 version = 1, uint16 flags = 0)
    {
        fBytes.clear();
        Put32(0x47534d4e);
        Put16(version);
        Put16(flags);
        Put32(what);
        Put32(fields);
        Put32(0); // size, fixed in Finish
        Put32(0); // checksum, fixed in Finish
        return *this;
    }
    // Writes the type, a 16-bit name length, the item count and then the name without a
    // terminator. The items have to follow through Item, and their number is not checked against
    // the count.
    FlatWriter& Field(type_code type, const std::string& name, uint32 items)
    {
        Put32(type);
        Put16(uint16(name.size()));
        Put32(items);
        fBytes += name;
        return *this;
    }
    // Puts a 32-bit length before the bytes and no padding after them, so a string item must bring
    // its own zero byte.
    FlatWriter& Item(const std::string& bytes)
    {
        Put32(uint32(bytes.size()));
        fBytes += bytes;
        return *this;
    }
    // Appends without a length, for stray bytes or for an item length that does not match its
    // data.
    FlatWriter& Raw(const std::string& bytes)
    {
        fBytes += bytes;
        return *this;
    }
    // Fills in the two header values left open. A negative sizeOverride records the real length;
    // any other value is recorded instead of it, while the buffer itself stays as long as it is.
    std::string Finish(int64 sizeOverride = -1)
    {
        uint32 size = sizeOverride >= 0 ? uint32(sizeOverride) : uint32(fBytes.size());
        Set32(16, size);
        // Comes after the size, which the checksum covers, and while the checksum's own field
        // still holds the zero from Header. Each message therefore needs a fresh Header before
        // Finish.
        Set32(20, BPrivate::message_checksum(fBytes.data(), fBytes.size()));
        return fBytes;
    }

private:
    void Put16(uint16 v)
    {
        // Low byte first, as in Put32: 0x0102 is stored as 02 01.
        fBytes.push_back(char(v));
        fBytes.push_back(char(v >> 8));
    }
    void Put32(uint32 v)
    {
        for (int i = 0; i < 4; i++)
            fBytes.push_back(char(v >> (8 * i)));
    }
    // Overwrites four bytes that must already be there, unlike Put32, which appends.
    void Set32(size_t at, uint32 v)
    {
        for (int i = 0; i < 4; i++)
            fBytes[at + size_t(i)] = char(v >> (8 * i));
    }
    std::string fBytes;
};

std::string int32_bytes(int32 value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

} // namespace

TEST(MessageFlatten, EveryFieldTypeSurvivesTheRoundTrip)
{
    // Never run: it only gives the messenger a target that exists throughout the test.
    FunctionLooper looper(nullptr);
    BMessenger messenger(&looper);
    // Only its address matters, as a pointer value to store and compare.
    int marker = 0;
    BMessage original = full_message(messenger, &marker);
    std::string bytes = flatten(original);
    EXPECT_EQ(ssize_t(bytes.size()), original.FlattenedSize());

    BMessage sized;
    ASSERT_EQ(sized.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    expect_full_message(sized, messenger, &marker);

    BMessage unsized; // the form used on resource bytes
    // No length is passed, so the end of the message has to come from the bytes themselves.
    ASSERT_EQ(unsized.Unflatten(bytes.data()), B_OK);
    expect_full_message(unsized, messenger, &marker);

    // Through a stream, two messages back to back: each read takes exactly
    // its own bytes.
    BMallocIO stream;
    ASSERT_EQ(original.Flatten(&stream), B_OK);
    BMessage second(four_cc("next"));
    ASSERT_EQ(second.Flatten(&stream), B_OK);
    // Writing left the position at the end, so reading has to go back to the start first.
    stream.Seek(0, SEEK_SET);
    BMessage first, next;
    ASSERT_EQ(first.Unflatten(&stream), B_OK);
    ASSERT_EQ(next.Unflatten(&stream), B_OK);
    expect_full_message(first, messenger, &marker);
    EXPECT_EQ(next.what, four_cc("next"));
    EXPECT_TRUE(next.IsEmpty());
    EXPECT_EQ(next.Unflatten(&stream), B_BAD_DATA); // the stream has ended

    // Flattening again gives the same bytes.
    EXPECT_EQ(flatten(sized), bytes);
}

TEST(MessageFlatten, FlattenChecksItsBuffer)
{
    BMessage message(four_cc("abcd"));
    message.AddString("s", "text");
    std::string buffer(size_t(message.FlattenedSize()), '\0');
    // One byte too few must be refused, so the size check has to be exact.
    EXPECT_EQ(message.Flatten(buffer.data(), ssize_t(buffer.size()) - 1), B_BAD_VALUE);
    // The size given is ample, which leaves the null pointer as the reason for the refusal.
    EXPECT_EQ(message.Flatten(nullptr, 1000), B_BAD_VALUE);
    EXPECT_EQ(message.Flatten(static_cast<BDataIO*>(nullptr)), B_BAD_VALUE);
}

TEST(MessageFlatten, EveryTruncationIsRejectedWithoutOverRead)
{
    FunctionLooper looper(nullptr);
    int marker = 0;
    std::string bytes = flatten(full_message(BMessenger(&looper), &marker));
    GuardedBuffer guard(bytes.size());

    // Runs from 0 to one byte short of the whole; the full length is left out because it would be
    // accepted.
    for (size_t length = 0; length < bytes.size(); length++) {
        const char* placed = guard.Place(bytes.data(), length);
        BMessage message(four_cc("keep"));
        // Gives the message contents of its own, so that a partly applied read would show.
        message.AddInt32("kept", 1);
        status_t status = message.Unflatten(placed, ssize_t(length));
        EXPECT_TRUE(status == B_BAD_DATA || status == B_BAD_VALUE)
            << "length " << length << " gave " << status;
        // A failed Unflatten leaves the message as it was.
        EXPECT_EQ(message.what, (four_cc("keep")));
        EXPECT_EQ(message.GetInt32("kept", 0), 1);

        BMallocIO stream;
        stream.Write(bytes.data(), length);
        stream.Seek(0, SEEK_SET);
        // The stream form has to report B_BAD_DATA at each length, while the buffer form above may
        // give either code.
        EXPECT_EQ(message.Unflatten(&stream), B_BAD_DATA) << "stream of " << length;
    }
}

TEST(MessageFlatten, EveryFlippedByteIsRejected)
{
    FunctionLooper looper(nullptr);
    int marker = 0;
    std::string bytes = flatten(full_message(BMessenger(&looper), &marker));
    // The flipped byte can be part of a length or count, and the guard page catches a read that
    // goes by such a value.
    GuardedBuffer guard(bytes.size());

    for (size_t at = 0; at < bytes.size(); at++) {
        // Flips the lowest bit, the highest bit and all bits. XOR with a nonzero value always
        // changes the byte, so no round tests an intact message.
        for (uchar flip : {uchar(0x01), uchar(0x80), uchar(0xff)}) {
            std::string corrupt = bytes;
            corrupt[at] = char(uchar(corrupt[at]) ^ flip);
            const char* placed = guard.Place(corrupt.data(), corrupt.size());
            BMessage message;
            status_t status = message.Unflatten(placed, ssize_t(corrupt.size()));
            // Which of the two codes comes back may depend on the part that was hit, so both are
            // accepted.
            EXPECT_TRUE(status == B_BAD_DATA || status == B_BAD_VALUE)
                << "byte " << at << " ^ " << int(flip) << " gave " << status;
        }
    }
}

TEST(MessageFlatten, MalformedBuffersWithValidChecksumsAreRejected)
{
    const std::string one = int32_bytes(1);
    // One writer can build the whole table because the entries of a braced list are evaluated in
    // order, Header clears the bytes and Finish returns a copy.
    FlatWriter w;
    // An unsupported version or flag and a size over the limit give B_BAD_VALUE; contradictions in
    // the contents give B_BAD_DATA. For example, the case with junk has 24 + 4 = 28 bytes but
    // records 24, and the one after it records 100 for a bare header of 24.
    struct Case {
        const char* what;
        std::string bytes;
        status_t expected;
    } cases[] = {
        {"unknown version", w.Header('x', 0, 2).Finish(), B_BAD_VALUE},
        {"unknown flags", w.Header('x', 0, 1, 1).Finish(), B_BAD_VALUE},
        {"size beyond the limit", w.Header('x', 0).Finish(kMaxFlattenedMessageSize + 1),
         B_BAD_VALUE},
        {"size smaller than the buffer", w.Header('x', 0).Raw("junk").Finish(24), B_BAD_DATA},
        {"size larger than the buffer", w.Header('x', 0).Finish(100), B_BAD_DATA},
        {"more fields than bytes", w.Header('x', 1000000).Finish(), B_BAD_DATA},
        {"fewer fields than recorded",
         w.Header('x', 2).Field(B_INT32_TYPE, "a", 1).Item(one).Finish(), B_BAD_DATA},
        {"bytes after the last field",
         w.Header('x', 1).Field(B_INT32_TYPE, "a", 1).Item(one).Raw("x").Finish(), B_BAD_DATA},
        {"empty name", w.Header('x', 1).Field(B_INT32_TYPE, "", 1).Item(one).Finish(), B_BAD_DATA},
        {"zero byte inside a name",
         w.Header('x', 1).Field(B_INT32_TYPE, std::string("a\0b", 3), 1).Item(one).Finish(),
         B_BAD_DATA},
        {"name used twice",
         w.Header('x', 2)
             .Field(B_INT32_TYPE, "a", 1)
             .Item(one)
             .Field(B_INT32_TYPE, "a", 1)
             .Item(one)
             .Finish(),
         B_BAD_DATA},
        {"field without items", w.Header('x', 1).Field(B_INT32_TYPE, "a", 0).Finish(), B_BAD_DATA},
        {"huge item count", w.Header('x', 1).Field(B_RAW_TYPE, "a", 0x7fffffff).Finish(),
         B_BAD_DATA},
        {"item size past the end",
         w.Header('x', 1).Field(B_RAW_TYPE, "a", 1).Raw(int32_bytes(0x7ffffff0)).Finish(),
         B_BAD_DATA},
        {"int32 of two bytes", w.Header('x', 1).Field(B_INT32_TYPE, "a", 1).Item("ab").Finish(),
         B_BAD_DATA},
        {"string without its zero byte",
         w.Header('x', 1).Field(B_STRING_TYPE, "s", 1).Item("abc").Finish(), B_BAD_DATA},
        {"wildcard type", w.Header('x', 1).Field(B_ANY_TYPE, "a", 1).Item(one).Finish(),
         B_BAD_DATA},
        {"nested message that is garbage",
         w.Header('x', 1).Field(B_MESSAGE_TYPE, "m", 1).Item("garbage garbage garbage!").Finish(),
         B_BAD_DATA},
    };
    for (const Case& c : cases) {
        // Sized for each case, so that a count or length claiming more than the buffer holds runs
        // into the guard page if it is followed.
        GuardedBuffer guard(c.bytes.size());
        const char* placed = guard.Place(c.bytes.data(), c.bytes.size());
        BMessage message;
        EXPECT_EQ(message.Unflatten(placed, ssize_t(c.bytes.size())), c.expected) << c.what;
    }

    // The writer itself builds acceptable messages.
    BMessage good;
    // Uses the same calls as the table, which shows that those cases fail for the rule they break
    // and not for how they were built.
    std::string valid = w.Header(four_cc("good"), 1).Field(B_INT32_TYPE, "a", 1).Item(one).Finish();
    ASSERT_EQ(good.Unflatten(valid.data(), ssize_t(valid.size())), B_OK);
    EXPECT_EQ(good.GetInt32("a", 0), 1);
    // The buffer is far shorter than the size claimed, so the limit has to be checked before the
    // bytes are read.
    EXPECT_EQ(good.Unflatten(valid.data(), kMaxFlattenedMessageSize + 1), B_BAD_VALUE);
    // The literal has five bytes with its terminator, so the form without a length has to refuse
    // it before reading a whole header.
    EXPECT_EQ(good.Unflatten("NOPE"), B_BAD_DATA);
}

TEST(MessageFlatten, NestingIsBounded)
{
    // Wraps a leaf in as many outer messages as depth says: 0 gives the bare leaf, 2 gives a node
    // in a node around the leaf.
    auto nest = [](int32 depth) {
        BMessage message(four_cc("leaf"));
        for (int32 i = 0; i < depth; i++) {
            BMessage outer(four_cc("node"));
            outer.AddMessage("child", &message);
            message = outer;
        }
        return message;
    };
    BMessage result;
    // The limit itself is still allowed; one level more is the first to be refused.
    std::string deepest = flatten(nest(kMaxMessageNesting));
    EXPECT_EQ(result.Unflatten(deepest.data(), ssize_t(deepest.size())), B_OK);
    // The flatten helper expects success here too, so the limit is tested where messages are read,
    // not where they are written.
    std::string tooDeep = flatten(nest(kMaxMessageNesting + 1));
    EXPECT_EQ(result.Unflatten(tooDeep.data(), ssize_t(tooDeep.size())), B_BAD_DATA);
}
