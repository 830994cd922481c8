#include "settings/WPrefs.h"

#include <cstring>

#include "interface/InterfaceDefs.h"
#include "settings/SettingsDirectory.h"
#include "settings/SettingsFile.h"
#include "storage/Entry.h"
#include "support/alert.h"

const char kNoLocationCode[] = "----";

namespace
{

const char kDefaultMetarServer[] =
    "https://tgftp.nws.noaa.gov/data/observations/metar/stations/{STATION}.TXT";
const char kDefaultIwinServer[] = "https://tgftp.nws.noaa.gov/data/forecasts/zone/{st}/{zone}.txt";

// The defaults of earlier versions, whose hosts no longer serve them. A
// file holding exactly one of them never had the setting changed by its
// user, so it moves to today's default; any other value is kept.
const struct {
    const char* setting;
    const char* oldDefault;
    const char* newDefault;
} kMovedDefaults[] = {
    {"opMetarServer", "http://weather.noaa.gov/cgi-bin/mgetmetar.pl?cccc=", kDefaultMetarServer},
    {"opIwinServer", "http://iwin.nws.noaa.gov/iwin/", kDefaultIwinServer},
};

} // namespace

void copy_setting(char* field, size_t size, const char* source)
{
    if (size == 0)
        return;
    size_t length = source != nullptr ? strnlen(source, size - 1) : 0;
    if (length > 0)
        memcpy(field, source, length);
    field[length] = '\0';
}

WPrefs::WPrefs()
    : WPrefs(WPrefsStorage::SettingsFile)
{
}

WPrefs::WPrefs(WPrefsStorage storage)
    : sem("prefs sem")
{
    // A setting the file cannot give keeps its default.
    SetDefaults();
    if (storage == WPrefsStorage::SettingsFile) {
        fStored = true;
        _Load();
    }
}

WPrefs::~WPrefs()
{
    if (!fStored)
        return;
    (void)sem.get();
    Save();
    fFile.Unset();
}

void WPrefs::_Load()
{
    BPath path;
    status_t pathStatus = settings_file_path(kSettingsFileName, &path);
    const char* file = pathStatus == B_OK ? path.Path() : nullptr;

    int32 defaultVersion = 0;
    if (file == nullptr || fFile.SetTo(file, B_READ_WRITE) != B_OK) {
        if (file != nullptr)
            (void)fFile.SetTo(file, B_READ_WRITE | B_CREATE_FILE);
        defaultVersion = kSettingsVersion;
    }
    // Stays current when "version" cannot be read, so that a file that is
    // merely unreadable is never taken for an old one and deleted.
    int32 version = kSettingsVersion;
    _Get("version", &version, &defaultVersion);

    if (version < kOldestSettingsVersion) {
        alert("Your preferences are old. They are being deleted and filled with default "
              "values.");
        fFile.Unset();
        if (file != nullptr) {
            (void)BEntry(file).Remove();
            (void)fFile.SetTo(file, B_READ_WRITE | B_CREATE_FILE);
        }
    }

    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& setting = kSettings[i];
        if (setting.field == nullptr)
            continue; // "version", read above
        void* field = setting.field(*this);
        // The field holds its default; keep a copy for a missing attribute.
        alignas(BRect) char defaultValue[kServerSize];
        memcpy(defaultValue, field, setting.width);
        _Get(setting.name, field, defaultValue);
        for (const auto& moved : kMovedDefaults) {
            if (strcmp(setting.name, moved.setting) == 0 &&
                strcmp(static_cast<const char*>(field), moved.oldDefault) == 0) {
                copy_setting(static_cast<char*>(field), setting.width, moved.newDefault);
                _Put(setting.name, field);
            }
        }
        // The file keeps the old bottom until the next Save.
        if (field == &opInfoRect && version < kSettingsVersion)
            opInfoRect.bottom -= kInfoRectCorrection;
    }
}

void WPrefs::Save()
{
    if (!fStored)
        return;
    const int32 version = kSettingsVersion;
    _Put("version", &version);
    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& setting = kSettings[i];
        if (setting.field != nullptr)
            _Put(setting.name, setting.field(*this));
    }
}

void WPrefs::_Put(const char* name, const void* value)
{
    const WSetting* setting = find_setting(name);
    if (setting == nullptr)
        return;
    if (status_t status = write_setting(&fFile, *setting, value); status != B_OK)
        alert("Unknown error writing %s:\n%s\n", name, strerror_status(status));
}

void WPrefs::_Get(const char* name, void* field, const void* defaultValue)
{
    const WSetting* setting = find_setting(name);
    if (setting == nullptr)
        return;
    status_t status = read_setting(&fFile, *setting, field);
    if (status == B_ENTRY_NOT_FOUND) {
        if (setting->kind == SettingKind::Text)
            copy_setting(static_cast<char*>(field), setting->width,
                         static_cast<const char*>(defaultValue));
        else
            memcpy(field, defaultValue, setting->width);
        _Put(name, field);
    } else if (status != B_OK) {
        alert("Unknown error reading %s:\n%s\n", name, strerror_status(status));
    }
}

void WPrefs::SetDefaults()
{
    opFirstOpen = true;
    opInDeskbar = false;
    opMetric = true;
    opDetailed = true;
    opUpdateSpeed = 15;
    opWinRect = BRect(10, 30, 110, 110);
    opPrefRect = BRect(200, 200, 500, 600);
    opInfoRect = BRect(200, 200, 600, 434);
    copy_setting(opMetarServer, kDefaultMetarServer);
    copy_setting(opIwinServer, kDefaultIwinServer);
    copy_setting(opLocName, "None");
    copy_setting(opLocCode, kNoLocationCode);
    copy_setting(opLocZone, "------");
    copy_setting(opLocRadar, "---");
    rgb = ui_color(B_PANEL_BACKGROUND_COLOR);
    opUseProxy = false;
    copy_setting(opProxyServer, "None");
    opProxyPort = 0;
}
