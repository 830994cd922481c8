// SPDX-License-Identifier: GPL-3.0-or-later
// The decoder of a body sent with "Transfer-Encoding: chunked": fed the
// bytes as they arrive, in pieces of any size (a size line or a CR LF may
// be split anywhere), it keeps only the data of the chunks. Extensions
// after a chunk size and the trailer fields after the last chunk are
// skipped.
//
// A size that is not hexadecimal, does not fit in 63 bits, or a size line
// or trailer beyond its limit is an error: the peer cannot make a reader
// expect (or allocate for) an absurd amount of data, nor feed it one
// endless line. A plain value, one per body.
#pragma once

#include <cstddef>

#include "support/SupportDefs.h"

class ChunkedDecoder
{
public:
    enum class Result : int32 {
        More,  // the body goes on
        Done,  // the last chunk and the trailer have ended
        Error, // the framing is broken; the body cannot be trusted
    };

    // Longest chunk extension and whole trailer that are skipped.
    static constexpr size_t kMaxExtension = 4096;
    static constexpr size_t kMaxTrailer = 64 * 1024;

    // Decodes data[0, *size) in place: on return data[0, *size) holds the
    // chunk data those bytes carried. Bytes after the end of the body are
    // dropped. Once Done or Error, every further call returns the same and
    // yields nothing.
    Result Decode(char* data, size_t* size);

    bool IsDone() const { return fState == State::Done; }

private:
    enum class State : int32 {
        SizeStart,
        Size,
        SizeSpace,
        Extension,
        SizeLF,
        Data,
        DataCR,
        DataLF,
        TrailerStart,
        TrailerLine,
        FinalLF,
        Done,
        Error,
    };

    // The size line has ended: the chunk's data or the trailer follows.
    void EndSizeLine();
    // A character that may end a chunk size (';', CR or LF); false for any
    // other.
    bool EndOfSize(char c);

    State fState = State::SizeStart;
    uint64 fSize = 0;    // of the chunk whose size line is being read
    uint64 fLeft = 0;    // data bytes of the current chunk still to come
    size_t fSkipped = 0; // of the extension or trailer being skipped
};
