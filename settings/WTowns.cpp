// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WTowns.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <locale.h>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "interface/TypeAhead.h"

// The table (generated from data/towns.txt).
extern const char* const TownsString;
extern const size_t kTownsLength;

namespace
{

// The fields of a line of the table, tab-separated, in this order.
enum Field {
    kId,
    kName,
    kCountryCode,
    kAdmin1,
    kState,
    kCountry,
    kTimeZone,
    kPopulation,
    kLatitude,
    kLongitude,
    kZone,
    kFieldCount
};

using Fields = std::array<std::string_view, kFieldCount>;

Fields split_line(const char* line)
{
    Fields fields{};
    const char* end = TownsString + kTownsLength;
    const char* at = line;
    for (int i = 0; i < kFieldCount; i++) {
        const char* stop = at;
        while (stop < end && *stop != '\t' && *stop != '\n')
            stop++;
        fields[size_t(i)] = std::string_view(at, size_t(stop - at));
        if (stop >= end || *stop == '\n')
            break;
        at = stop + 1;
    }
    return fields;
}

constexpr char kDomain[] = "geonames";

// The user's language for the translations, on this thread only while it
// lives: the process's own locale (which the program may keep at "C" for
// its numbers) is left alone. Where no locale is set, "C.UTF-8" stands in
// so that LANGUAGE alone still chooses the language (gettext ignores it
// under "C").
class MessagesLocale
{
public:
    MessagesLocale()
    {
        const char* name = "";
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = getenv(variable);
            if (value != nullptr && value[0] != '\0') {
                name = value;
                break;
            }
        }
        bool unset = name[0] == '\0' || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0;
        fLocale = newlocale(LC_MESSAGES_MASK, unset ? "C.UTF-8" : "", locale_t(0));
        if (fLocale == locale_t(0))
            fLocale = newlocale(LC_MESSAGES_MASK, "C.UTF-8", locale_t(0));
        if (fLocale != locale_t(0))
            fPrevious = uselocale(fLocale);
        (void)bind_textdomain_codeset(kDomain, "UTF-8");
        // gettext keeps the translations it found; setting the domain again
        // is its sign that the environment may have changed since.
        if (const char* domain = textdomain(nullptr); domain != nullptr)
            (void)textdomain(std::string(domain).c_str());
    }
    ~MessagesLocale()
    {
        if (fLocale == locale_t(0))
            return;
        (void)uselocale(fPrevious);
        freelocale(fLocale);
    }
    MessagesLocale(const MessagesLocale&) = delete;
    MessagesLocale& operator=(const MessagesLocale&) = delete;

private:
    locale_t fLocale = locale_t(0);
    locale_t fPrevious = locale_t(0);
};

// The translation of `key` ("2996944", "FR.84", "FR"), or `english` where
// the translations have none.
std::string translated(std::string_view key, std::string_view english)
{
    char msgid[32];
    if (key.empty() || key.size() >= sizeof(msgid))
        return std::string(english);
    memcpy(msgid, key.data(), key.size());
    msgid[key.size()] = '\0';
    const char* text = dgettext(kDomain, msgid);
    if (text == msgid || strcmp(text, msgid) == 0 || text[0] == '\0')
        return std::string(english);
    return std::string(text);
}

std::string region_key(std::string_view countryCode, std::string_view admin1)
{
    std::string key(countryCode);
    key += '.';
    key += admin1;
    return key;
}

// Searches open at once: the table's pages go back only when the last one
// closes.
std::atomic<int> gOpenSearches{0};

