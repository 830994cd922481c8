// SPDX-License-Identifier: GPL-3.0-or-later
#include "stations.h"

#include <cstring>

#include "input.h"
#include "one_update.h"
#include "settings/WLocations.h"
#include "settings/WPrefs.h"
#include "weather/WUpdate.h"

// Lays one update's choices over the stored settings. load_update_settings first copies the stored
// values, then applies the unit switch and the station, so the later steps win; choose_station
// looks the code up with find_station, a depth-first walk of the location tree.
const WLocation* find_station(const WLocation* node, const char* code)
{
    for (; node != nullptr; node = node->next) {
        // Only a node without children is compared; a group's own code is never matched.
        if (node->children == nullptr) {
            if (strcmp(node->code, code) == 0)
                return node;
        } else if (const WLocation* found = find_station(node->children, code)) {
            return found;
        }
    }
    return nullptr;
}

void choose_station(WPrefs* prefs, const char* code)
{
    copy_setting(prefs->opLocCode, code);
    WLocations locations(LocationString, kLocationStringLength);
    // Without a root the lookup counts as not found, and the fallbacks below apply.
    const WLocation* location =
        locations.root != nullptr ? find_station(locations.root->children, code) : nullptr;
    copy_setting(prefs->opLocName, location != nullptr ? location->name : code);
    copy_setting(prefs->opLocZone, location != nullptr ? location->zone : kNoZoneCode);
}

void load_update_settings(WPrefs* prefs, int metric, const char* station)
{
    {
        // The overrides below go to prefs after this record is gone, so they never reach it.
        WPrefs stored;
        copy_update_settings(stored, prefs);
    }
    // The switch asked for shows its own rows: every quantity follows it.
    if (metric >= 0) {
        prefs->opMetric = metric == 1;
        // Zeroing replaces the unit choices just copied from the stored settings.
        for (int32* unit : {&prefs->opTempUnit, &prefs->opWindUnit, &prefs->opPressureUnit,
                            &prefs->opVisUnit, &prefs->opPrecipUnit})
            *unit = 0;
    }
    if (station != nullptr) {
        char code[kLocCodeSize];
        // find_station compares case exactly: "kjfk" would miss "KJFK".
        copy_code_upper(code, station, 4);
        choose_station(prefs, code);
    }
}
