// A font file that FreeType reads through pread instead of a mapping: it
// copies the few tables it keeps and reads each outline when the glyph is
// first drawn. A mapped file would instead become resident 64 KiB around
// every page touched, a third of the file for a Latin text.
//
// FreeType reads a face's tables and each glyph's outline in many small
// pieces (two bytes of an index, sixteen of a table record); those are
// served from one block of the file held here, so that opening a face and
// drawing its first text take a few system calls instead of hundreds.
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
    // Reads up to this size come from the held block.
    static constexpr unsigned long kBlockSize = 4096;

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

    FT_StreamRec fStream{};
    int fFd = -1;
    unsigned long fFileReads = 0;
    unsigned long fBlockOffset = 0;
    unsigned long fBlockLength = 0; // 0: nothing held
    unsigned char fBlock[kBlockSize];
};

} // namespace display
