// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/TypeAhead.h"

#include <cctype>

#include "kernel/OS.h"

namespace
{

// The ASCII forms of U+00C0 to U+017F, one entry per code point; "" keeps
// the character (the signs × and ÷).
const char* const kLatinFolds[] = {
    // U+00C0
    "a",
    "a",
    "a",
    "a",
    "a",
    "a",
    "ae",
    "c",
    "e",
    "e",
    "e",
    "e",
    "i",
    "i",
    "i",
    "i",
    // U+00D0
    "d",
    "n",
    "o",
    "o",
    "o",
    "o",
    "o",
    "",
    "o",
    "u",
    "u",
    "u",
    "u",
    "y",
    "th",
    "ss",
    // U+00E0
    "a",
    "a",
    "a",
    "a",
    "a",
    "a",
    "ae",
    "c",
    "e",
    "e",
    "e",
    "e",
    "i",
    "i",
    "i",
    "i",
    // U+00F0
    "d",
    "n",
    "o",
    "o",
    "o",
    "o",
    "o",
    "",
    "o",
    "u",
    "u",
    "u",
    "u",
    "y",
    "th",
    "y",
    // U+0100
    "a",
    "a",
    "a",
    "a",
    "a",
    "a",
    "c",
    "c",
    "c",
    "c",
    "c",
    "c",
    "c",
    "c",
    "d",
    "d",
    // U+0110
    "d",
    "d",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "e",
    "g",
    "g",
    "g",
    "g",
    // U+0120
    "g",
    "g",
    "g",
    "g",
    "h",
    "h",
    "h",
    "h",
    "i",
    "i",
    "i",
    "i",
    "i",
    "i",
    "i",
    "i",
    // U+0130
    "i",
    "i",
    "ij",
    "ij",
    "j",
    "j",
    "k",
    "k",
    "k",
    "l",
    "l",
    "l",
    "l",
    "l",
    "l",
    "l",
    // U+0140
    "l",
    "l",
    "l",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "n",
    "o",
    "o",
    "o",
    "o",
    // U+0150
    "o",
    "o",
    "oe",
    "oe",
    "r",
    "r",
    "r",
    "r",
    "r",
    "r",
    "s",
    "s",
    "s",
    "s",
    "s",
    "s",
    // U+0160
    "s",
    "s",
    "t",
    "t",
    "t",
    "t",
    "t",
    "t",
    "u",
    "u",
    "u",
    "u",
    "u",
    "u",
    "u",
    "u",
    // U+0170
    "u",
    "u",
    "u",
    "u",
    "w",
    "w",
    "y",
    "y",
    "y",
    "z",
    "z",
    "z",
    "z",
    "z",
    "z",
    "s",
};
constexpr uint32 kLatinFirst = 0xC0;
// One past the last code point covered, so the table is indexed by code - kLatinFirst: U+00C9 is
// entry 9, "e".
constexpr uint32 kLatinEnd = kLatinFirst + sizeof(kLatinFolds) / sizeof(kLatinFolds[0]);
// Adding or losing an entry would shift the later folds onto wrong characters, so the count is
// checked when compiling.
static_assert(kLatinEnd == 0x180, "one entry per code point up to U+017F");

// The length of the well-formed UTF-8 character at `s` (of `left` bytes)
// and its code point; 0 when the bytes are not one.
size_t decode_utf8(const unsigned char* s, size_t left, uint32* code)
{
    // Needs at least one byte. ASCII gives 0 here as well, which is why fold_for_search handles it
    // beforehand. 80 to C1 cannot start a character.
    size_t length = s[0] >= 0xF0 ? 4 : s[0] >= 0xE0 ? 3 : s[0] >= 0xC2 ? 2 : 0;
    if (length == 0 || s[0] > 0xF4 || length > left)
        return 0;
    // The shift leaves the lead byte's payload: 5 bits for length 2, 4 for length 3, 3 for length
    // 4. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    uint32 value = s[0] & (0x7F >> length);
    for (size_t i = 1; i < length; i++) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    *code = value;
    return length;
}

bool is_word_character(unsigned char c)
{
    // Bytes of other scripts count as letters.
    return std::isalnum(c) != 0 || c >= 0x80;
}

} // namespace

