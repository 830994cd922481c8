// SPDX-License-Identifier: GPL-3.0-or-later
// Inflates a reply body sent with "Content-Encoding: gzip" or "deflate"
// while it is read, through zlib. The compressed bytes are put into the
// inflater's own input buffer (InputSpace, InputAdded); Inflate then gives
// as many plain bytes as the caller has room for, so that whatever limit
// the caller keeps applies to the inflated bytes, not to the compressed.
//
// "deflate" is the zlib format by the standard, but some servers send a
// raw deflate stream under that name: a stream whose zlib header does not
// check is read again as raw deflate.
//
// A plain value, one per body, used by one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "support/SupportDefs.h"

struct z_stream_s;

class BodyInflater
{
public:
    enum class Coding : int32 { Gzip, Deflate };
    enum class Result : int32 {
        More,  // more input is wanted (or more room, when `size` was filled)
        Done,  // the compressed stream has ended
        Error, // the data is not a stream of that coding
    };

    static constexpr size_t kInputSize = 16384;

    // The coding a Content-Encoding value names: true for gzip, x-gzip and
    // deflate (case does not count); false for any other.
    static bool CodingOf(const char* contentEncoding, Coding* coding);

    explicit BodyInflater(Coding coding);
    ~BodyInflater();
    BodyInflater(const BodyInflater&) = delete;
    BodyInflater& operator=(const BodyInflater&) = delete;

    // False when zlib could not be set up (no memory).
    bool IsReady() const { return fReady; }

    // Inflates held input into out[0, size), *produced the bytes written.
    Result Inflate(char* out, size_t size, size_t* produced);
    // True when the held input has been used up and no output waits.
    bool NeedsInput() const;
    // Where the next compressed bytes go, and how many fit (0 while held
    // input remains).
    char* InputSpace(size_t* size);
    void InputAdded(size_t size);
    bool IsDone() const { return fDone; }

private:
    bool Init(int windowBits);

    std::unique_ptr<z_stream_s> fStream;
    std::unique_ptr<unsigned char[]> fInput;
    Coding fCoding;
    bool fReady = false;
    bool fDone = false;
    bool fRaw = false;
    // The last call filled all the room it was given.
    bool fOutputPending = false;
    // The first bytes of a deflate stream, so that it can be read again as
    // raw deflate however it arrived in pieces: zlib refuses a header that
    // does not check within its first two bytes.
    static constexpr size_t kPrefixLimit = 64;
    std::string fPrefix;
};
