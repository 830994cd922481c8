// The preferences record: every user setting of the applet in memory.
//
// Threads: `sem` ("prefs sem") guards every field; take it with get() and
// give it back with rel() around each access. Construction runs before the
// record is shared and takes no lock.
//
// All texts are zero-terminated and never longer than their fields.
#pragma once

#include "interface/GraphicsDefs.h"
#include "interface/Rect.h"
#include "support/SupportDefs.h"
#include "support/WSem.h"

// Field widths, terminator included.
constexpr size_t kServerSize = 1025;
constexpr size_t kLocNameSize = 101;
constexpr size_t kLocCodeSize = 5;
constexpr size_t kLocZoneSize = 7;
constexpr size_t kLocRadarSize = 4;
constexpr size_t kProxyServerSize = 1024;

// "----" in opLocCode: no location has been chosen.
extern const char kNoLocationCode[];

class WPrefs
{
public:
    // Fills every field with its default.
    WPrefs();
    WPrefs(const WPrefs&) = delete;
    WPrefs& operator=(const WPrefs&) = delete;

    // Sets every setting to its default; the lock is not touched.
    void SetDefaults();

    WSem sem;
    bool opFirstOpen;
    bool opInDeskbar;
    bool opMetric;
    bool opDetailed;
    int32 opUpdateSpeed; // minutes between updates, 0 for never
    BRect opWinRect;
    BRect opPrefRect;
    BRect opInfoRect;
    char opMetarServer[kServerSize]; // the station code is appended to it
    char opIwinServer[kServerSize];  // the state code and page name are appended
    char opLocName[kLocNameSize];
    char opLocCode[kLocCodeSize];
    char opLocZone[kLocZoneSize];
    char opLocRadar[kLocRadarSize];
    rgb_color rgb;
    bool opUseProxy;
    char opProxyServer[kProxyServerSize];
    int32 opProxyPort;
};

// Copies `source` into `field` of `size` bytes, cut to fit and always
// terminated.
void copy_setting(char* field, size_t size, const char* source);

template <size_t N>
void copy_setting(char (&field)[N], const char* source)
{
    copy_setting(field, N, source);
}
