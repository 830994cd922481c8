// SPDX-License-Identifier: GPL-3.0-or-later
// A regular file: a node with attributes whose data is a positionable
// stream. Owned by one thread at a time.
//
// SetTo opens regular files only (a link is followed): a directory gives
// B_IS_A_DIRECTORY, a FIFO, device or socket B_BAD_TYPE, and neither is
// left open nor waited on.
#pragma once

#include <sys/stat.h>

#include "storage/Node.h"
#include "support/DataIO.h"

class BFile : public BNode, public BPositionIO
{
public:
    BFile() = default;
    // openMode: B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, with
    // B_CREATE_FILE, B_ERASE_FILE, B_FAIL_IF_EXISTS, B_OPEN_AT_END.
    BFile(const char* path, uint32 openMode);
    BFile(const entry_ref* ref, uint32 openMode);
    ~BFile() override = default;

    status_t SetTo(const char* path, uint32 openMode);
    void Unset() override;

    bool IsReadable() const;
    bool IsWritable() const;

    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const;
    // The file's status (fstat): device, inode, size, times.
    status_t GetStat(struct stat* info) const;

private:
    uint32 fMode = 0;
};
