// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/ChunkedDecoder.h"

#include <cstring>

#include "http/HTTPUtils.h"

namespace
{

// Chunk sizes are kept below 2^63 so that they fit any signed count.
constexpr uint64 kMaxSizeBeforeDigit = (uint64(1) << 59) - 1;

} // namespace

// Size 0 marks the last chunk, so Data is entered only with fLeft above 0. The Data case relies on
// this to take at least one byte each time round the loop.
void ChunkedDecoder::EndSizeLine()
{
    fLeft = fSize;
    fState = fSize == 0 ? State::TrailerStart : State::Data;
}

// Changes only the state; the caller steps past c, and turns a false answer into Error. A bare LF
// ends the line just as CR LF does.
bool ChunkedDecoder::EndOfSize(char c)
{
    if (c == ';') {
        fSkipped = 0;
        fState = State::Extension;
    } else if (c == '\r') {
        fState = State::SizeLF;
    } else if (c == '\n') {
        EndSizeLine();
    } else {
        return false;
    }
    return true;
}

// Runs a state machine over the buffer. All that must outlive a call is kept in the fields, so the
// input may stop at any byte. Given "4\r\nWiki\r\n0\r\n\r\n" in one piece, it moves "Wiki" to the
// front, sets *size to 4 and returns Done.
ChunkedDecoder::Result ChunkedDecoder::Decode(char* data, size_t* size)
{
    const size_t length = *size;
    size_t in = 0;
    size_t out = 0;

    while (in < length && fState != State::Done && fState != State::Error) {
        char c = data[in];
        switch (fState) {
        case State::SizeStart:
        case State::Size: {
            int digit = hex_value(c);
            if (digit >= 0) {
                if (fState == State::SizeStart)
                    fSize = 0;
                // Tested before multiplying: the largest size let through, 2^59 - 1, grows to at
                // most 2^63 - 1 with one more digit. "1A" gives 1, then 1 * 16 + 10 = 26.
                if (fSize > kMaxSizeBeforeDigit)
                    fState = State::Error;
                else
                    fSize = fSize * 16 + uint64(digit);
                if (fState != State::Error)
                    fState = State::Size;
            } else if (fState == State::SizeStart) {
                // A size line must begin with a digit; an empty line or leading white space is
                // refused.
                fState = State::Error;
            } else if (c == ' ' || c == '\t') {
                fState = State::SizeSpace;
            } else if (!EndOfSize(c)) {
                fState = State::Error;
            }
            in++;
            break;
        }
        case State::SizeSpace:
            // Only white space, then an extension or the line's end, may
            // follow the size.
            if (c != ' ' && c != '\t' && !EndOfSize(c))
                fState = State::Error;
            in++;
            break;
        case State::Extension:
            if (c == '\r')
                fState = State::SizeLF;
            else if (c == '\n')
                EndSizeLine();
            else if (++fSkipped > kMaxExtension)
                fState = State::Error;
            in++;
            break;
        case State::SizeLF:
            if (c == '\n')
                EndSizeLine();
            else
                fState = State::Error;
            in++;
            break;
        case State::Data: {
            size_t available = length - in;
            size_t take = fLeft < available ? size_t(fLeft) : available;
            // out never passes in, but the two ranges may overlap, which memcpy would not allow.
            memmove(data + out, data + in, take);
            out += take;
            in += take;
            // What is left carries over to the next call: 10 bytes expected and 6 present leave 4.
            fLeft -= take;
            if (fLeft == 0)
                fState = State::DataCR;
            break;
        }
        case State::DataCR:
            if (c == '\r')
                fState = State::DataLF;
            else if (c == '\n')
                fState = State::SizeStart;
            else
                fState = State::Error;
            in++;
            break;
        case State::DataLF:
            fState = c == '\n' ? State::SizeStart : State::Error;
            in++;
            break;
        case State::TrailerStart:
            if (c == '\r') {
                fState = State::FinalLF;
            } else if (c == '\n') {
                fState = State::Done;
            } else {
                fState = State::TrailerLine;
                // fSkipped is not reset between trailer lines, so the limit covers the trailer as
                // a whole.
                if (++fSkipped > kMaxTrailer)
                    fState = State::Error;
            }
            in++;
            break;
        case State::TrailerLine:
            if (c == '\n')
                fState = State::TrailerStart;
            // Tested after the line end, so that going over the limit overrides the move to
            // TrailerStart.
            if (++fSkipped > kMaxTrailer)
                fState = State::Error;
            in++;
            break;
        case State::FinalLF:
            fState = c == '\n' ? State::Done : State::Error;
            in++;
            break;
        case State::Done:
        case State::Error:
            break;
        }
    }

    // Chunk data decoded earlier in this same call is given up too.
    if (fState == State::Error) {
        *size = 0;
        return Result::Error;
    }
    *size = out;
    return fState == State::Done ? Result::Done : Result::More;
}
