// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/DataIO.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Layers sequential reads and writes over positioned ones, and implements the positioned ones on a
// block of heap memory. Read and Write take Position(), call the subclass's ReadAt or WriteAt,
// then Seek past the bytes moved; zero or an error leaves the position alone. BMallocIO tracks
// length, capacity and position separately, so bytes between length and capacity are spare storage
// with no defined content.
ssize_t BPositionIO::Read(void* buffer, size_t size)
{
    off_t position = Position();
    ssize_t moved = ReadAt(position, buffer, size);
    if (moved > 0)
        Seek(position + moved, SEEK_SET);
    return moved;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
    off_t position = Position();
    ssize_t moved = WriteAt(position, buffer, size);
    if (moved > 0)
        Seek(position + moved, SEEK_SET);
    return moved;
}

status_t BPositionIO::SetSize(off_t)
{
    return B_ERROR;
}

BMallocIO::~BMallocIO()
{
    free(fData);
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
    // Zero becomes 1 because _Reserve divides by the block size.
    fBlockSize = blockSize == 0 ? 1 : blockSize;
}

status_t BMallocIO::_Reserve(size_t size)
{
    if (size <= fAllocated)
        return B_OK;
    // Rounds up to whole blocks: with 256, a request for 300 gives 512; a later 600 rounds to 768,
    // which doubling then raises to 1024.
    size_t rounded = (size + fBlockSize - 1) / fBlockSize * fBlockSize;
    // Grow geometrically so that a stream of small writes stays linear.
    if (rounded < fAllocated * 2)
        rounded = fAllocated * 2;
    // A failed realloc leaves the old block valid, so the members change only after success.
    char* grown = static_cast<char*>(realloc(fData, rounded));
    if (grown == nullptr)
        return B_NO_MEMORY;
    fData = grown;
    fAllocated = rounded;
    return B_OK;
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
    if (position < 0 || buffer == nullptr)
        return B_BAD_VALUE;
    if (size_t(position) >= fLength)
        return 0;
    size_t available = fLength - size_t(position);
    size_t n = size < available ? size : available;
    memcpy(buffer, fData + position, n);
    return ssize_t(n);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (position < 0 || buffer == nullptr || size > size_t(SSIZE_MAX))
        return B_BAD_VALUE;
    if (size == 0)
        return 0;
    size_t end = size_t(position) + size;
    if (end < size)
        return B_BAD_VALUE;
    if (status_t status = _Reserve(end); status != B_OK)
        return status;
    // Storage past fLength can hold leftovers from before a shrink, so the gap is cleared: with
    // length 10, a write at 20 zeroes bytes 10 to 19.
    if (size_t(position) > fLength)
        memset(fData + fLength, 0, size_t(position) - fLength);
    memcpy(fData + position, buffer, size);
    if (end > fLength)
        fLength = end;
    return ssize_t(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
    off_t target;
    switch (seekMode) {
    case SEEK_SET:
        target = position;
        break;
    case SEEK_CUR:
        target = fPosition + position;
        break;
    case SEEK_END:
        target = off_t(fLength) + position;
        break;
    default:
        return B_BAD_VALUE;
    }
    if (target < 0)
        return B_BAD_VALUE;
    fPosition = target;
    return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
    if (size < 0)
        return B_BAD_VALUE;
    if (size_t(size) > fLength) {
        if (status_t status = _Reserve(size_t(size)); status != B_OK)
            return status;
        memset(fData + fLength, 0, size_t(size) - fLength);
    }
    // Shrinking keeps the allocation, and fPosition stays put even if it now lies past the end.
    fLength = size_t(size);
    return B_OK;
}