void release_table_pages()
{
    // The table is read-only data of the program file: pages dropped here
    // are read again from the file if a later search needs them.
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t start = (uintptr_t(TownsString) + page - 1) & ~(page - 1);
    uintptr_t end = (uintptr_t(TownsString) + kTownsLength) & ~(page - 1);
    if (end > start)
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

std::string trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

std::string town_label(const WTown& town)
{
    std::string label = town.name;
    if (!town.state.empty() && town.state != town.name)
        label += ", " + town.state;
    if (!town.country.empty())
        label += ", " + town.country;
    return label;
}

WTownSearch::WTownSearch(WTownNames names)
    : fNames(names)
{
    gOpenSearches++;
    std::unique_ptr<MessagesLocale> messages;
    if (names == WTownNames::UserLanguage)
        messages = std::make_unique<MessagesLocale>();

    const char* text = TownsString;
    const char* end = text + kTownsLength;
    fLines.reserve(25000);
    fFoldedAt.reserve(50001);
    fFoldedAt.push_back(0);
    for (const char* line = text; line < end;) {
        const char* next = static_cast<const char*>(memchr(line, '\n', size_t(end - line)));
        next = next != nullptr ? next + 1 : end;
        fLines.push_back(uint32(line - text));
        Fields fields = split_line(line);
        std::string english(fields[kName]);
        std::string folded = fold_for_search(english.c_str());
        fFolded += folded;
        fFoldedAt.push_back(uint32(fFolded.size()));
        if (messages != nullptr) {
            std::string own = fold_for_search(translated(fields[kId], english).c_str());
            if (own != folded)
                fFolded += own;
        }
        fFoldedAt.push_back(uint32(fFolded.size()));
        line = next;
    }
    fFolded.shrink_to_fit();
}

WTownSearch::~WTownSearch()
{
    if (--gOpenSearches == 0)
        release_table_pages();
}

WTown WTownSearch::_Town(size_t index) const
{
    // The caller has made the user's language this thread's (Find).
    Fields fields = split_line(TownsString + fLines[index]);
    bool user = fNames == WTownNames::UserLanguage;
    auto own = [&](std::string_view key, std::string_view english) {
        return user ? translated(key, english) : std::string(english);
    };
    WTown town;
    town.id = std::string(fields[kId]);
    town.name = own(fields[kId], fields[kName]);
    town.state = own(region_key(fields[kCountryCode], fields[kAdmin1]), fields[kState]);
    town.country = own(fields[kCountryCode], fields[kCountry]);
    town.countryCode = std::string(fields[kCountryCode]);
    town.timeZone = std::string(fields[kTimeZone]);
    town.population = uint32(strtoul(std::string(fields[kPopulation]).c_str(), nullptr, 10));
    town.where.latitude = strtod(std::string(fields[kLatitude]).c_str(), nullptr);
    town.where.longitude = strtod(std::string(fields[kLongitude]).c_str(), nullptr);
    if (fields[kZone].size() == sizeof(town.zone) - 1)
        memcpy(town.zone, fields[kZone].data(), sizeof(town.zone) - 1);
    return town;
}

bool WTownSearch::_InRegion(size_t index, const std::string& region) const
{
    if (region.empty())
        return true;
    WTown town = _Town(index);
    Fields fields = split_line(TownsString + fLines[index]);
    for (std::string_view text :
         {std::string_view(town.state), std::string_view(town.country), fields[kState],
          fields[kCountry], fields[kCountryCode], fields[kAdmin1]}) {
        int32 rank = text_match_rank(fold_for_search(std::string(text).c_str()), region);
        if (rank != kMatchNone && rank <= kMatchWord)
            return true;
    }
    return false;
}

std::vector<WTown> WTownSearch::Find(const char* query, size_t limit) const
{
    std::vector<WTown> found;
    if (query == nullptr || limit == 0)
        return found;
    std::string_view text(query);
    size_t comma = text.find(',');
    std::string name = fold_for_search(trimmed(text.substr(0, comma)).c_str());
    std::string region = comma != std::string_view::npos
                             ? fold_for_search(trimmed(text.substr(comma + 1)).c_str())
                             : std::string();
    if (name.empty())
        return found;
    std::unique_ptr<MessagesLocale> messages;
    if (fNames == WTownNames::UserLanguage)
        messages = std::make_unique<MessagesLocale>();

    // One list of towns for each kind of match; the table runs from the
    // most populous town down, so each list is already in order.
    std::array<std::vector<uint32>, kMatchContains + 1> matches;
    std::string_view folded(fFolded);
    for (size_t i = 0; i < fLines.size(); i++) {
        std::string_view english =
            folded.substr(fFoldedAt[2 * i], fFoldedAt[2 * i + 1] - fFoldedAt[2 * i]);
        std::string_view own =
            folded.substr(fFoldedAt[2 * i + 1], fFoldedAt[2 * i + 2] - fFoldedAt[2 * i + 1]);
        int32 rank = text_match_rank(english, name);
        if (!own.empty()) {
            int32 ownRank = text_match_rank(own, name);
            if (ownRank != kMatchNone && (rank == kMatchNone || ownRank < rank))
                rank = ownRank;
        }
        if (rank == kMatchNone || matches[size_t(rank)].size() >= limit)
            continue;
        if (!_InRegion(i, region))
            continue;
        matches[size_t(rank)].push_back(uint32(i));
    }
    for (const auto& list : matches) {
        for (uint32 index : list) {
            if (found.size() >= limit)
                return found;
            found.push_back(_Town(index));
        }
    }
    return found;
}

bool WTownSearch::Nearest(WCoordinates where, WTown* town) const
{
    size_t best = fLines.size();
    double bestKm = 0;
    for (size_t i = 0; i < fLines.size(); i++) {
        Fields fields = split_line(TownsString + fLines[i]);
        // Each field ends at a tab, where strtod stops.
        WCoordinates at{strtod(fields[kLatitude].data(), nullptr),
                        strtod(fields[kLongitude].data(), nullptr)};
        double km = great_circle_km(where, at);
        if (best == fLines.size() || km < bestKm) {
            best = i;
            bestKm = km;
        }
    }
    if (best == fLines.size())
        return false;
    std::unique_ptr<MessagesLocale> messages;
    if (fNames == WTownNames::UserLanguage)
        messages = std::make_unique<MessagesLocale>();
    *town = _Town(best);
    return true;
}
