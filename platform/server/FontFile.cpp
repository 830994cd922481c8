// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/FontFile.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace display
{

// Serves FreeType's reads from one open descriptor. Open fills the stream record and stores the
// object's own address in it, which is how the static _Read gets back to the object; the object
// must therefore outlive the face that reads through it. _Read asks _Find for a block and refills
// it through _ReadFile on a miss. The descriptor stays open until the object is destroyed.
FontFile::~FontFile()
{
    if (fFd >= 0)
        close(fFd);
}

bool FontFile::Open(const char* path)
{
    fFd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {
    };
    if (fFd < 0 || fstat(fFd, &info) != 0 || info.st_size <= 0)
        return false;
    fStream.size = static_cast<unsigned long>(info.st_size);
    fStream.descriptor.pointer = this;
    fStream.read = &_Read;
    return true;
}

// A seek is a read of no bytes, which FreeType checks against the size.
unsigned long FontFile::_Read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                              unsigned long count)
{
    auto* self = static_cast<FontFile*>(stream->descriptor.pointer);
    if (count == 0)
        return offset <= stream->size ? 0 : 1;
    if (offset >= stream->size)
        return 0;
    // The check above keeps this subtraction from wrapping below zero.
    count = std::min(count, stream->size - offset);
    if (count > kBlockSize)
        return self->_ReadFile(offset, buffer, count);
    bool held;
    Block* block = self->_Find(offset, count, &held);
    if (!held) {
        // The aligned block around the piece, or one that starts with it
        // when it crosses the block's end.
        unsigned long start = offset - offset % kBlockSize;
        // Sixteen bytes at 5000 load the block from 4096; at 4090 they would end at 4106, past the
        // first block, so the block starts at 4090 instead.
        if (offset + count > start + kBlockSize)
            start = offset;
        block->length = 0;
        unsigned long length = std::min(kBlockSize, stream->size - start);
        unsigned long got = self->_ReadFile(start, block->bytes, length);
        block->offset = start;
        block->length = got;
        if (offset + count > start + got) // the file shrank under us
            count = start + got > offset ? start + got - offset : 0;
    }
    block->lastUse = ++self->fUses;
    memcpy(buffer, block->bytes + (offset - block->offset), count);
    return count;
}

FontFile::Block* FontFile::_Find(unsigned long offset, unsigned long count, bool* held)
{
    Block* oldest = &fBlocks[0];
    for (Block& block : fBlocks) {
        // The whole piece must lie in one block. An empty block, such as a failed read leaves,
        // never matches.
        if (block.length > 0 && offset >= block.offset &&
            offset + count <= block.offset + block.length) {
            *held = true;
            return &block;
        }
        if (block.lastUse < oldest->lastUse)
            oldest = &block;
    }
    *held = false;
    return oldest;
}

unsigned long FontFile::_ReadFile(unsigned long offset, unsigned char* buffer, unsigned long count)
{
    unsigned long done = 0;
    // pread may return fewer bytes than asked, so this goes on until the end of the file or an
    // error; the caller gets the count read so far.
    while (done < count) {
        fFileReads++;
        ssize_t n = pread(fFd, buffer + done, count - done, off_t(offset + done));
        if (n <= 0)
            break;
        done += static_cast<unsigned long>(n);
    }
    return done;
}

} // namespace display
