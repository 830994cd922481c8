// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WPlaces.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "settings/WTowns.h"

namespace
{

// Turns the text of opPlaces into a list of places and back, and keeps that list in step with the
// single location in the opLoc settings. places_of parses the text and then reconciles it with the
// stored location, which wins where they differ; set_places writes both, so that a later places_of
// finds them in agreement. The remaining functions build a place from a station or a town. The
// index `shown` equals the number of places when none is shown, so it has to be checked before it
// is used.
constexpr int kPlaceFields = 8;

// `text` cut to fit `size` bytes with its terminator, never inside a UTF-8
// character, with tabs and line breaks made spaces: a field of the list.
void copy_field(char* field, size_t size, std::string_view text)
{
    // Leaves a byte for the terminator, so `size` must be at least 1.
    size_t length = std::min(text.size(), size - 1);
    if (length < text.size()) {
        // Steps back while the first byte cut off is a UTF-8 continuation byte. "Zürich" in 3
        // bytes starts with length 2, but byte 2 is the second half of "ü", so the length becomes
        // 1 and "Z" is kept.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            length--;
    }
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        field[i] = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    }
    field[length] = '\0';
}

template <size_t N>
void copy_field(char (&field)[N], std::string_view text)
{
    copy_field(field, N, text);
}

// Accepts a text only if all of it is a finite number within plus or minus `limit`; `*value` is
// left untouched otherwise.
bool parse_degrees(std::string_view text, double limit, double* value)
{
    if (text.empty() || text.size() > 15)
        return false;
    // strtod needs a terminator, which a string_view does not promise, hence the copy; 15
    // characters and the terminator fill it.
    char number[16];
    memcpy(number, text.data(), text.size());
    number[text.size()] = '\0';
    char* end = nullptr;
    double parsed = strtod(number, &end);
    if (end == number || *end != '\0' || !std::isfinite(parsed) || std::fabs(parsed) > limit)
        return false;
    *value = parsed;
    return true;
}

// Name, code and zone decide; a difference in the radar alone still counts as the same location.
bool same_location(const WSavedPlace& place, const WPrefs& prefs)
{
    return strcmp(place.name, prefs.opLocName) == 0 && strcmp(place.code, prefs.opLocCode) == 0 &&
           strcmp(place.zone, prefs.opLocZone) == 0;
}

// The place the opLoc settings describe, placed where its station stands.
WSavedPlace stored_location(const WPrefs& prefs)
{
    return place_of_station(prefs.opLocName, prefs.opLocCode, prefs.opLocZone, prefs.opLocRadar);
}

} // namespace

WSavedPlace place_of_station(const char* name, const char* code, const char* zone,
                             const char* radar)
{
    WSavedPlace place;
    copy_field(place.name, name);
    copy_field(place.code, code);
    copy_field(place.zone, zone);
    copy_field(place.radar, radar);
    // An unknown code leaves the place unplaced. The time zone keeps its empty default.
    place.placed = station_coordinates(place.code, &place.where);
    return place;
}

WPlaceList parse_places(const char* text)
{
    WPlaceList list;
    bool marked = false;
    std::string_view rest(text != nullptr ? text : "");
    // Counts accepted places, so a rejected line does not use up one of the kMaxPlaces.
    while (!rest.empty() && list.places.size() < kMaxPlaces) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

        std::string_view fields[kPlaceFields];
        int count = 0;
        // Goes on counting past the last field that is stored, so that a line with too many fields
        // is noticed and rejected. A proper line has 7 tabs: the loop ends with count 7, and the
        // step after it makes 8.
        for (size_t at = 0;; count++) {
            size_t tab = line.find('\t', at);
            if (count < kPlaceFields)
                fields[count] = line.substr(at, tab == std::string_view::npos ? tab : tab - at);
            if (tab == std::string_view::npos)
                break;
            at = tab + 1;
        }
        count++; // the fields are one more than the tabs
        if (count != kPlaceFields || fields[1].empty() || fields[2].empty())
            continue;
        WSavedPlace place;
        copy_field(place.name, fields[1]);
        copy_field(place.code, fields[2]);
        copy_field(place.zone, fields[3].empty() ? kNoZoneCode : fields[3]);
        copy_field(place.radar, fields[4].empty() ? "---" : fields[4]);
        place.placed = parse_degrees(fields[5], 90, &place.where.latitude) &&
                       parse_degrees(fields[6], 180, &place.where.longitude);
        // The latitude may have been stored before the longitude failed, so both are reset.
        if (!place.placed)
            place.where = WCoordinates{};
        copy_field(place.timeZone, fields[7]);
        if (fields[0] == "*" && !marked) {
            // The place is not yet added, so the present size is the index it will get. Only the
            // first marked line that is accepted counts.
            list.shown = list.places.size();
            marked = true;
        }
        list.places.push_back(place);
    }
    if (!marked)
        list.shown = list.places.size();
    return list;
}

