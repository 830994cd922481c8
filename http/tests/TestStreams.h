// SPDX-License-Identifier: GPL-3.0-or-later
// Small in-memory streams for the HTTP library's tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "support/DataIO.h"

// Gives its bytes in reads of at most `chunk` bytes, then 0 (or a failure
// when `failAtEnd`); records every write as one piece.
class ScriptedIO : public BDataIO
{
public:
    explicit ScriptedIO(std::string input = {}, size_t chunk = SIZE_MAX)
        : fInput(std::move(input))
        , fChunk(chunk)
    {
    }

    ssize_t Read(void* buffer, size_t size) override
    {
        reads++;
        if (fAt >= fInput.size())
            return failAtEnd ? B_IO_ERROR : 0;
        size_t n = std::min({size, fChunk, fInput.size() - fAt});
        memcpy(buffer, fInput.data() + fAt, n);
        fAt += n;
        return ssize_t(n);
    }

    ssize_t Write(const void* buffer, size_t size) override
    {
        if (failWrites > 0 && --failWrites == 0)
            return B_IO_ERROR;
        size_t n = std::min(size, writeLimit);
        writes.emplace_back(static_cast<const char*>(buffer), n);
        return ssize_t(n);
    }

    std::string Written() const
    {
        std::string all;
        for (const std::string& piece : writes)
            all += piece;
        return all;
    }
    std::string Rest() const { return fInput.substr(fAt); }

    std::vector<std::string> writes;
    int reads = 0;
    bool failAtEnd = false;
    int failWrites = 0;           // the nth write from now fails
    size_t writeLimit = SIZE_MAX; // each write takes at most this many bytes

private:
    std::string fInput;
    size_t fChunk;
    size_t fAt = 0;
};

// A text whose terminating NUL is the last byte before an unreadable page,
// so that reading past it crashes the test instead of passing unnoticed.
class GuardedText
{
public:
    explicit GuardedText(const std::string& text)
    {
        long page = sysconf(_SC_PAGESIZE);
        fPages = (text.size() + 1 + size_t(page) - 1) / size_t(page) + 1;
        fSize = fPages * size_t(page);
        fBase = static_cast<char*>(
            mmap(nullptr, fSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        char* guard = fBase + fSize - size_t(page);
        mprotect(guard, size_t(page), PROT_NONE);
        fText = guard - text.size() - 1;
        memcpy(fText, text.c_str(), text.size() + 1);
    }
    ~GuardedText() { munmap(fBase, fSize); }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    char* get() const { return fText; }

private:
    char* fBase = nullptr;
    char* fText = nullptr;
    size_t fPages = 0;
    size_t fSize = 0;
};
