// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences record: every user setting of the applet in memory, kept
// in the settings file (see SettingsFile.h).
//
// Construction opens (or creates) the settings file and fills every field
// from it, writing the default of any setting the file lacks; a file older
// than version 130 is replaced by a fresh one. Save writes every setting
// back; the destructor takes the lock and saves once more. Problems are
// shown with alert() and never stop the record: a setting that cannot be
// read keeps its default. The file stays open for the record's life.
//
// The path: a link to a regular file is followed and stays a link (the
// file it leads to is read, written and, when too old, re-created). Where
// nothing usable stands (a directory, FIFO, device, socket, a link that
// leads nowhere) or the file can be neither opened nor created, one alert
// says so, the path is left alone and the record holds the defaults
// without a file. A file that can only be read is read, and one alert says
// that changes are not saved. A stored frame that is not sane (see
// WindowFrame.h) counts as missing.
//
// Threads: `sem` ("prefs sem") guards every field; take it with get() and
// give it back with rel() around each access. Construction runs before the
// record is shared and takes no lock; Save takes none either.
//
// All texts are zero-terminated and never longer than their fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/GraphicsDefs.h"
#include "interface/Rect.h"
#include "storage/File.h"
#include "support/SupportDefs.h"
#include "support/WSem.h"

// Field widths, terminator included.
constexpr size_t kServerSize = 1025;
constexpr size_t kLocNameSize = 101;
constexpr size_t kLocCodeSize = 5;
constexpr size_t kLocZoneSize = 7;
constexpr size_t kLocRadarSize = 4;
constexpr size_t kProxyServerSize = 1024;
// The list of places (WPlaces.h): ten of its longest lines fit.
constexpr size_t kPlacesSize = 2100;
// The widest field of all.
constexpr size_t kLargestSettingSize = kPlacesSize;

// "----" in opLocCode: no location has been chosen.
extern const char kNoLocationCode[];
// "------" in opLocZone: the location has no forecast zone.
extern const char kNoZoneCode[];

// The windows' frames before the user moves them.
constexpr BRect kDefaultWinRect(10, 30, 110, 110);
constexpr BRect kDefaultPrefRect(200, 60, 600, 720);
constexpr BRect kDefaultInfoRect(200, 200, 600, 434);

// Where a record keeps its settings. MemoryOnly makes a record of defaults
// that touches no file (for tools and tests that only need the fields).
enum class WPrefsStorage { SettingsFile, MemoryOnly };

struct WSetting;

class WPrefs
{
public:
    // Loads the settings file.
    WPrefs();
    explicit WPrefs(WPrefsStorage storage);
    // Takes the lock, saves, closes the file; the lock is destroyed held.
    ~WPrefs();
    WPrefs(const WPrefs&) = delete;
    WPrefs& operator=(const WPrefs&) = delete;

    // Writes "version" 150 and then every setting, in the file's order, to a
    // new file that then replaces the settings file in one rename (synced
    // first), so that the file always holds either the old settings or the
    // new ones. A failure is shown in one alert, and the file keeps what it
    // held; B_ERROR then stands for a failure already shown setting by
    // setting, B_NOT_ALLOWED for a file that may only be read, B_NO_INIT for
    // a record without a file. Takes no lock: the caller holds it or has the
    // record to itself.
    status_t Save();

    // Reads the settings file again, after another program (nimbolo-cli,
    // another copy of the applet) has changed or replaced it. A setting is
    // taken from the file only where the file's value differs from what this
    // record last read or wrote there, so a change of this record that is not
    // saved yet is never undone by an unrelated change of another. Gives the
    // settings taken (none when the file holds what the record wrote itself);
    // a value that cannot be read, and a frame that is not sane, leave their
    // field as it is. The caller holds the lock.
    std::vector<const WSetting*> Reload();

    // Sets every setting to its default; the lock is not touched.
    void SetDefaults();

    // The settings file (for a link, the file it leads to); empty for a
    // record without one.
    const std::string& FilePath() const { return fPath; }

    WSem sem;
    bool opFirstOpen;
    bool opInDeskbar;
    bool opMetric;
    bool opDetailed;
    int32 opUpdateSpeed; // minutes between updates, 0 for never
    BRect opWinRect;
    BRect opPrefRect;
    BRect opInfoRect;
    // URL templates of the two services (fill_request in weather/WUpdate.h).
    char opMetarServer[kServerSize];
    char opIwinServer[kServerSize];
    char opLocName[kLocNameSize];
    char opLocCode[kLocCodeSize];
    char opLocZone[kLocZoneSize];
    char opLocRadar[kLocRadarSize];
    rgb_color rgb;
    bool opUseProxy;
    char opProxyServer[kProxyServerSize];
    int32 opProxyPort;
    // URL template of the active alerts of the zone (fill_request); empty
    // when no alerts are to be fetched.
    char opAlertServer[kServerSize];
    // URL template of the hourly and daily forecast for the station's
    // coordinates ({LAT}, {LON}); empty when none is to be fetched.
    char opForecastServer[kServerSize];
    // The list of places, the place shown among them (WPlaces.h); empty in
    // a file of an earlier version.
    char opPlaces[kPlacesSize];
    // The unit of each quantity (UnitSettings.h): 0 follows opMetric.
    int32 opTempUnit;
    int32 opWindUnit;
    int32 opPressureUnit;
    int32 opVisUnit;
    int32 opPrecipUnit;

private:
    void _Load();

    // One attribute of the settings file, by its name (SettingsFile.h gives
    // its type and size). _Get reads the field; when the attribute is
    // missing it copies the default (a text for a text setting) into the
    // field and writes it back. Failures are shown as alerts; the field is
    // then left as it was.
    void _Get(const char* name, void* field, const void* defaultValue);
    void _Put(const char* name, const void* value);

    // Opens the settings file, or says in one alert why there is none;
    // false when the record runs without a file. *defaultVersion is the
    // version of a file without one: 150 for a file just created.
    bool _Open(std::string* file, int32* defaultVersion);
    // Save's steps: the new file beside the old one, every setting written
    // to a node (false after the first failure, which is shown), and the
    // attributes of the old file that are no settings carried over.
    [[nodiscard]] status_t _Replace();
    bool _WriteEvery(BNode* node);
    [[nodiscard]] status_t _CopyForeignAttributes(BNode* to);

    BFile fFile;            // the settings file, open for reading (and writing)
    std::string fPath;      // where it is (a link's target: the link stays)
    // The values the file held when this record last read or wrote it.
    std::unique_ptr<WPrefs> fOnDisk;
    void _NoteOnDisk();
    bool fStored = false;   // the record has a settings file
    bool fWritable = false; // ... open for writing as well
};

// Copies `source` into `field` of `size` bytes, cut to fit and always
// terminated.
void copy_setting(char* field, size_t size, const char* source);

template <size_t N>
void copy_setting(char (&field)[N], const char* source)
{
    copy_setting(field, N, source);
}
