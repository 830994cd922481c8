#include "storage/File.h"
#include "storage/Entry.h"
#include "storage/Path.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "storage/tests/TempDir.h"

TEST(File, OpenModesCreateEraseAndFail)
{
    TempDir dir;
    std::string path = dir.File("data");
    BFile missing(path.c_str(), B_READ_WRITE);
    EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);

    BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    EXPECT_EQ(file.Write("hello world", 11), 11);
    off_t size = 0;
    ASSERT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 11);
    EXPECT_EQ(file.Seek(6, SEEK_SET), 6);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(file.SetSize(5), B_OK);
    EXPECT_EQ(file.ReadAt(0, buffer, sizeof(buffer)), 5);

    BFile exclusive(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
    EXPECT_EQ(exclusive.InitCheck(), B_FILE_EXISTS);
    BFile erased(path.c_str(), B_WRITE_ONLY | B_ERASE_FILE);
    ASSERT_EQ(erased.GetSize(&size), B_OK);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(erased.IsReadable());
    EXPECT_TRUE(erased.IsWritable());

    BFile directory(dir.Path().c_str(), B_READ_ONLY);
    EXPECT_EQ(directory.InitCheck(), B_IS_A_DIRECTORY);
}

TEST(Entry, RemoveTakesTheLinkNotItsTarget)
{
    TempDir dir;
    std::string target = dir.File("target");
    std::string link = dir.File("link");
    BFile(target.c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    BEntry entry(link.c_str());
    EXPECT_TRUE(entry.Exists());
    ASSERT_EQ(entry.Remove(), B_OK);
    EXPECT_FALSE(entry.Exists());
    EXPECT_TRUE(BEntry(target.c_str()).Exists());
    EXPECT_EQ(entry.Remove(), B_ENTRY_NOT_FOUND);

    entry_ref ref;
    ASSERT_EQ(BEntry(target.c_str()).GetRef(&ref), B_OK);
    BPath path;
    ASSERT_EQ(BEntry(&ref).GetPath(&path), B_OK);
    EXPECT_EQ(std::string(path.Path()), target);
}
