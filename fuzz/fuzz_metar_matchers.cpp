// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-written matchers, and group_kinds that asks them, against
// regexec on the patterns that define their languages (GroupShapes.h); any
// difference aborts. The input is
// offered whole as one group (up to its first NUL), then every piece
// between spaces and line feeds, and every two pieces one space apart (as
// a split visibility "1 1/2SM" is offered). The zone-line search runs over
// the input as a page: from the start, from one past the start of each
// line it finds, and from one offset that the first byte picks.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "weather/GroupShapes.h"
#include "weather/WPattern.h"

namespace
{

// The compiled patterns: kGroupLanguages in order, then the zone line.
std::unique_ptr<WPattern> gPatterns[kGroupLanguageCount + 1];

void check_group(const char* text, size_t length)
{
    std::unique_ptr<char[]> group(new char[length + 1]);
    memcpy(group.get(), text, length);
    group[length] = '\0';
    unsigned kinds = 0;
    for (size_t i = 0; i < kGroupLanguageCount; i++) {
        bool expected = gPatterns[i]->Matches(group.get());
        if (kGroupLanguages[i].matches(group.get()) != expected)
            abort();
        if (expected)
            kinds |= kGroupLanguages[i].kind;
    }
    if (group_kinds(group.get()) != kinds)
        abort();
}

bool is_separator(char c)
{
    return c == ' ' || c == '\n';
}

void check_zone_search(const char* page, size_t length, size_t from)
{
    size_t found = find_zone_line(page, from, length);
    ptrdiff_t expected = gPatterns[kGroupLanguageCount]->Search(page, from, length);
    if ((found == length ? -1 : static_cast<ptrdiff_t>(found)) != expected)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (size_t i = 0; i <= kGroupLanguageCount; i++) {
        const char* source = i < kGroupLanguageCount ? kGroupLanguages[i].pattern : kZonePattern;
        gPatterns[i] = std::make_unique<WPattern>(source);
        if (!gPatterns[i]->IsCompiled())
            abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    size_t length = strnlen(text, size);
    check_group(text, length);

    for (size_t start = 0; start < length;) {
        size_t end = start;
        while (end < length && !is_separator(text[end]))
            end++;
        check_group(text + start, end - start);
        if (end < length && text[end] == ' ') {
            size_t pairEnd = end + 1;
            while (pairEnd < length && !is_separator(text[pairEnd]))
                pairEnd++;
            check_group(text + start, pairEnd - start);
        }
        start = end + 1;
    }

    // find_zone_line reads nothing past `length`; the terminator is there
    // for ASan's interceptor of regexec, which reads up to it even with
    // REG_STARTEND.
    std::unique_ptr<char[]> page(new char[length + 1]);
    memcpy(page.get(), text, length);
    page[length] = '\0';
    for (size_t from = 0; from <= length;) {
        size_t found = find_zone_line(page.get(), from, length);
        check_zone_search(page.get(), length, from);
        if (found == length)
            break;
        from = found + 1;
    }
    if (length > 0)
        check_zone_search(page.get(), length, static_cast<unsigned char>(text[0]) % (length + 1));
    return 0;
}
