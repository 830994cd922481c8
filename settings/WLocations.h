// SPDX-License-Identifier: GPL-3.0-or-later
// The locations database: the world list of reporting stations as a tree of
// WLocation nodes (root, regions, states and countries, stations).
//
// The list is the text file "Nimbolo_locations" in the user's settings
// directory. When it is missing, the built-in text (LocationString) is used
// and the file is created from it (the text and one zero byte) so that users
// can edit it; a file that cannot be created is silent. A file that is
// there but cannot be read, or gives no station at all (empty, binary, not
// a list), is left as it is: the built-in text is used and
// `fileUnreadable` says so, for the preferences window to tell the user. A
// line that fits no rule ends its section.
//
// Text form: sections "[key]" followed by "name=" lines, one "regions=" or
// "states=" list of child keys, and "loc<n>=" lines of four words (name,
// station code, zone, radar) separated by single spaces; a backslash before
// a space makes the space part of the word. A child's section is "[entry]"
// under the root and "[parentkey_entry]" below it, found after the list line.
//
// Limits: a line is cut at kLocationLineSize - 1 characters, a formed section
// header that would exceed kLocationHeaderSize - 1 characters is treated as
// missing, and every word is cut to its field. The lists of a section whose
// key does not fit in `code` are not followed. A listed section that does not
// occur after its list line adds no child. A text whose sections refer to
// each other so that it would nest deeper than kLocationMaxDepth levels, make
// more than kLocationMaxNodes nodes or read more than 64 times its own size
// is read only up to that point.
//
// Threads: used by one thread at a time (the preferences window's); no locks.
#pragma once

#include <cstddef>

// Field widths, terminator included.
constexpr size_t kLocationNameSize = 256;
// Holds a four-letter station code, or the section key of a group node
// (five characters in the built-in list, a few more in nested user lists).
constexpr size_t kLocationCodeSize = 32;
constexpr size_t kLocationStationCodeSize = 5;
constexpr size_t kLocationZoneSize = 7;
constexpr size_t kLocationRadarSize = 4;

constexpr size_t kLocationLineSize = 1024;
constexpr size_t kLocationHeaderSize = 256;
constexpr int kLocationMaxDepth = 16;
constexpr size_t kLocationMaxNodes = 32768;
// A longer locations file is read up to this size.
constexpr size_t kLocationMaxFileSize = 4 * 1024 * 1024;

// The file beside the settings, written from the built-in text when missing.
constexpr char kLocationsFileName[] = "Nimbolo_locations";

// One node of the tree. A node with children is a group (root, region,
// state); one without is a location. A node owns its children (the chain
// that starts at `children`); WLocations::DeleteLoc frees a subtree.
struct WLocation {
    char name[kLocationNameSize];
    char code[kLocationCodeSize]; // station code, or the section key of a group
    char zone[kLocationZoneSize];
    char radar[kLocationRadarSize];
    WLocation* children;
    WLocation* next;
};

class WLocations
{
public:
    // Builds the tree from the locations file, or from the built-in text
    // (creating the file) when it cannot be opened. Never fails.
    WLocations();
    // Builds the tree from `text` (up to its first zero byte or `length`),
    // without touching any file.
    WLocations(const char* text, size_t length);
    ~WLocations();
    WLocations(const WLocations&) = delete;
    WLocations& operator=(const WLocations&) = delete;

    // Reads the section whose header line begins at `position` into `node`
    // and its new children.
    void LoadLoc(const char* position, WLocation* node);

    // Copies the line at `position`, without its line feed and cut to
    // `lineSize` - 1 characters, into `line`; returns the position after the
    // line feed. At the end of the text (a zero byte at `position`) the line
    // is empty and `position` is returned. The last line may lack its line
    // feed: its end is returned.
    static const char* GetLine(const char* position, char* line, size_t lineSize);
    // Copies the word at `position` (a position in a zero-terminated line)
    // into `word`, escaped spaces resolved and cut to `wordSize` - 1
    // characters; returns the position after the space that ends it, or the
    // end of the line when no space does.
    static const char* GetWord(const char* position, char* word, size_t wordSize);
    // Frees every child of `node` (each with its subtree), then `node`.
    static void DeleteLoc(WLocation* node);

    WLocation* root;
    // The locations file is there but gave no list: the tree is the
    // built-in one.
    bool fileUnreadable = false;

private:
    class HeaderIndex;

    void _Build(const char* text);
    void _LoadSection(const char* position, WLocation* node, int depth);
    void _LoadList(const char* list, const char* after, WLocation* node, WLocation*** tail,
                   int depth);
    WLocation* _NewNode();
    bool _Charge(size_t bytes);

    // Valid while a text is being read.
    HeaderIndex* fIndex = nullptr;
    size_t fNodes = 0;
    size_t fBudget = 0;
    bool fStopped = false;
};

// The built-in default text, zero-terminated.
extern const char* const LocationString;
extern const size_t kLocationStringLength;
