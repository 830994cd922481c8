// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX extended regular expression, compiled once when made and freed
// with its owner, and the group languages of GroupShapes.h by name.
//
// The applet does not use these: its decoders run the hand-written
// matchers. The tests, the fuzz targets and the benchmarks compile the
// patterns to hold the matchers against regexec (library
// nimbolo_weather_patterns, which the applet does not link).
//
// Matching never allocates on the caller's side and may run on several
// threads at once (regexec is thread-safe on one compiled pattern). When
// compilation failed (only out of memory can make one of the fixed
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

private:
    regex_t fRegex;
    bool fCompiled;
};

// A group language: its name, its bit of group_kinds, its matcher and its
// defining pattern.
struct WGroupLanguage {
    const char* name;
    unsigned kind;
    bool (*matches)(const char* group);
    const char* pattern;
};

// The seven group languages in the order in which the decoders are asked.
constexpr size_t kGroupLanguageCount = 8;
extern const WGroupLanguage kGroupLanguages[kGroupLanguageCount];
