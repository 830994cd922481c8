// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WPlaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/SettingsFile.h"
#include "settings/WPrefs.h"
#include "settings/WTowns.h"
#include "settings/tests/TempSettingsDir.h"
#include "storage/Node.h"
#include "support/TypeConstants.h"

namespace
{

// The radar field is not set here and keeps what a new WSavedPlace holds, seen as "---" in the
// stored text below. Every place made this way counts as placed, so its coordinates are taken as
// known.
WSavedPlace make_place(const char* name, const char* code, const char* zone, double lat, double lon,
                       const char* tz)
{
    WSavedPlace place;
    copy_setting(place.name, name);
    copy_setting(place.code, code);
    copy_setting(place.zone, zone);
    place.placed = true;
    place.where = WCoordinates{lat, lon};
    copy_setting(place.timeZone, tz);
    return place;
}

// Changes the stored location but leaves opPlaces alone, as a program that knows nothing of the
// list would. The tests use it to put the two out of step.
void set_location(WPrefs& prefs, const char* name, const char* code, const char* zone)
{
    copy_setting(prefs.opLocName, name);
    copy_setting(prefs.opLocCode, code);
    copy_setting(prefs.opLocZone, zone);
}

WPlaceList two_places()
{
    WPlaceList list;
    list.places.push_back(make_place("Lyon", "LFLY", "------", 45.7485, 4.8467, "Europe/Paris"));
    list.places.push_back(
        make_place("Springfield", "KSPI", "ILZ051", 39.8017, -89.6437, "America/Chicago"));
    // The second place is shown, not the first, so that a mark lost on the way cannot pass for an
    // index of 0.
    list.shown = 1;
    return list;
}

} // namespace

TEST(WPlaces, TheStoredTextRoundTrips)
{
    WPlaceList list = two_places();
    std::string text = format_places(list);
    // Each line has eight fields parted by tabs: mark, name, station code, zone, radar, latitude,
    // longitude, time zone. The mark is "*" for the place shown and empty otherwise, so the other
    // lines begin with a tab.
    EXPECT_EQ(text, "\tLyon\tLFLY\t------\t---\t45.7485\t4.8467\tEurope/Paris\n"
                    "*\tSpringfield\tKSPI\tILZ051\t---\t39.8017\t-89.6437\tAmerica/Chicago\n");
    WPlaceList back = parse_places(text.c_str());
    ASSERT_EQ(back.places.size(), 2u);
    EXPECT_EQ(back.shown, 1u);
    // Writing the parsed list again must give the same bytes, so that loading and saving alone
    // never alters the setting.
    EXPECT_EQ(format_places(back), text);
    EXPECT_STREQ(back.places[1].zone, "ILZ051");
    EXPECT_DOUBLE_EQ(back.places[1].where.longitude, -89.6437);
}

