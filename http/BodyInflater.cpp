// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/BodyInflater.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <zlib.h>

namespace
{

// 15 bits of window; +32: a zlib or a gzip header, told apart by zlib.
constexpr int kWrappedWindow = 15 + 32;
constexpr int kRawWindow = -15;

} // namespace

bool BodyInflater::CodingOf(const char* value, Coding* coding)
{
    while (*value == ' ' || *value == '\t')
        value++;
    size_t length = strlen(value);
    while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == '\t'))
        length--;
    auto is = [&](const char* name) {
        return length == strlen(name) && strncasecmp(value, name, length) == 0;
    };
    if (is("gzip") || is("x-gzip")) {
        *coding = Coding::Gzip;
        return true;
    }
    if (is("deflate")) {
        *coding = Coding::Deflate;
        return true;
    }
    return false;
}

BodyInflater::BodyInflater(Coding coding)
    : fStream(new z_stream_s())
    // Room in front for the bytes a raw deflate stream is read again from.
    , fInput(new unsigned char[kInputSize + kPrefixLimit])
    , fCoding(coding)
{
    fReady = Init(kWrappedWindow);
}

BodyInflater::~BodyInflater()
{
    if (fReady)
        inflateEnd(fStream.get());
}

bool BodyInflater::Init(int windowBits)
{
    *fStream = z_stream_s();
    fStream->next_in = fInput.get();
    fStream->avail_in = 0;
    return inflateInit2(fStream.get(), windowBits) == Z_OK;
}

bool BodyInflater::NeedsInput() const
{
    // Output that did not fit the last call may still wait inside zlib,
    // with all the input taken.
    return fStream->avail_in == 0 && !fOutputPending;
}

char* BodyInflater::InputSpace(size_t* size)
{
    *size = NeedsInput() && !fDone ? kInputSize : 0;
    return reinterpret_cast<char*>(fInput.get());
}

void BodyInflater::InputAdded(size_t size)
{
    fStream->next_in = fInput.get();
    fStream->avail_in = uInt(size);
    if (fCoding == Coding::Deflate && !fRaw && fPrefix.size() < kPrefixLimit) {
        size_t kept = std::min(size, kPrefixLimit - fPrefix.size());
        fPrefix.append(reinterpret_cast<const char*>(fInput.get()), kept);
    }
}

BodyInflater::Result BodyInflater::Inflate(char* out, size_t size, size_t* produced)
{
    *produced = 0;
    if (!fReady)
        return Result::Error;
    if (fDone)
        return Result::Done;
    if (size == 0)
        return Result::More;
    fStream->next_out = reinterpret_cast<unsigned char*>(out);
    fStream->avail_out = uInt(size > kInputSize * 64 ? kInputSize * 64 : size);
    uInt room = fStream->avail_out;
    int result = inflate(fStream.get(), Z_NO_FLUSH);
    if (result == Z_DATA_ERROR && fCoding == Coding::Deflate && !fRaw && fStream->total_out == 0 &&
        fStream->total_in <= fPrefix.size()) {
        // Not a zlib header: the same bytes as raw deflate, those zlib
        // took from the prefix and the rest as they wait.
        size_t consumed = size_t(fStream->total_in);
        size_t waiting = fStream->avail_in;
        memmove(fInput.get() + consumed, fStream->next_in, waiting);
        memcpy(fInput.get(), fPrefix.data(), consumed);
        inflateEnd(fStream.get());
        fRaw = true;
        fReady = Init(kRawWindow);
        if (!fReady)
            return Result::Error;
        fStream->next_in = fInput.get();
        fStream->avail_in = uInt(consumed + waiting);
        fPrefix.clear();
        return Inflate(out, size, produced);
    }
    *produced = size_t(room - fStream->avail_out);
    fOutputPending = fStream->avail_out == 0;
    switch (result) {
    case Z_STREAM_END:
        fDone = true;
        return Result::Done;
    case Z_OK:
    case Z_BUF_ERROR: // no progress possible until more input comes
        return Result::More;
    default:
        return Result::Error;
    }
}
