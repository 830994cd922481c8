// SPDX-License-Identifier: GPL-3.0-or-later
// A font file that FreeType reads through pread instead of a mapping: it
// copies the few tables it keeps and reads each outline when the glyph is
// first drawn. A mapped file would instead become resident 64 KiB around
// every page touched, a third of the file for a Latin text.
//
// FreeType reads a face's tables and each glyph's outline in many small
// pieces (two bytes of an index, sixteen of a table record), going back
// and forth between a few places (the glyph index, the locations, the
// metrics, the outlines); those are served from a few blocks of the file
// held here, the least recently used one replaced, so that opening a face
// and drawing its first text take a few system calls instead of hundreds.
// Larger reads go to the file directly.
//
// Owned by one face; FreeType calls it under the font engine's lock.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

namespace display
{

class FontFile
{
public:
    // Reads up to this size come from a held block.
    static constexpr unsigned long kBlockSize = 4096;
    static constexpr int kBlockCount = 6;

    FontFile() = default;
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;
    ~FontFile();

    // False when the file cannot be opened or is empty.
    [[nodiscard]] bool Open(const char* path);
    // What FT_Open_Face reads through (FT_OPEN_STREAM); valid after Open.
    FT_Stream Stream() { return &fStream; }

    // Number of reads made of the file (for tests of the block).
    unsigned long FileReads() const { return fFileReads; }

private:
    static unsigned long _Read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                               unsigned long count);
    unsigned long _ReadFile(unsigned long offset, unsigned char* buffer, unsigned long count);

    struct Block {
        unsigned long offset = 0;
        unsigned long length = 0;  // 0: nothing held
        unsigned long lastUse = 0; // fUses when last read from
        unsigned char bytes[kBlockSize];
    };
    // The held block with [offset, offset + count), else the one to reuse.
    Block* _Find(unsigned long offset, unsigned long count, bool* held);

    FT_StreamRec fStream{};
    int fFd = -1;
    unsigned long fFileReads = 0;
    unsigned long fUses = 0;
    Block fBlocks[kBlockCount];
};

} // namespace display