TEST(WPlaces, DamagedLinesAreLeftOut)
{
    // `shown` is an index, and one equal to the number of places means that none is shown: 1 with
    // one place, 0 with an empty list. In the case of three places both B and C are marked, and B
    // at index 1 wins.
    const struct {
        const char* text;
        size_t places;
        size_t shown;
    } cases[] = {
        {"", 0, 0},
        {"garbage\n", 0, 0},
        {"\tLyon\tLFLY\t------\t---\t45.7\t4.8\n", 0, 0},                  // seven fields
        {"\tLyon\tLFLY\t------\t---\t45.7\t4.8\tEurope/Paris\tx\n", 0, 0}, // nine
        {"*\t\tLFLY\t------\t---\t45.7\t4.8\t\n", 0, 0},                   // no name
        {"*\tLyon\tLFLY\t------\t---\t45.7\t4.8\t", 1, 0},                 // no final line feed
        {"\tA\tLFLY\t\t\t\t\t\n*\tB\tKSPI\t\t\t\t\t\n*\tC\tPHNL\t\t\t\t\t\n", 3, 1}, // first mark
        {"\tA\tLFLY\t\t\t\t\t\n", 1, 1}, // none marked: none shown
    };
    for (const auto& c : cases) {
        WPlaceList list = parse_places(c.text);
        EXPECT_EQ(list.places.size(), c.places) << c.text;
        EXPECT_EQ(list.shown, c.shown) << c.text;
    }
    // Empty zone and radar fields read as none; coordinates that are not
    // numbers, or out of range, as unknown.
    WPlaceList list = parse_places("*\tA\tLFLY\t\t\t91\t4\t\n\tB\tKSPI\t\t\t1x\t2\t\n"
                                   "\tC\tKSPI\t\t\t-33.5\t-180\t\n");
    // Bad coordinates cost a place only its position, not its line, so all three places are here.
    ASSERT_EQ(list.places.size(), 3u);
    EXPECT_STREQ(list.places[0].zone, "------");
    EXPECT_STREQ(list.places[0].radar, "---");
    // Latitude 91 is past the pole, although the longitude of 4 is good: one bad value makes the
    // whole position unknown.
    EXPECT_FALSE(list.places[0].placed);
    // "1x" begins with a number but does not end with it; the whole field has to be a number.
    EXPECT_FALSE(list.places[1].placed);
    // Longitude -180 is the very edge of the range and still counts.
    EXPECT_TRUE(list.places[2].placed);
    // No more than ten places.
    std::string eleven;
    for (int i = 0; i < 11; i++)
        eleven += "\tP" + std::to_string(i) + "\tLFLY\t\t\t\t\t\n";
    // P0 to P10 are eleven good lines; the one too many is dropped without spoiling the others.
    EXPECT_EQ(parse_places(eleven.c_str()).places.size(), kMaxPlaces);
}

TEST(WPlaces, NamesStayOnTheirLineAndWithinTheirField)
{
    WPlaceList list;
    std::string longName(150, 'a');
    // The letter takes bytes 99 and 100, counted from 0. A cut between them would keep half of it,
    // so the name has to end before it, at 99 bytes.
    longName.replace(99, 2, "\xC3\xBC"); // a two-byte letter across the cut
    // Tab and line feed part the fields and the lines of the stored text. Left in a name they
    // would break its line, so each is expected back as a blank.
    list.places.push_back(make_place("Two\tWords\nhere", "LFLY", "------", 1, 2, ""));
    WTown town;
    town.name = longName;
    list.places.push_back(place_of_town(town, nullptr));
    WPlaceList back = parse_places(format_places(list).c_str());
    ASSERT_EQ(back.places.size(), 2u);
    EXPECT_STREQ(back.places[0].name, "Two Words here");
    EXPECT_EQ(std::string(back.places[1].name), longName.substr(0, 99)); // not half a letter
    EXPECT_STREQ(back.places[1].code, "----");                           // no station near
    // Ten of the longest places fit the setting.
    WPlaceList full;
    // Every field that varies in length is at its longest here: 100 bytes of name, 63 of time
    // zone, and coordinates with a minus sign and the most digits.
    WSavedPlace longest = make_place(std::string(100, 'x').c_str(), "KSPI", "ILZ051", -89.9999,
                                     -179.9999, std::string(63, 'z').c_str());
    for (size_t i = 0; i < kMaxPlaces; i++)
        full.places.push_back(longest);
    // Strictly less, because the setting also has to hold the terminating null.
    EXPECT_LT(format_places(full).size(), kPlacesSize);
}

TEST(WPlaces, TheStoredLocationIsTheListOfAnEarlierVersion)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    // Nothing chosen yet: no places.
    EXPECT_TRUE(places_of(prefs).places.empty());
    // A location chosen by an earlier version: a list of one, shown, placed
    // where its station stands.
    set_location(prefs, "Lyon / Bron", "LFLY", "------");
    copy_setting(prefs.opLocRadar, "---");
    // opPlaces is still empty, so the list is made from the location settings alone.
    WPlaceList list = places_of(prefs);
    ASSERT_EQ(list.places.size(), 1u);
    EXPECT_EQ(list.shown, 0u);
    EXPECT_STREQ(list.places[0].name, "Lyon / Bron");
    EXPECT_TRUE(list.places[0].placed);
    // The location settings hold no coordinates, so these come from the station with the code
    // LFLY. The town of Lyon itself is at 45.7485 in this file, far outside the tolerance.
    EXPECT_NEAR(list.places[0].where.latitude, 45.7167, 1e-4);
}

