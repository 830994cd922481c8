// SPDX-License-Identifier: GPL-3.0-or-later
// How nimbolo-cli shows towns and places: a town with its nearest
// stations, as the preferences offer them, and a place of the list.
#pragma once

#include <cstdio>

#include "settings/WPlaces.h"
#include "settings/WTowns.h"

// "Lyon, Auvergne-Rhône-Alpes, France  45.7485 4.8467  Europe/Paris", then
// one indented line a station ("LFLY  Lyon / Bron  8.8 km") or "no station
// within 100 km", and the US forecast zone ("zone ILZ051").
void put_town(FILE* out, const WTown& town, const WStationFinder& finder);

// "* 1\tLyon\tLFLY\t------\t45.7485 4.8467\tEurope/Paris": the place shown
// is marked, numbers count from 1.
void put_place(FILE* out, const WSavedPlace& place, size_t index, bool shown);
