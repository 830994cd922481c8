// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AttributeSidecar.h"
#include "storage/Entry.h"
#include "storage/File.h"
#include "storage/Node.h"
#include "storage/Path.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "storage/tests/TempDir.h"

namespace
{

// Checks that attributes behave the same whether they are kept as extended attributes or in a
// sidecar file. The TEST_P cases run once with the automatic choice and once with the fallback
// forced; the fixture picks the backend before a test opens its files. Most tests write through
// one node and look again through another, or on disk, so that they see what was stored and not
// what an object remembers. The last test stands apart and covers a node that never opened.
constexpr type_code kLong = 0x4C4F4E47;   // 'LONG'
constexpr type_code kString = 0x43535452; // 'CSTR'

class AttributeTest : public testing::TestWithParam<AttributeBackend>
{
protected:
    void SetUp() override { set_attribute_backend(GetParam()); }
    // The choice outlasts the fixture object, so it is put back for tests that do not set it
    // themselves.
    void TearDown() override { set_attribute_backend(AttributeBackend::Automatic); }

    // GoogleTest makes a new fixture for each test, so tests can use the same file names without
    // meeting.
    TempDir fDir;
};

bool xattrs_supported(const std::string& directory)
{
    std::string probe = directory + "/probe";
    BFile file(probe.c_str(), B_READ_WRITE | B_CREATE_FILE);
    // Support depends on the file system under the directory, so a real attribute is tried on a
    // real file. The file has to exist first, which is why it is created above.
    bool supported = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    BEntry(probe.c_str()).Remove();
    return supported;
}

bool exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

TEST_P(AttributeTest, RoundTripKeepsTypeAndBytes)
{
    std::string path = fDir.File("Nimbolo_settings");
    {
        BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
        int32 value = 150;
        EXPECT_EQ(file.WriteAttr("version", kLong, 0, &value, 4), 4);
        // Five bytes: the four letters and the terminating null. The size check and the string
        // comparison below rely on that.
        EXPECT_EQ(file.WriteAttr("opLocName", kString, 0, "None", 5), 5);
    }
    // A new node on the same file sees what the first one wrote.
    BNode node(path.c_str());
    ASSERT_EQ(node.InitCheck(), B_OK);
    attr_info info;
    ASSERT_EQ(node.GetAttrInfo("opLocName", &info), B_OK);
    EXPECT_EQ(info.type, kString);
    EXPECT_EQ(info.size, 5);
    char text[16] = {};
    EXPECT_EQ(node.ReadAttr("opLocName", kString, 0, text, sizeof(text)), 5);
    EXPECT_STREQ(text, "None");
    int32 value = 0;
    EXPECT_EQ(node.ReadAttr("version", 0, 0, &value, 4), 4) << "the type asked for is not compared";
    EXPECT_EQ(value, 150);
    // The value has 4 bytes, so from offset 2 only 2 are left although 10 are asked for. Offset 9
    // lies past the end and gives 0 bytes, not an error.
    EXPECT_EQ(node.ReadAttr("version", kLong, 2, text, 10), 2) << "reads from an offset";
    EXPECT_EQ(node.ReadAttr("version", kLong, 9, text, 10), 0);

    // A sidecar may appear only when the fallback is forced or the file system refuses extended
    // attributes. Looking on disk shows which backend was really used.
    const bool sidecar = exists(attribute_sidecar::path_for(path));
    EXPECT_EQ(sidecar, GetParam() == AttributeBackend::Fallback || !xattrs_supported(fDir.Path()))
        << "extended attributes are used wherever the file system has them";
}

TEST_P(AttributeTest, MissingAttributeIsEntryNotFound)
{
    std::string path = fDir.File("f");
    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    char buffer[4];
    attr_info info;
    // Reading, asking for information and removing must agree on the error, so callers can tell a
    // missing attribute from a failure.
    EXPECT_EQ(file.ReadAttr("absent", kLong, 0, buffer, 4), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(file.GetAttrInfo("absent", &info), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(file.RemoveAttr("absent"), B_ENTRY_NOT_FOUND);
}

TEST_P(AttributeTest, RewriteReplacesValueAndTypeAndListing)
{
    std::string path = fDir.File("f");
    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    EXPECT_EQ(file.WriteAttr("a", kString, 0, "long text", 10), 10);
    // A shorter write at offset 0 must replace the whole value: size 2 is expected below, not the
    // old 10 with two bytes changed.
    EXPECT_EQ(file.WriteAttr("a", kLong, 0, "xy", 2), 2);
    EXPECT_EQ(file.WriteAttr("b", kLong, 2, "zz", 2), 2) << "a gap before the offset is zero";
    attr_info info;
    ASSERT_EQ(file.GetAttrInfo("a", &info), B_OK);
    EXPECT_EQ(info.type, kLong);
    EXPECT_EQ(info.size, 2);
    char b[4];
    ASSERT_EQ(file.ReadAttr("b", kLong, 0, b, 4), 4);
    // The length is given because the value starts with null bytes, where a plain string
    // comparison would stop at once.
    EXPECT_EQ(std::string(b, 4), std::string("\0\0zz", 4));

    std::string names;
    char name[B_ATTR_NAME_LENGTH];
    while (file.GetNextAttrName(name) == B_OK)
        names += std::string(name) + ",";
    // The order of the names is left open, but each must come exactly once.
    EXPECT_TRUE(names == "a,b," || names == "b,a,") << names;
    EXPECT_EQ(file.RemoveAttr("a"), B_OK);
    // The loop above ran to the end of the listing, so it has to be rewound before it can show
    // that only "b" is left.
    file.RewindAttrs();
    ASSERT_EQ(file.GetNextAttrName(name), B_OK);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(file.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
}

TEST_P(AttributeTest, RemovingTheEntryTakesItsAttributesAlong)
{
    std::string path = fDir.File("f");
    {
        BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
        file.WriteAttr("a", kLong, 0, "1234", 4);
    }
    BEntry entry(path.c_str());
    ASSERT_EQ(entry.Remove(), B_OK);
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(attribute_sidecar::path_for(path)));
    // A new file at the old path would pick up a sidecar left behind, so this catches leftovers
    // that belong to the name and not to the file.
    BFile fresh(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    char buffer[4];
    EXPECT_EQ(fresh.ReadAttr("a", kLong, 0, buffer, 4), B_ENTRY_NOT_FOUND);
}

// A rename replaces the node at the new path with its attributes: the old
// node's attributes are gone from there, nothing stays at the old path.
TEST_P(AttributeTest, RenamingTheEntryTakesItsAttributesAlong)
{
    std::string from = fDir.File("new");
    std::string to = fDir.File("settings");
    {
        BFile old(to.c_str(), B_READ_WRITE | B_CREATE_FILE);
        old.WriteAttr("a", kLong, 0, "old1", 4);
        // Only the old file has this attribute. It shows below whether the rename replaced the
        // attributes or merged the two sets.
        old.WriteAttr("gone", kLong, 0, "old2", 4);
        BFile file(from.c_str(), B_READ_WRITE | B_CREATE_FILE);
        file.WriteAttr("a", kLong, 0, "new1", 4);
        // Written, synced, then renamed over the old file: the usual way to replace a settings
        // file in one step.
        EXPECT_EQ(file.Sync(), B_OK);
    }
    BEntry entry(from.c_str());
    ASSERT_EQ(entry.Rename(to.c_str()), B_OK);
    BPath path;
    // After the rename the entry itself must stand for the new path.
    ASSERT_EQ(entry.GetPath(&path), B_OK);
    EXPECT_EQ(std::string(path.Path()), to);
    EXPECT_FALSE(exists(from));
    EXPECT_FALSE(exists(attribute_sidecar::path_for(from)));
    BFile file(to.c_str(), B_READ_ONLY);
    char buffer[4];
    ASSERT_EQ(file.ReadAttr("a", kLong, 0, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "new1");
    EXPECT_EQ(file.ReadAttr("gone", kLong, 0, buffer, 4), B_ENTRY_NOT_FOUND);
    // The target exists here, so the error can only be about the missing source.
    EXPECT_EQ(BEntry(fDir.File("absent").c_str()).Rename(to.c_str()), B_ENTRY_NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(Backends, AttributeTest,
                         testing::Values(AttributeBackend::Automatic, AttributeBackend::Fallback),
                         [](const auto& info) {
                             // The returned text becomes part of the test's name, where GoogleTest
                             // allows no spaces or punctuation.
                             return info.param == AttributeBackend::Automatic ? "Xattr"
                                                                              : "Fallback";
                         });

TEST(Attribute, UnopenedNodeFailsCleanly)
{
    BNode node("/nonexistent/path/for/sure");
    EXPECT_EQ(node.InitCheck(), B_ENTRY_NOT_FOUND);
    char buffer[4];
    // Only a negative result is asked for; which error it is stays open.
    EXPECT_LT(node.ReadAttr("a", kLong, 0, buffer, 4), 0);
    EXPECT_LT(node.WriteAttr("a", kLong, 0, buffer, 4), 0);
}