TEST(WPlaces, AStoredLocationChangedWithoutTheListReplacesThePlaceShown)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    // Stores the list and also copies the place shown into the location settings. The two agree
    // afterwards, and places_of then returns the list as it was stored.
    set_places(prefs, two_places());
    EXPECT_STREQ(prefs.opLocName, "Springfield");
    EXPECT_STREQ(prefs.opLocCode, "KSPI");
    EXPECT_STREQ(prefs.opLocZone, "ILZ051");
    EXPECT_EQ(places_of(prefs).shown, 1u);

    // An earlier version (or the station list of the preferences) chose
    // another station: it takes the place of Springfield.
    set_location(prefs, "Honolulu Intl", "PHNL", "HIZ033");
    // PHNL is not in the list, so the location was chosen elsewhere. It is put at the shown index
    // 1 in place of Springfield; Lyon at index 0 is not touched.
    WPlaceList list = places_of(prefs);
    ASSERT_EQ(list.places.size(), 2u);
    EXPECT_EQ(list.shown, 1u);
    EXPECT_STREQ(list.places[1].code, "PHNL");
    EXPECT_STREQ(list.places[0].code, "LFLY");

    // The stored location is another place of the list: that one is shown.
    set_location(prefs, "Lyon", "LFLY", "------");
    list = places_of(prefs);
    EXPECT_EQ(list.places.size(), 2u);
    EXPECT_EQ(list.shown, 0u);

    // None marked and the location new: it joins the list; a full list
    // gives up its last place.
    WPlaceList full;
    for (size_t i = 0; i < kMaxPlaces; i++)
        full.places.push_back(
            make_place(("P" + std::to_string(i)).c_str(), "LFLY", "------", 1, 2, ""));
    // An index past the end: no place is marked in the text, so there is none for the new location
    // to replace.
    full.shown = full.places.size();
    // Written straight into the setting, because set_places would also write the location
    // settings, which this step sets by itself.
    copy_setting(prefs.opPlaces, format_places(full).c_str());
    set_location(prefs, "Honolulu Intl", "PHNL", "HIZ033");
    list = places_of(prefs);
    ASSERT_EQ(list.places.size(), kMaxPlaces);
    // The list holds P0 to P9. Honolulu takes the last index, 9, in place of P9, and P8 at index 8
    // stays.
    EXPECT_EQ(list.shown, kMaxPlaces - 1);
    EXPECT_STREQ(list.places.back().code, "PHNL");
    EXPECT_STREQ(list.places[kMaxPlaces - 2].name, "P8");
}

TEST(WPlaces, NoPlaceShownWritesTheEmptyLocation)
{
    WPrefs prefs(WPrefsStorage::MemoryOnly);
    // Filled first, so that the checks below see values being cleared and not the defaults of a
    // new record.
    set_places(prefs, two_places());
    WPlaceList none;
    set_places(prefs, none);
    EXPECT_STREQ(prefs.opPlaces, "");
    EXPECT_STREQ(prefs.opLocName, "None");
    EXPECT_STREQ(prefs.opLocCode, "----");
    EXPECT_STREQ(prefs.opLocZone, "------");
    EXPECT_STREQ(prefs.opLocRadar, "---");
    // The empty location must not be read back as a list of one place named "None".
    EXPECT_TRUE(places_of(prefs).places.empty());
}

