// SPDX-License-Identifier: GPL-3.0-or-later
// Test inputs placed at the very end of a readable page, followed by a page
// that cannot be read: a parser that reads past the terminator crashes.
#pragma once

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class GuardedText
{
public:
    // Copies `text` and its terminator so that the terminator is the last
    // readable byte. Texts up to one page less one byte.
    explicit GuardedText(const std::string& text)
    {
        fPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* map =
            mmap(nullptr, 2 * fPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED || text.size() + 1 > fPage)
            return;
        fBase = static_cast<char*>(map);
        mprotect(fBase + fPage, fPage, PROT_NONE);
        fText = fBase + fPage - (text.size() + 1);
        memcpy(fText, text.c_str(), text.size() + 1);
    }
    ~GuardedText()
    {
        if (fBase != nullptr)
            munmap(fBase, 2 * fPage);
    }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    // nullptr when the pages could not be set up.
    char* get() const { return fText; }

private:
    size_t fPage = 0;
    char* fBase = nullptr;
    char* fText = nullptr;
};
