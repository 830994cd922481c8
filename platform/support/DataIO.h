// SPDX-License-Identifier: GPL-3.0-or-later
// Byte streams. BDataIO is sequential, BPositionIO adds a current position
// and positioned access, BMallocIO is a growable block of memory.
//
// Every operation returns the number of bytes moved (0 from a read means the
// end of the data) or a negative status code; nothing throws. A stream is not
// safe for concurrent use unless a subclass says so.
#pragma once

#include "support/SupportDefs.h"

class BDataIO
{
public:
    BDataIO() = default;
    virtual ~BDataIO() = default;
    BDataIO(const BDataIO&) = delete;
    BDataIO& operator=(const BDataIO&) = delete;

    virtual ssize_t Read(void* buffer, size_t size) = 0;
    virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class BPositionIO : public BDataIO
{
public:
    // Reads or writes at Position() and then advances it by the bytes moved.
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
    // mode: SEEK_SET (0) from the start, SEEK_CUR (1) from the current
    // position, SEEK_END (2) from the end. Returns the new position.
    virtual off_t Seek(off_t position, uint32 seekMode) = 0;
    virtual off_t Position() const = 0;
    virtual status_t SetSize(off_t size);
};

class BMallocIO : public BPositionIO
{
public:
    BMallocIO() = default;
    ~BMallocIO() override;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    // Writing past the end grows the block; a gap reads back as zero bytes.
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override { return fPosition; }
    status_t SetSize(off_t size) override;

    // The block grows in multiples of this many bytes (256 by default).
    void SetBlockSize(size_t blockSize);
    const void* Buffer() const { return fData; }
    size_t BufferLength() const { return fLength; }

private:
    status_t _Reserve(size_t size);

    char* fData = nullptr;
    size_t fAllocated = 0;
    size_t fLength = 0;
    size_t fBlockSize = 256;
    off_t fPosition = 0;
};