TEST(WPlaces, AFileOfAnEarlierVersionLoadsAndIsWrittenBackReadably)
{
    TempSettingsDir dir;
    {
        // A file as an earlier version writes it: no opPlaces.
        WPrefs prefs;
        set_location(prefs, "Abraham Lincoln Capital", "KSPI", "ILZ051");
        ASSERT_EQ(prefs.Save(), B_OK);
    }
    std::string file = dir.File(kSettingsFileName);
    {
        BNode node(file.c_str());
        // Save writes the new setting as well, so it is taken out again to leave the file as an
        // earlier version would.
        ASSERT_EQ(node.RemoveAttr("opPlaces"), B_OK);
    }
    {
        WPrefs prefs;
        WPlaceList list = places_of(prefs);
        ASSERT_EQ(list.places.size(), 1u);
        EXPECT_STREQ(list.places[0].name, "Abraham Lincoln Capital");
        // Lyon joins the list and is shown.
        list.places.push_back(
            make_place("Lyon", "LFLY", "------", 45.7485, 4.8467, "Europe/Paris"));
        list.shown = 1;
        // The file is written when this WPrefs goes at the end of the block. The block has to
        // close before the attributes are read below.
        set_places(prefs, list);
    } // saved
    // What an earlier version reads: its own settings in their own form,
    // naming the place shown.
    BNode node(file.c_str());
    const struct {
        const char* name;
        const char* value;
    } expected[] = {{"opLocName", "Lyon"},
                    {"opLocCode", "LFLY"},
                    {"opLocZone", "------"},
                    {"opLocRadar", "---"}};
    for (const auto& e : expected) {
        const WSetting* setting = find_setting(e.name);
        ASSERT_NE(setting, nullptr);
        char value[kLocNameSize] = "";
        ASSERT_EQ(read_setting(&node, *setting, value), B_OK) << e.name;
        EXPECT_STREQ(value, e.value) << e.name;
        attr_info info;
        ASSERT_EQ(node.GetAttrInfo(e.name, &info), B_OK);
        EXPECT_EQ(info.type, B_STRING_TYPE);
        // The terminating null is part of the stored string: "Lyon" takes 5 bytes.
        EXPECT_EQ(size_t(info.size), strlen(e.value) + 1);
    }
    // And this version reads the list back whole.
    WPrefs prefs;
    WPlaceList list = places_of(prefs);
    ASSERT_EQ(list.places.size(), 2u);
    EXPECT_EQ(list.shown, 1u);
    EXPECT_STREQ(list.places[0].code, "KSPI");
    EXPECT_STREQ(list.places[1].timeZone, "Europe/Paris");
}

TEST(WPlaces, ATownIsObservedAtItsNearestStationWithinReach)
{
    WStationFinder finder;
    WNearStation near[kNearStationCount];
    int count = 0;
    // The finder fills `near` with the nearest stations and sets `count`; the result is the one to
    // observe the town at, or null when none is close enough.
    const WNearStation* station =
        station_for(finder, WCoordinates{45.74846, 4.84671}, near, &count);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(count, kNearStationCount);
    EXPECT_STREQ(station->code, "LFLY");
    // The South Pacific: no station within reach.
    EXPECT_EQ(station_for(finder, WCoordinates{-48.0, -123.0}, near, &count), nullptr);
    // The nearest stations are still listed when all are too far, so `count` alone does not tell
    // whether a station was found. The returned pointer does.
    EXPECT_EQ(count, kNearStationCount);

    WTown town;
    town.name = "Springfield";
    town.where = WCoordinates{39.80172, -89.64371};
    town.timeZone = "America/Chicago";
    // Six characters and the terminating null.
    memcpy(town.zone, "ILZ051", 7);
    station = station_for(finder, town.where, near, &count);
    ASSERT_NE(station, nullptr);
    // The two sources are joined here: the station gives the code, while name, zone, position and
    // time zone come from the town.
    WSavedPlace place = place_of_town(town, station);
    EXPECT_STREQ(place.name, "Springfield");
    EXPECT_STREQ(place.code, "KSPI");
    EXPECT_STREQ(place.zone, "ILZ051");
    EXPECT_TRUE(place.placed);
    EXPECT_STREQ(place.timeZone, "America/Chicago");
}
