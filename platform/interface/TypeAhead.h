// SPDX-License-Identifier: GPL-3.0-or-later
// Type-ahead search in lists: what the user types while a list has the
// focus, folded for a comparison that ignores case and accents, and how
// well a row's text matches it.
//
// BTypeAhead collects the typed characters. A pause of kTypeAheadPause or
// more before a key starts the text anew; Reset (Backspace, a navigation
// key) empties it. The clock is the system's unless a test sets its own.
//
// Threads: a BTypeAhead belongs to its list view and is used on that
// view's window thread only. fold_for_search is a pure function.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "support/SupportDefs.h"

constexpr bigtime_t kTypeAheadPause = 1000000;

// The text in lower case, with the accents of Latin letters dropped
// ("Zürich" and "ZÜRICH" become "zurich"; "ß" becomes "ss", "Æ" "ae",
// "Ł" "l"), combining accents (U+0300 to U+036F) left out, and every other
// character kept as it is. Malformed UTF-8 bytes are kept as they are.
[[nodiscard]] std::string fold_for_search(const char* text);

// How well a row matches typed text (both folded): lower is better.
enum : int32 {
    kMatchNone = -1,
    kMatchExact = 0,    // the whole text, or a code of the row
    kMatchCode = 1,     // a code form of the row (a list's own items)
    kMatchPrefix = 2,   // the text starts with it
    kMatchWord = 3,     // a word of the text starts with it
    kMatchContains = 4, // it occurs inside the text
};

// kMatchExact, kMatchPrefix, kMatchWord, kMatchContains or kMatchNone for
// folded `text` and folded `typed` (an empty `typed` matches nothing). A
// word starts after any character that is not a letter or a digit.
[[nodiscard]] int32 text_match_rank(std::string_view text, std::string_view typed);

class BTypeAhead
{
public:
    using Clock = std::function<bigtime_t()>;

    BTypeAhead();

    // Another clock (microseconds); nullptr for the system's.
    void SetClock(Clock clock);
    // Adds a typed character (UTF-8, `length` bytes) and returns the
    // folded text so far; after a pause the text starts with it.
    const std::string& Add(const char* bytes, int32 length);
    void Reset();
    // Whether the text is being typed: not empty, and no pause since.
    bool IsTyping() const;
    const std::string& Text() const { return fText; }

private:
    Clock fClock;
    std::string fTyped; // as typed, for folding whole characters
    std::string fText;  // folded
    bigtime_t fLast = 0;
};