std::string format_places(const WPlaceList& list)
{
    std::string text;
    for (size_t i = 0; i < list.places.size() && i < kMaxPlaces; i++) {
        const WSavedPlace& place = list.places[i];
        // An unplaced place writes just the tab between two empty fields, which keeps the line at
        // eight fields.
        char where[48] = "\t";
        if (place.placed)
            (void)snprintf(where, sizeof(where), "%.4f\t%.4f", place.where.latitude,
                           place.where.longitude);
        char name[kLocNameSize];
        // Cleans the name again, as a tab in it would add a field and make parse_places drop the
        // line.
        copy_field(name, place.name);
        text += i == list.shown ? "*\t" : "\t";
        text += std::string(name) + "\t" + place.code + "\t" + place.zone + "\t" + place.radar +
                "\t" + where + "\t" + place.timeZone + "\n";
    }
    return text;
}

WPlaceList places_of(const WPrefs& prefs)
{
    WPlaceList list = parse_places(prefs.opPlaces);
    for (size_t i = 0; i < list.places.size(); i++) {
        // With the stored location at both 1 and 3, a mark on 3 stays there; a mark on 2 or none
        // moves to 1.
        if (same_location(list.places[i], prefs)) {
            // The marked place where it is the stored one, else the first
            // that is.
            if (list.shown >= list.places.size() || !same_location(list.places[list.shown], prefs))
                list.shown = i;
            return list;
        }
    }
    // A town without a station also has this code, so "not chosen" does not end the matter when a
    // place is marked.
    bool chosen = strcmp(prefs.opLocCode, kNoLocationCode) != 0;
    if (!chosen && list.places.empty())
        return list;
    if (!chosen && list.shown >= list.places.size())
        return list; // nothing chosen, nothing marked: no place is shown
    // The stored location changed without the list: it takes the place of
    // the one shown before, or joins the list (the last place gives way
    // when it is full).
    WSavedPlace stored = stored_location(prefs);
    if (list.shown < list.places.size()) {
        list.places[list.shown] = stored;
    } else {
        // With ten places and none shown, the tenth is dropped and the stored one becomes index 9.
        if (list.places.size() >= kMaxPlaces)
            list.places.pop_back();
        list.places.push_back(stored);
        list.shown = list.places.size() - 1;
    }
    return list;
}

void set_places(WPrefs& prefs, const WPlaceList& list)
{
    copy_setting(prefs.opPlaces, format_places(list).c_str());
    // Its member defaults are what the opLoc settings get when no place is shown.
    WSavedPlace none;
    const WSavedPlace& shown = list.shown < list.places.size() ? list.places[list.shown] : none;
    copy_setting(prefs.opLocName, shown.name);
    copy_setting(prefs.opLocCode, shown.code);
    copy_setting(prefs.opLocZone, shown.zone);
    copy_setting(prefs.opLocRadar, shown.radar);
}

// The radar is not set here and keeps its default, even when there is a station.
WSavedPlace place_of_town(const WTown& town, const WNearStation* station)
{
    WSavedPlace place;
    copy_field(place.name, town.name);
    copy_field(place.code, station != nullptr ? station->code : kNoLocationCode);
    copy_field(place.zone, town.zone);
    place.placed = true;
    place.where = town.where;
    copy_field(place.timeZone, town.timeZone);
    return place;
}

// The pointer returned leads into `near`, so the caller's array must outlive it. `count` may be
// null; it can be above zero although the result is nullptr, when stations were found but the
// first is beyond kStationReachKm.
const WNearStation* station_for(const WStationFinder& finder, WCoordinates where,
                                WNearStation (&near)[kNearStationCount], int* count)
{
    int found = finder.Nearest(where, near, kNearStationCount);
    if (count != nullptr)
        *count = found;
    return found > 0 && near[0].distance <= kStationReachKm ? &near[0] : nullptr;
}
