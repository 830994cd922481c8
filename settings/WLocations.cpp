// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WLocations.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/SettingsDirectory.h"
#include "storage/Entry.h"
#include "storage/File.h"

namespace
{

constexpr char kRootKey[] = "Main";
// Reading a text may take this many times its size (plus a constant) in
// bytes of lines and searches before it stops: far more than any list whose
// sections are read once each, far less than a text whose sections refer to
// each other over and over.
constexpr size_t kBudgetFactor = 64;
constexpr size_t kBudgetBase = 1 << 20;

// Copies `length` bytes of `source` into `field`, cut to `size` - 1 and
// terminated.
void copy_text(char* field, size_t size, const char* source, size_t length)
{
    if (size == 0)
        return;
    length = std::min(length, size - 1);
    memcpy(field, source, length);
    field[length] = '\0';
}

template <size_t N>
void copy_text(char (&field)[N], const char* source)
{
    copy_text(field, N, source, strlen(source));
}

// Which of the keys "name=", "regions=" and "states=" the line contains,
// anywhere in it: each one ends at an '=', so only the '=' signs are looked
// at (this runs for every line of the list).
struct LineKeys {
    bool name = false;
    bool list = false;
};

LineKeys find_keys(const char* line)
{
    LineKeys keys;
    for (const char* equals = strchr(line, '='); equals != nullptr;
         equals = strchr(equals + 1, '=')) {
        auto ends_with = [&](const char* key, size_t length) {
            return size_t(equals - line) >= length && memcmp(equals - length, key, length) == 0;
        };
        keys.name = keys.name || ends_with("name", 4);
        keys.list = keys.list || ends_with("regions", 7) || ends_with("states", 6);
    }
    return keys;
}

} // namespace

// Where each section header "[...]" occurs in the text, so that finding a
// child section costs a lookup instead of a scan of the rest of the text.
// Every '[' starts a candidate that ends at the first ']' (kept when the
// candidate is short enough to be a header and holds no '[' or line feed).
// A header with a bracket inside it cannot be such a candidate; it is found
// by a scan instead.
class WLocations::HeaderIndex
{
public:
    HeaderIndex(const char* text, const char* end)
        : fText(text)
        , fEnd(end)
    {
        for (const char* p = text; p < end;) {
            const char* open = static_cast<const char*>(memchr(p, '[', size_t(end - p)));
            if (open == nullptr)
                break;
            const char* q = open + 1;
            const char* limit = open + std::min(size_t(end - open), kLocationHeaderSize - 1);
            while (q < limit && *q != ']' && *q != '[' && *q != '\n')
                q++;
            if (q < limit && *q == ']')
                fEntries.push_back(
                    {_Hash(std::string_view(open, size_t(q - open + 1))), size_t(open - text)});
            p = q < limit && *q == ']' ? q + 1 : q;
        }
        std::sort(fEntries.begin(), fEntries.end());
    }

    // The first occurrence of `header` at or after `from`, or nullptr. Adds
    // the bytes it looked at to *cost.
    const char* Find(std::string_view header, const char* from, size_t* cost) const
    {
        if (from >= fEnd || header.size() < 2)
            return nullptr;
        std::string_view inner = header.substr(1, header.size() - 2);
        if (inner.find_first_of("[]\n") != std::string_view::npos) {
            const void* found = memmem(from, size_t(fEnd - from), header.data(), header.size());
            *cost += size_t(fEnd - from);
            return static_cast<const char*>(found);
        }
        uint64_t hash = _Hash(header);
        auto it =
            std::lower_bound(fEntries.begin(), fEntries.end(), Entry{hash, size_t(from - fText)});
        for (; it != fEntries.end() && it->hash == hash; ++it) {
            *cost += header.size();
            const char* at = fText + it->offset;
            if (size_t(fEnd - at) >= header.size() && memcmp(at, header.data(), header.size()) == 0)
                return at;
        }
        return nullptr;
    }

private:
    struct Entry {
        uint64_t hash;
        size_t offset;
        bool operator<(const Entry& other) const
        {
            return hash != other.hash ? hash < other.hash : offset < other.offset;
        }
    };

    static uint64_t _Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

    const char* fText;
    const char* fEnd;
    std::vector<Entry> fEntries;
};

