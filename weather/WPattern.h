// A POSIX extended regular expression, compiled once when made and freed
// with its owner. Matching never allocates on the caller's side and may run
// on several threads at once (regexec is thread-safe on one compiled
// pattern).
//
// When compilation failed (only out of memory can make one of the fixed
// patterns fail) the pattern matches nothing, instead of handing an
// uncompiled regex_t to regexec.
#pragma once

#include <cstddef>
#include <regex.h>

class WPattern
{
public:
    explicit WPattern(const char* source);
    ~WPattern();
    WPattern(const WPattern&) = delete;
    WPattern& operator=(const WPattern&) = delete;

    bool IsCompiled() const { return fCompiled; }

    // True when the pattern matches in the zero-terminated text; the
    // anchored group patterns thereby test the whole text.
    [[nodiscard]] bool Matches(const char* text) const;

    // Leftmost match within text[from, to) (the bytes need no terminator);
    // its start offset from `text`, or -1 when there is none.
    [[nodiscard]] ptrdiff_t Search(const char* text, size_t from, size_t to) const;

    const regex_t& Compiled() const { return fRegex; }

private:
    regex_t fRegex;
    bool fCompiled;
};
