// SPDX-License-Identifier: GPL-3.0-or-later
// The weather records of the places of the list: one record a place, each
// fetching its own place on the view's timer (at most a few of them at
// once: WUpdateGate.h), one of them the record of the place shown. A list
// of one place (or none) has the one record it always had.
//
// Ownership: the records are owned here, and the kept connections they
// share; the preferences record and the
// target are borrowed and outlive them. Follow hands the records it no
// longer needs to its caller, who frees them once nothing borrows them
// any more (the information window may be reading the one shown before).
//
// Threads: the view's thread only. Each record's update posts carry the
// record's tag (the int32 "record"), by which ByTag finds it.
#pragma once

#include <memory>
#include <vector>

#include "settings/WPlaces.h"

class BHandler;
class HTTPConnectionPool;
class WPrefs;
class WWeather;

class WPlaceRecords
{
public:
    WPlaceRecords(WPrefs* prefs, BHandler* target);
    ~WPlaceRecords();
    WPlaceRecords(const WPlaceRecords&) = delete;
    WPlaceRecords& operator=(const WPlaceRecords&) = delete;

    // Brings the records in line with `list`: a place that kept its
    // station and zone keeps its record (and what it holds), a record
    // whose place left the list is given to a new place before a record
    // is made for it (the one shown first, so that a single place changed
    // in the preferences goes on in the record it had), records left over
    // go to `dropped`. An empty list has one record, of the location of
    // the preferences. `fresh` (when given) receives the records whose
    // place is new to them: they are to be updated.
    void Follow(const WPlaceList& list, std::vector<std::unique_ptr<WWeather>>* dropped,
                std::vector<WWeather*>* fresh = nullptr);

    // The record of the place shown; never null after the first Follow.
    WWeather* Shown() const;
    // The records in the order of the list (the place shown among them).
    size_t Count() const { return fRecords.size(); }
    WWeather* At(size_t index) const { return fRecords[index].get(); }
    size_t ShownIndex() const { return fShown; }
    // The record of an update post's tag, or nullptr (a record dropped).
    WWeather* ByTag(int32 tag) const;

private:
    WPrefs* fPrefs;
    BHandler* fTarget;
    // One pool of kept connections for every record (they mostly ask the
    // same hosts), shut when the records go.
    std::shared_ptr<HTTPConnectionPool> fPool;
    std::vector<std::unique_ptr<WWeather>> fRecords;
    size_t fShown = 0;
    int32 fNextTag = 1;
};
