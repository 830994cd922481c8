// SPDX-License-Identifier: GPL-3.0-or-later
// A write buffer in front of another stream: writes collect in memory and
// leave in large pieces, so that the head of a message goes out in one
// write. Reads pass through unbuffered. Used by one thread at a time.
//
// The buffer exists only after DoAllocate; until then (or when it failed)
// writes pass straight through. The owner flushes with Sync before
// destroying it: the destructor drops what is still buffered.
#pragma once

#include "support/DataIO.h"

class BufferedIO : public BDataIO
{
public:
    // childIO is borrowed.
    BufferedIO(BDataIO* childIO, size_t bufferSize);
    ~BufferedIO() override;

    // 0; -1 when the size is 0 or memory is short. A second call starts a
    // new, empty buffer.
    status_t DoAllocate();

    // The child's result, unbuffered.
    ssize_t Read(void* buffer, size_t size) override;
    // Bytes accepted, or -1 (or the child's negative result).
    ssize_t Write(const void* data, size_t length) override;
    // Writes the buffered bytes to the child. Returns the bytes written, 0
    // when there was nothing to flush or no buffer, -1 on failure (the bytes
    // not yet written stay buffered).
    ssize_t Sync();
    // Replaces the child without flushing first.
    void SetChildIO(BDataIO* childIO) { this->childIO = childIO; }

    BDataIO* childIO;
    size_t bufferSize;
    uchar* buffer;
    uchar* fillPointer;
    uchar* bufferEnd;
};