// Text and typed keys have to go through this same folding to be comparable. "É" becomes "e" both
// as one code point and as E with a combining accent. Letters outside ASCII and the table stay as
// they are, case included.
std::string fold_for_search(const char* text)
{
    std::string folded;
    if (text == nullptr)
        return folded;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::char_traits<char>::length(text);
    while (left > 0) {
        if (s[0] < 0x80) {
            // `s` points to unsigned bytes, which keeps the argument within the range std::tolower
            // accepts.
            folded += char(std::tolower(s[0]));
            s++;
            left--;
            continue;
        }
        uint32 code = 0;
        size_t length = decode_utf8(s, left, &code);
        if (length == 0) {
            // A byte that starts no character is kept, and decoding tries again at the next one,
            // so one bad byte does not swallow what follows.
            folded += char(s[0]);
            s++;
            left--;
            continue;
        }
        if (code >= 0x300 && code < 0x370) {
            // a combining accent: dropped
        } else if (code >= kLatinFirst && code < kLatinEnd && kLatinFolds[code - kLatinFirst][0]) {
            folded += kLatinFolds[code - kLatinFirst];
        } else {
            folded.append(reinterpret_cast<const char*>(s), length);
        }
        s += length;
        left -= length;
    }
    return folded;
}

// Compares bytes and folds nothing, so both arguments should come from fold_for_search. The best
// kind of match wins, tested from exact down to contained.
int32 text_match_rank(std::string_view text, std::string_view typed)
{
    if (typed.empty())
        return kMatchNone;
    if (text == typed)
        return kMatchExact;
    size_t at = text.find(typed);
    if (at == std::string_view::npos)
        return kMatchNone;
    if (at == 0)
        return kMatchPrefix;
    // A later occurrence may rank higher than the first. For "an" in "banana an", the ones at 1
    // and 3 follow letters, but the one at 7 follows a space, which makes it a word match. `at` is
    // never 0 here, so at - 1 is valid.
    for (; at != std::string_view::npos; at = text.find(typed, at + 1)) {
        if (!is_word_character(static_cast<unsigned char>(text[at - 1])))
            return kMatchWord;
    }
    return kMatchContains;
}

BTypeAhead::BTypeAhead() = default;

void BTypeAhead::SetClock(Clock clock)
{
    fClock = std::move(clock);
}

// The reference is to the member itself, so its content changes with the next Add or Reset.
const std::string& BTypeAhead::Add(const char* bytes, int32 length)
{
    bigtime_t now = fClock ? fClock() : system_time();
    // A gap of exactly the pause starts a new text, in step with IsTyping, which is already false
    // at that point.
    if (now - fLast >= kTypeAheadPause)
        fTyped.clear();
    // Renewed even when no bytes are added, so an empty call also prolongs the typing.
    fLast = now;
    if (bytes != nullptr && length > 0)
        fTyped.append(bytes, size_t(length));
    // Folds the raw bytes collected so far as a whole, so that a character or accent arriving in
    // several calls is still recognised.
    fText = fold_for_search(fTyped.c_str());
    return fText;
}

void BTypeAhead::Reset()
{
    // The time of the last key stays; the empty text alone makes IsTyping false.
    fTyped.clear();
    fText.clear();
}

bool BTypeAhead::IsTyping() const
{
    // Tests the folded text, so a lone combining accent, which folds to nothing, does not count as
    // typing.
    if (fText.empty())
        return false;
    bigtime_t now = fClock ? fClock() : system_time();
    return now - fLast < kTypeAheadPause;
}
