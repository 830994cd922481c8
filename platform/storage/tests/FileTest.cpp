// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/File.h"
#include "storage/Entry.h"
#include "storage/Path.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "storage/Node.h"

#include "storage/tests/TempDir.h"

// Checks how files are opened, read, resized and refused, and how entries are removed, on real
// files in a temporary directory. The first test follows one file through its life, so its steps
// depend on their order: each size or read expects what the steps before it left. The second tries
// several kinds of file with several open modes and then makes sure that nothing was changed. The
// last shows that an entry stands for the link itself and not for what it points to.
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
    // Filled with zeros, so the 5 bytes read from offset 6 of "hello world" end in a null and
    // compare as a string.
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(file.SetSize(5), B_OK);
    // Asks for 16 bytes and gets 5, which shows that the file really was shortened.
    EXPECT_EQ(file.ReadAt(0, buffer, sizeof(buffer)), 5);

    BFile exclusive(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
    EXPECT_EQ(exclusive.InitCheck(), B_FILE_EXISTS);
    BFile erased(path.c_str(), B_WRITE_ONLY | B_ERASE_FILE);
    // The size is asked of a file opened only for writing, so GetSize must not need read access.
    ASSERT_EQ(erased.GetSize(&size), B_OK);
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(erased.IsReadable());
    EXPECT_TRUE(erased.IsWritable());

    BFile directory(dir.Path().c_str(), B_READ_ONLY);
    EXPECT_EQ(directory.InitCheck(), B_IS_A_DIRECTORY);
}

// Anything but a regular file is refused without waiting (a FIFO without a
// peer would block a plain open for ever) and without being changed.
TEST(File, OnlyRegularFilesOpenAndNothingElseBlocks)
{
    TempDir dir;
    std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string socketPath = dir.File("socket");
    int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. A long temporary directory must fail here, before the copy
    // below would run past it.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's file; nothing needs to connect to it.
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    std::string regular = dir.File("regular");
    // The unnamed object closes the file at once and leaves an empty regular file behind.
    BFile(regular.c_str(), B_READ_WRITE | B_CREATE_FILE);
    // Links are followed when opening, so the result depends on the target: this one is refused,
    // the one to the regular file opens.
    std::string toFifo = dir.File("to-fifo");
    ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
    std::string toRegular = dir.File("to-regular");
    ASSERT_EQ(symlink(regular.c_str(), toRegular.c_str()), 0);

    struct Case {
        std::string path;
        status_t status;
    } cases[] = {
        {fifo, B_BAD_TYPE},        {toFifo, B_BAD_TYPE},           {socketPath, B_BAD_TYPE},
        {"/dev/null", B_BAD_TYPE}, {dir.Path(), B_IS_A_DIRECTORY}, {toRegular, B_OK},
    };
    for (const Case& c : cases) {
        // The modes include erasing and creating, since these could change or replace a file
        // before its type is looked at.
        for (uint32 mode : {uint32(B_READ_ONLY), uint32(B_WRITE_ONLY | B_ERASE_FILE),
                            uint32(B_READ_WRITE | B_CREATE_FILE)}) {
            BFile file(c.path.c_str(), mode);
            EXPECT_EQ(file.InitCheck(), c.status) << c.path << " mode " << mode;
        }
    }
    struct stat info;
    ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    // Opening through the link with the create flag must not have put a regular file in its place.
    ASSERT_EQ(lstat(toRegular.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // A node only looks at attributes: it opens a FIFO without waiting.
    BNode node(fifo.c_str());
    EXPECT_EQ(node.InitCheck(), B_OK);
    close(listening);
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
    // The entry stays usable after the removal and looks at the disk again, so it now reports
    // nothing there. Removing it twice is an error.
    EXPECT_FALSE(entry.Exists());
    EXPECT_TRUE(BEntry(target.c_str()).Exists());
    EXPECT_EQ(entry.Remove(), B_ENTRY_NOT_FOUND);

    // From entry to reference and back to a path: the text must come through unchanged.
    entry_ref ref;
    ASSERT_EQ(BEntry(target.c_str()).GetRef(&ref), B_OK);
    BPath path;
    ASSERT_EQ(BEntry(&ref).GetPath(&path), B_OK);
    EXPECT_EQ(std::string(path.Path()), target);
}
