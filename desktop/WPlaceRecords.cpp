// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WPlaceRecords.h"

#include <cstring>

#include "http/ConnectionPool.h"
#include "weather/WWeather.h"

namespace
{

WPlace asked_place(const WSavedPlace& saved)
{
    WPlace place{};
    copy_setting(place.code, saved.code);
    copy_setting(place.zone, saved.zone);
    copy_setting(place.name, saved.name);
    return place;
}

// The record fetches the station and zone of `place` (its name aside).
bool fetches(const WWeather& record, const WPlace& place)
{
    // A record without an asked place follows the location of the preferences, so it matches no
    // place of a list.
    const WPlace* asked = record.AskedPlace();
    return asked != nullptr && strcmp(asked->code, place.code) == 0 &&
           strcmp(asked->zone, place.zone) == 0;
}

} // namespace

WPlaceRecords::WPlaceRecords(WPrefs* prefs, BHandler* target)
    : fPrefs(prefs)
    , fTarget(target)
    , fPool(std::make_shared<HTTPConnectionPool>())
{
}

WPlaceRecords::~WPlaceRecords()
{
    // The records go before the pool is shut. Each was given a shared pointer to the pool, not a
    // borrowed one.
    free_records(&fRecords);
    // What a thread that outlives its record gives back is closed at once.
    fPool->Shut();
}

void WPlaceRecords::Follow(const WPlaceList& list, std::vector<std::unique_ptr<WWeather>>* dropped,
                           std::vector<WWeather*>* fresh)
{
    // From here `old` holds every earlier record, and a null entry in it means that the record has
    // been taken. What is still there at the end is left over.
    std::vector<std::unique_ptr<WWeather>> old;
    old.swap(fRecords);
    // The record shown before goes first to the place shown now.
    if (fShown < old.size() && fShown != 0)
        std::swap(old[0], old[fShown]);
    // An index past the end falls back to the first place.
    size_t shown = list.shown < list.places.size() ? list.shown : 0;

    auto make = [&]() {
        auto record = std::make_unique<WWeather>(fPrefs, fTarget);
        // Tags count up and are not reused here, so a late post of a dropped record cannot be
        // taken for one of a newer record.
        record->SetTag(fNextTag++);
        record->SetPool(fPool);
        return record;
    };
    auto note_fresh = [&](WWeather* record) {
        if (fresh != nullptr)
            fresh->push_back(record);
    };

    if (list.places.empty()) {
        // The location of the preferences, as before there were lists.
        std::unique_ptr<WWeather> record;
        // A record already on the location of the preferences goes on as it is and is not reported
        // as fresh.
        for (auto& candidate : old) {
            if (candidate != nullptr && candidate->AskedPlace() == nullptr) {
                record = std::move(candidate);
                break;
            }
        }
        // Otherwise the record shown before, swapped to the front above, is turned to the location
        // of the preferences.
        if (record == nullptr && !old.empty() && old[0] != nullptr) {
            record = std::move(old[0]);
            record->SetAskedPlace(nullptr);
            note_fresh(record.get());
        }
        if (record == nullptr) {
            record = make();
            note_fresh(record.get());
        }
        fRecords.push_back(std::move(record));
        fShown = 0;
    } else {
        std::vector<WPlace> places;
        for (const WSavedPlace& saved : list.places)
            places.push_back(asked_place(saved));
        fRecords.resize(places.size());
        std::vector<bool> renamed(places.size(), false);
        // The records that keep their place.
        for (size_t i = 0; i < places.size(); i++) {
            // Each record is taken once: of two places with the same station and zone, the second
            // finds the entry null and needs another record.
            for (auto& candidate : old) {
                if (candidate != nullptr && fetches(*candidate, places[i])) {
                    // Compared before the move below, which empties `candidate`. A new name alone
                    // keeps the record, but it is given the place again and reported as fresh.
                    renamed[i] = strcmp(candidate->AskedPlace()->name, places[i].name) != 0;
                    fRecords[i] = std::move(candidate);
                    break;
                }
            }
        }
        // Records whose place went, given to the places without one: the
        // place shown first.
        std::vector<size_t> order{shown};
        // With four places and the third shown, the order is 2, 0, 1, 3.
        for (size_t i = 0; i < places.size(); i++) {
            if (i != shown)
                order.push_back(i);
        }
        size_t next = 0;
        for (size_t i : order) {
            if (fRecords[i] != nullptr)
                continue;
            // `next` only moves forward: an entry taken below is null by the next round and is
            // skipped here.
            while (next < old.size() && old[next] == nullptr)
                next++;
            if (next < old.size()) {
                fRecords[i] = std::move(old[next]);
            } else {
                fRecords[i] = make();
            }
            renamed[i] = true;
        }
        // A pass of its own, so that `fresh` follows the order of the list and not the order in
        // which records were given out.
        for (size_t i = 0; i < places.size(); i++) {
            if (!renamed[i])
                continue;
            fRecords[i]->SetAskedPlace(&places[i]);
            note_fresh(fRecords[i].get());
        }
        fShown = shown;
    }
    // Without `dropped`, the records left over are freed with `old` on return.
    for (auto& record : old) {
        if (record != nullptr && dropped != nullptr)
            dropped->push_back(std::move(record));
    }
}

WWeather* WPlaceRecords::Shown() const
{
    return fShown < fRecords.size() ? fRecords[fShown].get() : nullptr;
}

WWeather* WPlaceRecords::ByTag(int32 tag) const
{
    for (const auto& record : fRecords) {
        // No null check is needed: Follow leaves no empty entry in fRecords.
        if (record->Tag() == tag)
            return record.get();
    }
    return nullptr;
}
