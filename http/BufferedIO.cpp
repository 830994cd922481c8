// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/BufferedIO.h"

#include <cstdlib>
#include <cstring>

// Writes gather between buffer and fillPointer; when the next piece no longer fits, Write calls
// Sync, which hands the bytes to the child and moves fillPointer back. Both rely on the three
// pointers that DoAllocate sets together; while they are null, Write goes straight to the child.
BufferedIO::BufferedIO(BDataIO* childIO, size_t bufferSize)
    : childIO(childIO)
    , bufferSize(bufferSize)
    , buffer(nullptr)
    , fillPointer(nullptr)
    , bufferEnd(nullptr)
{
}

BufferedIO::~BufferedIO()
{
    free(buffer);
}

status_t BufferedIO::DoAllocate()
{
    if (bufferSize == 0)
        return -1;
    auto* fresh = static_cast<uchar*>(malloc(bufferSize));
    if (fresh == nullptr)
        return -1;
    // The old buffer goes only once the new one exists, so a failed malloc leaves it and its
    // unsent bytes in place.
    free(buffer);
    buffer = fresh;
    fillPointer = buffer;
    bufferEnd = buffer + bufferSize;
    return 0;
}

ssize_t BufferedIO::Read(void* data, size_t size)
{
    if (childIO == nullptr)
        return -1;
    return childIO->Read(data, size);
}

ssize_t BufferedIO::Write(const void* data, size_t length)
{
    if (childIO == nullptr)
        return -1;
    if (buffer == nullptr)
        return childIO->Write(data, length);
    if (length > size_t(bufferEnd - fillPointer)) {
        if (Sync() < 0)
            return -1;
        // Sync has emptied the buffer, so the order of bytes holds. With a bufferSize of 100, a
        // piece of 100 is buffered and one of 101 goes straight through.
        if (length > bufferSize)
            return childIO->Write(data, length);
    }
    if (length == 1)
        *fillPointer = *static_cast<const uchar*>(data);
    else
        memcpy(fillPointer, data, length);
    fillPointer += length;
    return ssize_t(length);
}

ssize_t BufferedIO::Sync()
{
    if (buffer == nullptr || fillPointer == buffer || childIO == nullptr)
        return 0;
    // A stream may take fewer bytes than offered; the rest is offered again
    // rather than dropped, since losing the middle of a message corrupts it.
    size_t pending = size_t(fillPointer - buffer);
    size_t written = 0;
    while (written < pending) {
        ssize_t result = childIO->Write(buffer + written, pending - written);
        if (result <= 0) {
            // Moves the unsent tail to the front, where the next Sync starts: with 10 pending and
            // 4 written, 6 remain.
            if (written > 0)
                memmove(buffer, buffer + written, pending - written);
            fillPointer = buffer + (pending - written);
            return -1;
        }
        written += size_t(result);
    }
    fillPointer = buffer;
    return ssize_t(written);
}
