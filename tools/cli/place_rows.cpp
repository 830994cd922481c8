// SPDX-License-Identifier: GPL-3.0-or-later
#include "place_rows.h"

#include <cstring>
#include <string>

#include "locale/Translate.h"
#include "output.h"

void put_town(FILE* out, const WTown& town, const WStationFinder& finder)
{
    put_text(out, town_label(town), TerminalLines::Escape);
    (void)fprintf(out, "  %.4f %.4f  ", town.where.latitude, town.where.longitude);
    put_text(out, town.timeZone, TerminalLines::Escape);
    (void)fprintf(out, "\n");
    WNearStation near[kNearStationCount];
    int count = 0;
    // Null means no station is within reach, yet near may still hold farther ones; the loop below
    // leaves those out.
    if (station_for(finder, town.where, near, &count) == nullptr)
        (void)fprintf(out, _("  no station within %.0f km\n"), kStationReachKm);
    for (int i = 0; i < count; i++) {
        // Stopping at the first one too far relies on near being sorted nearest first. With a
        // reach of 100 km, distances of 8.8, 60 and 130 print two lines.
        if (near[i].distance > kStationReachKm)
            break;
        (void)fprintf(out, "  %s  ", near[i].code);
        put_text(out, station_name(near[i].code), TerminalLines::Escape);
        (void)fprintf(out, "  %s km\n", display_decimal(near[i].distance, 1).c_str());
    }
    if (strcmp(town.zone, kNoZoneCode) != 0)
        (void)fprintf(out, _("  zone %s\n"), town.zone);
}

// One line of six fields separated by tabs. Missing coordinates or time zone become "-", so a
// field keeps its position for whoever splits the line. The index counts from 0 and is printed
// from 1.
void put_place(FILE* out, const WSavedPlace& place, size_t index, bool shown)
{
    (void)fprintf(out, "%s %zu\t", shown ? "*" : " ", index + 1);
    put_text(out, place.name, TerminalLines::Escape);
    // The stored list is read as it stands: its codes may hold anything.
    (void)fputc('\t', out);
    put_text(out, place.code, TerminalLines::Escape);
    (void)fputc('\t', out);
    put_text(out, place.zone, TerminalLines::Escape);
    (void)fputc('\t', out);
    if (place.placed)
        (void)fprintf(out, "%.4f %.4f", place.where.latitude, place.where.longitude);
    else
        (void)fprintf(out, "-");
    (void)fprintf(out, "\t");
    put_text(out, place.timeZone[0] != '\0' ? place.timeZone : "-", TerminalLines::Escape);
    (void)fprintf(out, "\n");
}