namespace
{

// Whether the tree below `node` holds a station to choose.
bool has_station(const WLocation* node)
{
    for (const WLocation* child = node->children; child != nullptr; child = child->next) {
        if (child->children == nullptr ? child->code[0] != '\0' : has_station(child))
            return true;
    }
    return false;
}

// Reads the whole file (up to kLocationMaxFileSize); false when it cannot.
bool read_text(BFile* file, std::string* text)
{
    off_t size = 0;
    if (file->GetSize(&size) != B_OK)
        return false;
    text->resize(size_t(std::clamp<off_t>(size, 0, off_t(kLocationMaxFileSize))));
    size_t got = 0;
    while (got < text->size()) {
        ssize_t n = file->Read(text->data() + got, text->size() - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    text->resize(got);
    return true;
}

} // namespace

WLocations::WLocations()
    : root(nullptr)
{
    BPath path;
    bool havePath = settings_file_path(kLocationsFileName, &path) == B_OK;

    std::string text;
    BFile file;
    status_t opened = havePath ? file.SetTo(path.Path(), B_READ_ONLY) : B_NO_INIT;
    if (opened == B_OK) {
        bool read = read_text(&file, &text);
        file.Unset();
        if (read) {
            _Build(text.c_str());
            if (root != nullptr && has_station(root))
                return;
            DeleteLoc(root);
            root = nullptr;
        }
        // Empty, not a list or not readable: left as it is.
        fileUnreadable = true;
    } else if (opened == B_ENTRY_NOT_FOUND) {
        // A write that does not complete leaves no partial list.
        if (file.SetTo(path.Path(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS) == B_OK) {
            size_t size = kLocationStringLength + 1;
            bool written = file.SetSize(off_t(size)) == B_OK &&
                           file.Write(LocationString, size) == ssize_t(size);
            file.Unset();
            if (!written)
                (void)BEntry(path.Path()).Remove();
        }
    } else if (havePath) {
        // Never replaced: a file that exists but cannot be opened for
        // reading (a directory, a FIFO, no permission).
        fileUnreadable = true;
    }
    text.assign(LocationString, kLocationStringLength);
    _Build(text.c_str());
}

WLocations::WLocations(const char* text, size_t length)
    : root(nullptr)
{
    // An exact copy with its terminator: nothing past it is ever read.
    size_t size = text != nullptr ? strnlen(text, length) : 0;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size + 1]);
    if (copy == nullptr)
        return;
    if (size > 0)
        memcpy(copy.get(), text, size);
    copy[size] = '\0';
    _Build(copy.get());
}

WLocations::~WLocations()
{
    if (root != nullptr)
        DeleteLoc(root);
}

void WLocations::_Build(const char* text)
{
    fNodes = 0;
    root = _NewNode();
    if (root == nullptr)
        return;
    LoadLoc(text, root);
}

void WLocations::LoadLoc(const char* position, WLocation* node)
{
    if (position == nullptr || node == nullptr)
        return;
    if (fIndex != nullptr) {
        _LoadSection(position, node, 0);
        return;
    }
    // The text runs from `position` to its zero byte.
    size_t length = strlen(position);
    HeaderIndex index(position, position + length);
    fIndex = &index;
    fBudget = kBudgetFactor * length + kBudgetBase;
    fStopped = false;
    _LoadSection(position, node, 0);
    fIndex = nullptr;
}

bool WLocations::_Charge(size_t bytes)
{
    if (fStopped || bytes > fBudget) {
        fStopped = true;
        return false;
    }
    fBudget -= bytes;
    return true;
}

WLocation* WLocations::_NewNode()
{
    if (fNodes >= kLocationMaxNodes) {
        fStopped = true;
        return nullptr;
    }
    // Only the terminators: the rest of each field is written before it is
    // read, and clearing 300 bytes per node is a good part of the work.
    WLocation* node = new (std::nothrow) WLocation;
    if (node == nullptr) {
        fStopped = true;
        return nullptr;
    }
    node->name[0] = node->code[0] = node->zone[0] = node->radar[0] = '\0';
    node->children = node->next = nullptr;
    fNodes++;
    return node;
}

void WLocations::_LoadSection(const char* position, WLocation* node, int depth)
{
    char line[kLocationLineSize];
    const char* p = GetLine(position, line, sizeof(line));
    if (!_Charge(size_t(p - position) + 1))
        return;
    // The header without its brackets. A key cut to fit `code` would form
    // the wrong headers for its children: its lists are not followed.
    size_t length = strlen(line);
    size_t keyLength = length >= 2 ? length - 2 : 0;
    copy_text(node->code, sizeof(node->code), line + (length > 0 ? 1 : 0), keyLength);
    const bool keyFits = keyLength < sizeof(node->code);

    // New children go after those the node already has.
    WLocation** tail = &node->children;
    while (*tail != nullptr)
        tail = &(*tail)->next;

    while (!fStopped) {
        const char* start = p;
        p = GetLine(p, line, sizeof(line));
        if (!_Charge(size_t(p - start) + 1))
            return;
        LineKeys keys = find_keys(line);
        if (keys.name) {
            copy_text(node->name, line + 5);
        } else if (keys.list) {
            if (keyFits)
                _LoadList(line + (line[0] == 'r' ? 8 : 7), p, node, &tail, depth);
        } else if (strstr(line, "loc") != nullptr) {
            WLocation* location = _NewNode();
            if (location == nullptr)
                return;
            // A line without "=" has no words: a location with empty texts.
            const char* equals = strchr(line, '=');
            const char* word = equals != nullptr ? equals + 1 : line + strlen(line);
            word = GetWord(word, location->name, sizeof(location->name));
            word = GetWord(word, location->code, kLocationStationCodeSize);
            word = GetWord(word, location->zone, sizeof(location->zone));
            GetWord(word, location->radar, sizeof(location->radar));
            *tail = location;
            tail = &location->next;
        } else {
            return;
        }
    }
}

void WLocations::_LoadList(const char* list, const char* after, WLocation* node, WLocation*** tail,
                           int depth)
{
    if (depth + 1 > kLocationMaxDepth)
        return;
    const bool underRoot = strcmp(node->code, kRootKey) == 0;
    std::string header;
    for (const char* entry = list; !fStopped;) {
        const char* space = strchr(entry, ' ');
        size_t entryLength = space != nullptr ? size_t(space - entry) : strlen(entry);

        header.assign("[");
        if (!underRoot)
            header.append(node->code).append("_");
        header.append(entry, entryLength).append("]");
        // A header that does not fit is not looked for, like a missing one.
        size_t cost = 0;
        const char* found =
            header.size() < kLocationHeaderSize ? fIndex->Find(header, after, &cost) : nullptr;
        if (!_Charge(cost + header.size()))
            return;
        if (found != nullptr) {
            WLocation* child = _NewNode();
            if (child == nullptr)
                return;
            **tail = child;
            *tail = &child->next;
            _LoadSection(found, child, depth + 1);
        }
        if (space == nullptr)
            break;
        entry = space + 1;
    }
}

const char* WLocations::GetLine(const char* position, char* line, size_t lineSize)
{
    if (lineSize == 0)
        return position;
    const char* end = strchrnul(position, '\n');
    copy_text(line, lineSize, position, size_t(end - position));
    return *end == '\n' ? end + 1 : end;
}

const char* WLocations::GetWord(const char* position, char* word, size_t wordSize)
{
    // The word ends at the first space that no backslash escapes.
    const char* end = position;
    for (;;) {
        end = strchrnul(end, ' ');
        if (*end == ' ' && end > position && end[-1] == '\\') {
            end++;
            continue;
        }
        break;
    }
    if (wordSize > 0) {
        size_t length = size_t(end - position);
        if (memchr(position, ' ', length) == nullptr) {
            copy_text(word, wordSize, position, length);
        } else {
            size_t n = 0;
            for (const char* c = position; c < end && n < wordSize - 1; c++) {
                if (*c == '\\' && c + 1 < end && c[1] == ' ')
                    continue; // every space in the word is escaped: drop the escape
                word[n++] = *c;
            }
            word[n] = '\0';
        }
    }
    return *end == ' ' ? end + 1 : end;
}

void WLocations::DeleteLoc(WLocation* node)
{
    if (node == nullptr)
        return;
    for (WLocation* child = node->children; child != nullptr;) {
        WLocation* next = child->next;
        DeleteLoc(child);
        child = next;
    }
    delete node;
}
