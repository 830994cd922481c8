// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file behind WPrefs, on both attribute stores: extended
// attributes and the store beside the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

#include "settings/tests/SettingsFileFixture.h"

using namespace settings_test;

namespace
{

// Checks how WPrefs loads, repairs and saves its file, running the parameterized tests once for
// each attribute store. A test usually seeds attributes, constructs a WPrefs, which loads them,
// and compares its fields with the stored bytes. Destroying the record saves it, so the inner
// blocks matter: a check inside one sees what loading wrote, a check after it sees what the final
// save wrote. The plain test at the end checks the settings table that loading and saving share.
TEST_P(SettingsFile, NoFile_IsCreatedEmptyWithEveryDefaultWritten)
{
    {
        WPrefs prefs;
        // The message is evaluated only when the expectation fails, that is when the list holds an
        // alert, so front() has something to return.
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_EQ(prefs.opInfoRect, BRect(200, 200, 600, 434));
        EXPECT_STREQ(prefs.opLocCode, "----");
        struct stat info;
        ASSERT_EQ(stat(Path().c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0);
        // Read while the record is still alive: a new file gets its version on loading, without
        // waiting for a save.
        EXPECT_EQ(Stored("version"), le32(150));
        for (size_t i = 0; i < kSettingCount; i++)
            EXPECT_NE(Stored(kSettings[i].name), "<missing>") << kSettings[i].name;
        // Together with the loop this shows that nothing besides the settings was written.
        EXPECT_EQ(Names().size(), kSettingCount);
    }
    // From here on the record is gone, so these are the bytes after its final save.
    EXPECT_EQ(Stored("opUpdateSpeed"), le32(15));
    EXPECT_EQ(Stored("opWinRect"), rect_bytes(10, 30, 110, 110));
    EXPECT_EQ(Stored("opMetric"), std::string(1, '\1'));
    EXPECT_EQ(Stored("opInDeskbar"), std::string(1, '\0'));
    EXPECT_EQ(Stored("rgb"), le32(0xFFD8D8D8));
    const char alerts[] = "https://api.weather.gov/alerts/active?zone={ZONE}";
    // sizeof counts the closing zero, which is part of a stored text.
    EXPECT_EQ(Stored("opAlertServer"), std::string(alerts, sizeof(alerts)));
    std::string forecast = Stored("opForecastServer");
    EXPECT_EQ(
        forecast.find("https://api.open-meteo.com/v1/forecast?latitude={LAT}&longitude={LON}"), 0u);
    EXPECT_EQ(forecast.back(), '\0');
}

TEST_P(SettingsFile, NoSettingsDirectory_IsCreated)
{
    std::string nested = fSettings.Path() + "/new/config";
    // Two levels of this path, "new" and "config", do not exist yet. The variable has to be set
    // before the record is constructed, since that is when the file is created.
    setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
    {
        WPrefs prefs;
    }
    struct stat info;
    EXPECT_EQ(stat((nested + "/" + kSettingsFileName).c_str(), &info), 0);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_P(SettingsFile, FileWithoutVersion_IsReplacedByDefaults)
{
    CreateFile();
    // Both seeded values differ from the defaults (true and "----"), so a value that survived the
    // replacement would be noticed.
    Store("opMetric", B_BOOL_TYPE, std::string(1, '\0'));
    Store("opLocCode", B_STRING_TYPE, std::string("PADK", 5));
    {
        WPrefs prefs;
        // Must stop the test when it fails, because the next line reads the first entry.
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], kOldAlert);
        EXPECT_TRUE(prefs.opMetric);
        EXPECT_STREQ(prefs.opLocCode, "----");
        // The default bottom edge of 434 is lowered by 16 in the record, the same correction a
        // version 140 file gets. The file keeps 434 until the save, as checked below.
        EXPECT_EQ(prefs.opInfoRect, BRect(200, 200, 600, 418));
        // The new file has every setting but no version until the next Save.
        EXPECT_EQ(Stored("version"), "<missing>");
        EXPECT_EQ(Stored("opLocCode"), std::string("----", 5));
        EXPECT_EQ(Stored("opInfoRect"), rect_bytes(200, 200, 600, 434));
    }
    // The final save adds the missing version and the corrected frame, so the next load finds a
    // current file and does not correct again.
    EXPECT_EQ(Stored("version"), le32(150));
    EXPECT_EQ(Stored("opInfoRect"), rect_bytes(200, 200, 600, 418));
}

// An older file that does carry a version is kept: no alert is shown and its values load. The one
// change is the info frame's bottom edge, 250 - 16 = 234.
TEST_P(SettingsFile, Version140_KeepsSettingsAndCorrectsTheInfoRect)
{
    CreateFile();
    StoreInt("version", 140);
    Store("opInfoRect", B_RECT_TYPE, rect_bytes(5, 6, 300, 250));
    // The length of 5 takes in the closing zero after the four letters.
    Store("opLocName", B_STRING_TYPE, std::string("Adak", 5));
    StoreInt("opUpdateSpeed", 30);
    {
        WPrefs prefs;
        EXPECT_TRUE(gAlerts.empty());
        EXPECT_EQ(prefs.opInfoRect, BRect(5, 6, 300, 234));
        EXPECT_STREQ(prefs.opLocName, "Adak");
        EXPECT_EQ(prefs.opUpdateSpeed, 30);
        // Loading corrects the record alone; the file still holds the old frame and the old
        // version until the record is saved.
        EXPECT_EQ(Stored("opInfoRect"), rect_bytes(5, 6, 300, 250)); // until Save
        EXPECT_EQ(Stored("version"), le32(140));
    }
    EXPECT_EQ(Stored("opInfoRect"), rect_bytes(5, 6, 300, 234));
    EXPECT_EQ(Stored("version"), le32(150));
}

TEST_P(SettingsFile, Version150_IsReadWithoutChange)
{
    CreateFile();
    // 151 is higher than the 150 that a save writes. Such a file is taken as it is: no alert, and
    // the bottom edge stays at 250 where version 140 would give 234.
    StoreInt("version", 151);
    Store("opInfoRect", B_RECT_TYPE, rect_bytes(5, 6, 300, 250));
    WPrefs prefs;
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(prefs.opInfoRect, BRect(5, 6, 300, 250));
}

TEST_P(SettingsFile, OldDefaultServers_MoveToTodaysAndAreWrittenBack)
{
    const char kNewMetar[] =
        "https://tgftp.nws.noaa.gov/data/observations/metar/stations/{STATION}.TXT";
    const char kNewIwin[] = "https://tgftp.nws.noaa.gov/data/forecasts/zone/{st}/{zone}.txt";
    // The whole text must match for a server to move. A missing last slash or https in place of
    // http makes it the user's own, and the two servers are judged separately: the last case moves
    // one and keeps the other.
    struct Case {
        const char* metar; // stored
        const char* iwin;
        const char* metarAfter;
        const char* iwinAfter;
    } cases[] = {
        // The old defaults, exactly.
        {"http://weather.noaa.gov/cgi-bin/mgetmetar.pl?cccc=", "http://iwin.nws.noaa.gov/iwin/",
         kNewMetar, kNewIwin},
        // The user's own values, also near-copies of the old defaults.
        {"http://127.0.0.1:8080/cgi-bin/mgetmetar.pl?cccc=", "http://iwin.nws.noaa.gov/iwin",
         "http://127.0.0.1:8080/cgi-bin/mgetmetar.pl?cccc=", "http://iwin.nws.noaa.gov/iwin"},
        {"https://weather.noaa.gov/cgi-bin/mgetmetar.pl?cccc=", "http://iwin.nws.noaa.gov/iwin/",
         "https://weather.noaa.gov/cgi-bin/mgetmetar.pl?cccc=", kNewIwin},
    };
    CreateFile();
    StoreInt("version", 150);
    for (const Case& c : cases) {
        Store("opMetarServer", B_STRING_TYPE, std::string(c.metar, strlen(c.metar) + 1));
        Store("opIwinServer", B_STRING_TYPE, std::string(c.iwin, strlen(c.iwin) + 1));
        {
            // The record lives for one case only. Its closing save is over before the next case
            // stores new texts in the same file.
            WPrefs prefs;
            EXPECT_STREQ(prefs.opMetarServer, c.metarAfter);
            EXPECT_STREQ(prefs.opIwinServer, c.iwinAfter);
            // Written back when loaded, not only at the next Save.
            EXPECT_EQ(Stored("opMetarServer"), std::string(c.metarAfter, strlen(c.metarAfter) + 1));
            EXPECT_EQ(Stored("opIwinServer"), std::string(c.iwinAfter, strlen(c.iwinAfter) + 1));
        }
        EXPECT_TRUE(gAlerts.empty());
    }
}

TEST_P(SettingsFile, ByteForms_OfATextARectAndThePackedColour)
{
    {
        WPrefs prefs;
        copy_setting(prefs.opLocName, "None");
        // Halves and quarters are exact in a float, so the stored bytes can be compared without a
        // tolerance.
        prefs.opPrefRect = BRect(1.5f, -2, 300, 400.25f);
        prefs.rgb = rgb_color{1, 2, 3, 255};
        prefs.opProxyPort = 8080;
    }
    // Integers are stored lowest byte first: 8080 is 0x1F90, hence 90 1F 00 00. The colour 1, 2, 3
    // with alpha 255 packs to 0xFF010203, hence 03 02 01 FF.
    struct Case {
        const char* name;
        type_code type;
        std::string bytes;
    } cases[] = {
        {"opLocName", B_STRING_TYPE, std::string("None", 5)},
        {"opPrefRect", B_RECT_TYPE, rect_bytes(1.5f, -2, 300, 400.25f)},
        {"rgb", B_INT32_TYPE, std::string("\x03\x02\x01\xFF", 4)},
        {"opProxyPort", B_INT32_TYPE, std::string("\x90\x1F\0\0", 4)},
        {"opUseProxy", B_BOOL_TYPE, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Stored(c.name), c.bytes) << c.name;
        EXPECT_EQ(StoredType(c.name), c.type) << c.name;
        // With the other store the values do not lie in extended attributes, so there is nothing
        // for getxattr to find.
        if (GetParam() == AttributeBackend::Automatic) {
            // The extended attribute itself: the type code in character
            // order, then the value.
            char raw[64];
            ssize_t n =
                getxattr(Path().c_str(), (std::string("user.") + c.name).c_str(), raw, sizeof(raw));
            // Four bytes of type code precede the value. The longest case is the frame with 4 + 16
            // = 20 bytes, well within the buffer; a failed read gives -1 and stops the test before
            // the buffer is used.
            ASSERT_EQ(n, ssize_t(4 + c.bytes.size())) << c.name;
            // The type code goes highest byte first, so it reads as its four characters, while the
            // integer values after it go lowest byte first.
            std::string type{char(c.type >> 24), char(c.type >> 16), char(c.type >> 8),
                             char(c.type)};
            EXPECT_EQ(std::string(raw, 4), type) << c.name;
            EXPECT_EQ(std::string(raw + 4, size_t(n) - 4), c.bytes) << c.name;
        }
    }
    // A second record reads the bytes back, which shows that loading undoes the packing that
    // saving did.
    WPrefs again;
    EXPECT_EQ(again.rgb, (rgb_color{1, 2, 3, 255}));
    EXPECT_EQ(again.opPrefRect, BRect(1.5f, -2, 300, 400.25f));
}

TEST_P(SettingsFile, Save_WritesVersionFirstAndTheNewestSettingsLast)
{
    {
        WPrefs prefs;
        prefs.Save();
    }
    std::vector<std::string> names = Names();
    // Guards the fixed indexes below against a shorter list.
    ASSERT_EQ(names.size(), kSettingCount);
    // Extended attributes are listed in no promised order, so the order is checked for the other
    // store alone.
    if (GetParam() == AttributeBackend::Fallback) {
        // The store beside the file keeps the order of writing.
        EXPECT_EQ(names.front(), "version");
        EXPECT_EQ(names[19], "opAlertServer");
        EXPECT_EQ(names[20], "opForecastServer");
        EXPECT_EQ(names[21], "opPlaces");
        EXPECT_EQ(names.back(), "opPrecipUnit");
    }
    ASSERT_TRUE(gAlerts.empty()) << gAlerts.front();
}

// Save writes a new file beside the old one and renames it into place: the
// file at the path is a new one (another inode), its mode and the attributes
// that are no settings stay, no temporary file is left, and a link to the
// file stays a link.
TEST_P(SettingsFile, Save_ReplacesTheFileInOneRename)
{
    CreateFile();
    StoreInt("version", 150);
    // This name is not in the settings table. Because a save makes a new file, such an attribute
    // has to be carried over or it would be lost.
    Store("user.other.tag", four_cc("CSTR"), std::string("kept", 5));
    // An unusual mode, so that a new file left with ordinary permissions would be told apart.
    ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(stat(Path().c_str(), &before), 0);
    {
        WPrefs prefs;
        copy_setting(prefs.opLocCode, "KDEN");
        prefs.Save();
        struct stat after;
        ASSERT_EQ(stat(Path().c_str(), &after), 0);
        // The old file still exists while the new one is being made, so the two cannot share an
        // inode number; an equal number means that the file was not replaced.
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
        // The mask drops the file type bits and leaves the permission bits.
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(Stored("opLocCode"), std::string("KDEN", 5));
        EXPECT_EQ(Stored("user.other.tag"), std::string("kept", 5));
        // The record goes on with the new file: its next save lands too.
        prefs.opUpdateSpeed = 30;
        prefs.Save();
        EXPECT_EQ(Stored("opUpdateSpeed"), le32(30));
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(fSettings.Path()))
        left.push_back(entry.path().filename());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {kSettingsFileName};
    // This store is a file of its own in the same directory. Its leading dot sorts before letters,
    // so it goes in front to match the sorted list.
    if (GetParam() == AttributeBackend::Fallback)
        expected.insert(expected.begin(), ".Nimbolo_settings.attr");
    EXPECT_EQ(left, expected);
    ASSERT_TRUE(gAlerts.empty()) << gAlerts.front();
}

// A file written before the unit settings existed: each unit follows
// opMetric (0), written back at once, and the stored switch keeps its value.
TEST_P(SettingsFile, FileWithoutUnits_FollowsTheSwitch)
{
    CreateFile();
    StoreInt("version", 150);
    Store("opMetric", B_BOOL_TYPE, std::string(1, '\0'));
    // One unit is stored on purpose, with a value other than the 0 that opMetric would give, to
    // show that only missing units are filled in.
    StoreInt("opWindUnit", 3);
    WPrefs prefs;
    EXPECT_FALSE(prefs.opMetric);
    EXPECT_EQ(prefs.opWindUnit, 3);
    for (const char* name : {"opTempUnit", "opPressureUnit", "opVisUnit", "opPrecipUnit"}) {
        const WSetting* setting = find_setting(name);
        ASSERT_NE(setting, nullptr) << name;
        // field() gives an untyped pointer into the record; the cast is right because these
        // settings are of kind Int.
        EXPECT_EQ(*static_cast<int32*>(setting->field(prefs)), 0) << name;
        // The record is still alive, so the value was written on loading and not by its closing
        // save.
        EXPECT_EQ(Stored(name), le32(0)) << name;
    }
}

TEST_P(SettingsFile, UnreadableStore_ShowsTheAlertsAndLoadingGoesOn)
{
    CreateFile();
    StoreInt("version", 150);
    // Differs from the default of 15, so the check below can tell a default from a value that was
    // read after all.
    StoreInt("opUpdateSpeed", 45);
    // A store that cannot be read at all: every attribute says so.
    set_attribute_backend(AttributeBackend::Fallback);
    std::string store = fSettings.File(".Nimbolo_settings.attr");
    (void)remove(store.c_str());
    // A directory in the place of the store's file cannot be read as one. The remove before it is
    // needed when the seeding above has already made that file, as mkdir fails on an existing
    // name; with extended attributes there may be none, so its result is ignored.
    ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
    WPrefs prefs;
    // One alert for each setting, "version" included: a failed read does not stop the loading of
    // the rest.
    EXPECT_EQ(gAlerts.size(), kSettingCount);
    EXPECT_EQ(gAlerts.back().find("Nimbolo Error: Error reading opPrecipUnit:\n"), 0u);
    EXPECT_EQ(prefs.opUpdateSpeed, 15);
    EXPECT_STREQ(prefs.opLocCode, "----");
    // No "version" could be read: the file is not taken for an old one.
    struct stat info;
    // An unreadable version differs from a missing one, which would have the file replaced and the
    // old-preferences alert shown.
    EXPECT_EQ(stat(Path().c_str(), &info), 0);
    gAlerts.clear();
}

// Values shorter than 4 bytes are no settings: each takes its default,
// which replaces it. As extended attributes they are written by something
// else (too short to carry even a type code); the store beside the file
// holds them as short values.
TEST_P(SettingsFile, ShortAttributes_TakeTheirDefaults)
{
    CreateFile();
    StoreInt("version", 150);
    StoreInt("opUpdateSpeed", 45);
    // The raw values are 0 to 3 bytes long. In the store beside the file, the single byte of
    // opMetric is a whole boolean; it equals the default, so both stores are expected to end
    // alike.
    struct Case {
        const char* name;
        std::string raw;
        std::string stored; // the default written back
    } cases[] = {
        {"opMetric", "\1", std::string(1, '\1')},
        {"opProxyPort", std::string(), le32(0)},
        {"opWinRect", "RE", rect_bytes(10, 30, 110, 110)},
        {"rgb", "LON", le32(0xFFD8D8D8)},
        {"opInDeskbar", std::string(), std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        if (GetParam() == AttributeBackend::Automatic) {
            // Written directly because Store would put the type code in front and so make a
            // well-formed attribute.
            ASSERT_EQ(setxattr(Path().c_str(), (std::string("user.") + c.name).c_str(),
                               c.raw.data(), c.raw.size(), 0),
                      0)
                << c.name;
        } else {
            // The type is the setting's own, so the length is the one thing that can be wrong.
            Store(c.name, find_setting(c.name)->type, c.raw);
        }
    }
    // Two bytes are a whole text in the store beside the file, but no
    // attribute of ours as an extended attribute.
    const bool foreignText = GetParam() == AttributeBackend::Automatic;
    if (foreignText) {
        ASSERT_EQ(setxattr(Path().c_str(), "user.opLocName", "CS", 2, 0), 0);
    }
    WPrefs prefs;
    EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
    EXPECT_TRUE(prefs.opMetric);
    EXPECT_EQ(prefs.opProxyPort, 0);
    EXPECT_EQ(prefs.opWinRect, kDefaultWinRect);
    // 216 is 0xD8, the same grey as the packed 0xFFD8D8D8 above.
    EXPECT_EQ(prefs.rgb, (rgb_color{216, 216, 216, 255}));
    EXPECT_FALSE(prefs.opInDeskbar);
    if (foreignText) {
        EXPECT_STREQ(prefs.opLocName, "None");
        EXPECT_EQ(Stored("opLocName"), std::string("None", 5));
    }
    EXPECT_EQ(prefs.opUpdateSpeed, 45); // the others load as they are
    for (const Case& c : cases)
        EXPECT_EQ(Stored(c.name), c.stored) << c.name;
}

// A frame no window can open at (not a finite number, out of any screen's
// range, inverted) counts as missing: its default is used and written back
// at once.
TEST_P(SettingsFile, InsaneFrames_AreReplacedByTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The largest float is finite, so it gets past a test for finite numbers and has to be caught
    // by the coordinate range.
    const float huge = std::numeric_limits<float>::max();
    // The kept cases mark the limits: a point has width 0 and is not inverted, and edges of
    // exactly 32767 are still in range. 40000 is past it, although the frame's other two edges are
    // fine.
    struct Case {
        const char* what;
        BRect stored;
        bool kept;
    } cases[] = {
        {"NaN left", BRect(nan, 30, 110, 110), false},
        {"NaN bottom", BRect(10, 30, 110, nan), false},
        {"infinite right", BRect(10, 30, inf, 110), false},
        {"-inf top", BRect(10, -inf, 110, 110), false},
        {"3.4e38 everywhere", BRect(huge, huge, huge, huge), false},
        {"-3.4e38 to 3.4e38", BRect(-huge, -huge, huge, huge), false},
        {"past the coordinate range", BRect(13824, 13824, 40000, 40000), false},
        {"inverted", BRect(110, 110, 10, 30), false},
        {"a single point", BRect(300, 300, 300, 300), true},
        {"negative but in range", BRect(-500, -400, -300, -200), true},
        {"at the range's edge", BRect(-32767, -32767, 32767, 32767), true},
    };
    // The cases share one file. Each record is destroyed, and saved, at the end of its round,
    // before the next round overwrites the three frames.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreateFile();
        // At version 150 the info frame is not lowered by 16, so the three frames can share one
        // expectation.
        StoreInt("version", 150);
        for (const char* name : {"opWinRect", "opPrefRect", "opInfoRect"})
            Store(name, B_RECT_TYPE,
                  rect_bytes(c.stored.left, c.stored.top, c.stored.right, c.stored.bottom));
        WPrefs prefs;
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        struct Frame {
            const char* name;
            BRect value;
            BRect fallback;
        } frames[] = {
            {"opWinRect", prefs.opWinRect, kDefaultWinRect},
            {"opPrefRect", prefs.opPrefRect, kDefaultPrefRect},
            {"opInfoRect", prefs.opInfoRect, kDefaultInfoRect},
        };
        for (const Frame& f : frames) {
            // A frame holding NaN is never the expected value, which matters because NaN compares
            // unequal even to itself.
            BRect expected = c.kept ? c.stored : f.fallback;
            EXPECT_EQ(f.value, expected) << f.name;
            // Still inside the record's lifetime, so this is the write made on loading.
            EXPECT_EQ(Stored(f.name),
                      rect_bytes(expected.left, expected.top, expected.right, expected.bottom))
                << f.name;
        }
    }
}

TEST_P(SettingsFile, OddStoredValues_NeverOverflowAField)
{
    CreateFile();
    StoreInt("version", 150);
    // Ten characters for a field that keeps four and a closing zero: "ABCD" is loaded, and the
    // final save then stores that shortened text.
    Store("opLocCode", B_STRING_TYPE, "ABCDEFGHIJ");             // too long, no terminator
    Store("opLocZone", B_STRING_TYPE, "AKZ");                    // no terminator
    Store("opLocRadar", B_STRING_TYPE, std::string("d\0ca", 4)); // ends at its zero
    // Four bytes where a boolean has one. The value 2 loads as true and is saved as the single
    // byte 1.
    Store("opUseProxy", B_BOOL_TYPE, std::string("\x02\0\0\0", 4));
    Store("opProxyPort", B_INT32_TYPE, le32(3128) + le32(77)); // longer: the first 4 bytes
    // Half of a frame's 16 bytes. The two edges that are there are not used; the whole frame takes
    // its default.
    Store("opWinRect", B_RECT_TYPE, rect_bytes(1, 2, 3, 4).substr(0, 8)); // shorter: missing
    Store("opUpdateSpeed", B_INT32_TYPE, "");
    Store("opProxyServer", B_STRING_TYPE, std::string(2000, 'p'));
    {
        WPrefs prefs;
        EXPECT_TRUE(gAlerts.empty());
        EXPECT_STREQ(prefs.opLocCode, "ABCD");
        EXPECT_STREQ(prefs.opLocZone, "AKZ");
        EXPECT_STREQ(prefs.opLocRadar, "d");
        EXPECT_TRUE(prefs.opUseProxy);
        EXPECT_EQ(prefs.opProxyPort, 3128);
        EXPECT_EQ(prefs.opWinRect, BRect(10, 30, 110, 110));
        EXPECT_EQ(prefs.opUpdateSpeed, 15);
        // The text is cut to leave the last byte of the field for the closing zero.
        EXPECT_EQ(std::string(prefs.opProxyServer), std::string(kProxyServerSize - 1, 'p'));
        // The defaults of the short values are written back at once.
        EXPECT_EQ(Stored("opWinRect"), rect_bytes(10, 30, 110, 110));
        EXPECT_EQ(Stored("opUpdateSpeed"), le32(15));
    }
    EXPECT_EQ(Stored("opLocCode"), std::string("ABCD", 5));
    EXPECT_EQ(Stored("opUseProxy"), std::string(1, '\1'));
}

TEST_P(SettingsFile, ChangesReachTheFileWhenTheRecordGoes)
{
    {
        WPrefs prefs;
        ASSERT_EQ(prefs.sem.get(), B_OK);
        copy_setting(prefs.opLocCode, "KIAD");
        prefs.opMetric = false;
        // The lock is given back before the block ends and the record saves itself. No explicit
        // Save is called, so the second record can see only what destruction wrote.
        prefs.sem.rel();
    }
    WPrefs prefs;
    EXPECT_STREQ(prefs.opLocCode, "KIAD");
    EXPECT_FALSE(prefs.opMetric);
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsFile,
                         ::testing::Values(AttributeBackend::Automatic, AttributeBackend::Fallback),
                         [](const auto& info) {
                             // These become the last part of each test's name. The library accepts
                             // only letters, digits and underscores there, and the names must
                             // differ.
                             return info.param == AttributeBackend::Automatic ? "Xattr"
                                                                              : "BesideTheFile";
                         });

TEST(SettingsTable, NamesTypesAndSizes)
{
    // 22 settings come before the units and 5 units follow, 27 in all. Stops here on another
    // count, since the indexes below, up to 26, depend on it.
    ASSERT_EQ(kSettingCount, 27u);
    EXPECT_STREQ(kSettings[0].name, "version");
    EXPECT_STREQ(kSettings[18].name, "opProxyPort");
    EXPECT_STREQ(kSettings[19].name, "opAlertServer");
    // Settings added later follow the first ones, so that no stored setting
    // changes its place.
    EXPECT_STREQ(kSettings[20].name, "opForecastServer");
    EXPECT_STREQ(kSettings[21].name, "opPlaces");
    const char* const units[] = {"opTempUnit", "opWindUnit", "opPressureUnit", "opVisUnit",
                                 "opPrecipUnit"};
    for (size_t i = 0; i < std::size(units); i++) {
        EXPECT_STREQ(kSettings[22 + i].name, units[i]);
        EXPECT_EQ(kSettings[22 + i].kind, SettingKind::Int);
    }
    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& s = kSettings[i];
        // Compares addresses, so the search must return the table's own entry. Two settings of the
        // same name would fail here, as one search cannot return both.
        EXPECT_EQ(find_setting(s.name), &s);
        switch (s.kind) {
        case SettingKind::Bool:
            EXPECT_EQ(s.type, four_cc("BOOL"));
            EXPECT_EQ(s.size, 1u);
            break;
        case SettingKind::Int:
        // A colour is packed into one 32-bit integer, so it has the type and size of an Int and is
        // told apart by its kind alone.
        case SettingKind::Color:
            EXPECT_EQ(s.type, four_cc("LONG"));
            EXPECT_EQ(s.size, 4u);
            break;
        case SettingKind::Rect:
            EXPECT_EQ(s.type, four_cc("RECT"));
            // Four edges of 4 bytes each.
            EXPECT_EQ(s.size, 16u);
            break;
        case SettingKind::Text:
            EXPECT_EQ(s.type, four_cc("CSTR"));
            // A size of 0 means that a text has no fixed stored length.
            EXPECT_EQ(s.size, 0u);
            break;
        }
    }
    EXPECT_EQ(find_setting("opNothing"), nullptr);
    // Alpha takes the highest byte, then red, green and blue; the next line takes the same number
    // apart again.
    EXPECT_EQ(pack_color(rgb_color{1, 2, 3, 255}), 0xFF010203u);
    EXPECT_EQ(unpack_color(0xFF010203u), (rgb_color{1, 2, 3, 255}));
}

} // namespace
