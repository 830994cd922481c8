// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Resources.h"
#include "storage/File.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "storage/tests/TempDir.h"

namespace
{

// Checks the resource reader against this test program's own file, into which the build puts three
// resources, and against sets written by the tests. The first kind shows that the ELF section is
// found and that its set is shared within the process. The second shows that bare sets are read,
// that damage is refused and that other files are never cached.
constexpr type_code kTest = 0x54455354;   // 'TEST'
constexpr type_code kBinary = 0x42494E41; // 'BINA'

// Erases first, so a shorter text leaves no tail of the old one. The file is closed on return,
// before the caller opens it for reading.
void write_file(const std::string& path, const std::string& data)
{
    BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    ASSERT_EQ(file.Write(data.data(), data.size()), ssize_t(data.size()));
}

} // namespace

TEST(Resources, ReadBackFromThisProgramFile)
{
    BFile self("/proc/self/exe", B_READ_ONLY);
    ASSERT_EQ(self.InitCheck(), B_OK);
    BResources resources(&self);
    ASSERT_EQ(resources.InitCheck(), B_OK);
    EXPECT_EQ(resources.CountResources(), 3);

    size_t size = 0;
    const void* data = resources.LoadResource(kTest, 1, &size);
    ASSERT_NE(data, nullptr);
    // 15 characters and a null. The length is given so that the null is compared too.
    EXPECT_EQ(std::string(static_cast<const char*>(data), size),
              std::string("hello resources\0", 16));

    data = resources.LoadResource(kBinary, 7, &size);
    ASSERT_NE(data, nullptr);
    // Null and non-text bytes must come through unchanged, so all 9 bytes are compared.
    EXPECT_EQ(std::string(static_cast<const char*>(data), size),
              std::string("bin\0ary\xff\x01", 9));

    data = resources.LoadResource(kTest, "with space", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(data), "second");

    EXPECT_EQ(resources.LoadResource(kTest, 3, &size), nullptr);
    // size still held the length of the resource before, so this shows that a miss resets it.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(resources.LoadResource(kBinary, 1, &size), nullptr) << "type and id must both match";
}

TEST(Resources, BareSetAndDamagedInput)
{
    TempDir dir;
    BResourceSetWriter writer;
    writer.AddResource(kTest, 0, "a", "abc", 3);
    writer.AddResource(kTest, 1, "b", "defgh", 5);
    // 62 bytes: a header of 12, two table entries of 21, then 3 and 5 bytes of data.
    std::string set = writer.Flatten();

    std::string path = dir.File("set");
    write_file(path, set);
    BFile file(path.c_str(), B_READ_ONLY);
    BResources resources(&file);
    ASSERT_EQ(resources.InitCheck(), B_OK);
    size_t size;
    ASSERT_NE(resources.LoadResource(kTest, 1, &size), nullptr);
    EXPECT_EQ(size, 5u);

    // Every cut of the set is refused, never read past.
    for (size_t cut = 4; cut < set.size(); cut++) {
        // Cuts start at 4 so that the magic stays whole and the file is still taken for a bare
        // set. The last cut loses just one byte of the second resource's data.
        write_file(path, set.substr(0, cut));
        BFile truncated(path.c_str(), B_READ_ONLY);
        EXPECT_EQ(BResources(&truncated).InitCheck(), B_BAD_DATA) << "cut at " << cut;
    }

    // Neither a set nor a program: its 25 bytes are too few for an ELF header.
    write_file(path, "plain text, not a program");
    BFile text(path.c_str(), B_READ_ONLY);
    EXPECT_EQ(BResources(&text).InitCheck(), B_BAD_DATA);
    EXPECT_EQ(BResources(nullptr).InitCheck(), B_BAD_VALUE);
}

TEST(Resources, TheProgramFileIsReadOncePerProcess)
{
    BFile first("/proc/self/exe", B_READ_ONLY);
    BFile second("/proc/self/exe", B_READ_ONLY);
    BResources one(&first);
    BResources two(&second);
    size_t size = 0;
    const void* data = one.LoadResource(kTest, 1, &size);
    ASSERT_NE(data, nullptr);
    // Equal addresses, not just equal bytes, prove that there is one copy.
    EXPECT_EQ(two.LoadResource(kTest, 1, &size), data) << "both share the one set";
    // The set outlives any one reader.
    auto later = std::make_unique<BResources>(&first);
    // Giving up one reader's share must not free the set while others use it.
    one.SetTo(nullptr);
    EXPECT_EQ(later->LoadResource(kTest, 1, &size), data);
    EXPECT_EQ(later->CountResources(), 3);
}

TEST(Resources, OtherFilesAreReadAnewEachTime)
{
    TempDir dir;
    std::string path = dir.File("set");
    // Same path, same size and other content: a cache that went by name or size would return
    // "first" again.
    for (const char* value : {"first", "other"}) { // the same size
        BResourceSetWriter writer;
        writer.AddResource(kTest, 0, "v", value, 5);
        write_file(path, writer.Flatten());
        BFile file(path.c_str(), B_READ_ONLY);
        BResources resources(&file);
        size_t size = 0;
        const void* data = resources.LoadResource(kTest, 0, &size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(data), size), value);
    }
}
