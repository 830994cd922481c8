// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WPrefs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "interface/InterfaceDefs.h"
#include "locale/Translate.h"
#include "settings/SettingsDirectory.h"
#include "settings/SettingsFile.h"
#include "settings/WindowFrame.h"
#include "storage/Entry.h"
#include "support/alert.h"

const char kNoLocationCode[] = "----";
const char kNoZoneCode[] = "------";

namespace
{

const char kDefaultMetarServer[] =
    "https://tgftp.nws.noaa.gov/data/observations/metar/stations/{STATION}.TXT";
const char kDefaultIwinServer[] = "https://tgftp.nws.noaa.gov/data/forecasts/zone/{st}/{zone}.txt";
const char kDefaultAlertServer[] = "https://api.weather.gov/alerts/active?zone={ZONE}";
// Asked in fixed units (degrees Celsius, knots, millimetres) that the
// reader expects; the display converts them.
const char kDefaultForecastServer[] =
    "https://api.open-meteo.com/v1/forecast?latitude={LAT}&longitude={LON}"
    "&current=temperature_2m,apparent_temperature,relative_humidity_2m,weather_code,is_day,"
    "wind_speed_10m,wind_direction_10m,wind_gusts_10m,pressure_msl"
    "&hourly=temperature_2m,apparent_temperature,precipitation_probability,precipitation,"
    "weather_code,is_day,wind_speed_10m,wind_gusts_10m"
    "&daily=weather_code,temperature_2m_max,temperature_2m_min,precipitation_sum,"
    "precipitation_probability_max,wind_gusts_10m_max,sunrise,sunset"
    "&timezone=auto&forecast_days=7&wind_speed_unit=kn";

// The defaults of earlier versions, whose hosts no longer serve them. A
// file holding exactly one of them never had the setting changed by its
// user, so it moves to today's default; any other value is kept.
const struct {
    // Has to name a text setting: once the name matches, _Load compares the field as a
    // zero-terminated string.
    const char* setting;
    const char* oldDefault;
    const char* newDefault;
} kMovedDefaults[] = {
    {"opMetarServer", "http://weather.noaa.gov/cgi-bin/mgetmetar.pl?cccc=", kDefaultMetarServer},
    {"opIwinServer", "http://iwin.nws.noaa.gov/iwin/", kDefaultIwinServer},
};

} // namespace

// A null source gives an empty text. At most size - 1 bytes of the source are looked at, so it
// needs no terminator within them: "ABCDEFGHIJ" into 5 bytes becomes "ABCD" and a zero.
void copy_setting(char* field, size_t size, const char* source)
{
    // There is no room even for the terminator, and size - 1 below would wrap around to a huge
    // length.
    if (size == 0)
        return;
    size_t length = source != nullptr ? strnlen(source, size - 1) : 0;
    // memcpy must not be given a null pointer, even for a length of 0.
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
        _Load();
        if (fStored)
            _NoteOnDisk();
    }
}

WPrefs::~WPrefs()
{
    if (!fStored)
        return;
    (void)sem.get();
    // For a writable file this also stores what loading changed in memory alone, such as the
    // corrected bottom of opInfoRect.
    Save();
    fFile.Unset();
}

bool WPrefs::_Open(std::string* file, int32* defaultVersion)
{
    BPath path;
    if (status_t status = settings_file_path(kSettingsFileName, &path); status != B_OK) {
        alert(_("The settings directory cannot be used (%s); the default settings are used and "
                "not saved."),
              strerror_status(status));
        return false;
    }
    // The path comes last in each text: a long one is what gets cut.
    SettingsFileInfo info = inspect_settings_file(path.Path());
    bool writable = true;
    switch (info.entry) {
    case SettingsEntry::Unusable:
        alert(_("The settings file cannot be reached (%s); the default settings are used and not "
                "saved: %s"),
              strerror_status(info.error), path.Path());
        return false;
    case SettingsEntry::NotAFile:
        alert(_("The settings file %s. It is left alone, and the default settings are used and "
                "not saved: %s"),
              info.problem, path.Path());
        return false;
    case SettingsEntry::Missing:
        if (status_t status = fFile.SetTo(info.file.c_str(), B_READ_WRITE | B_CREATE_FILE);
            status != B_OK) {
            alert(_("The settings file cannot be created (%s); the default settings are used and "
                    "not saved: %s"),
                  strerror_status(status), path.Path());
            return false;
        }
        *defaultVersion = kSettingsVersion;
        break;
    case SettingsEntry::File:
        *defaultVersion = 0;
        if (status_t status = fFile.SetTo(info.file.c_str(), B_READ_WRITE); status != B_OK) {
            // A file that may be read but not written still holds the
            // user's settings.
            if (fFile.SetTo(info.file.c_str(), B_READ_ONLY) != B_OK) {
                alert(_("The settings file cannot be opened (%s); the default settings are used "
                        "and not saved: %s"),
                      strerror_status(status), path.Path());
                return false;
            }
            alert(_("The settings file cannot be written (%s); changes to the settings are not "
                    "saved: %s"),
                  strerror_status(status), path.Path());
            writable = false;
        }
        break;
    }
    fStored = true;
    fWritable = writable;
    fPath = info.file;
    *file = info.file;
    return true;
}

void WPrefs::_Load()
{
    std::string file;
    int32 defaultVersion = 0;
    if (!_Open(&file, &defaultVersion))
        return;
    // Stays current when "version" cannot be read, so that a file that is
    // merely unreadable is never taken for an old one and deleted.
    int32 version = kSettingsVersion;
    _Get("version", &version, &defaultVersion);

    if (version < kOldestSettingsVersion) {
        if (!fWritable)
            return; // cannot be replaced: the defaults stand
        alert("%s", _("Your preferences are old. They are being deleted and filled with default "
                      "values."));
        fFile.Unset();
        // The file itself goes, not a link that leads to it.
        (void)BEntry(file.c_str()).Remove();
        if (fFile.SetTo(file.c_str(), B_READ_WRITE | B_CREATE_FILE) != B_OK) {
            alert(_("The settings file cannot be created (%s); the default settings are used and "
                    "not saved: %s"),
                  strerror_status(fFile.InitCheck()), file.c_str());
            fStored = fWritable = false;
            return;
        }
    }

    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& setting = kSettings[i];
        if (setting.field == nullptr)
            continue; // "version", read above
        void* field = setting.field(*this);
        // The field holds its default; keep a copy for a missing attribute.
        alignas(BRect) char defaultValue[kLargestSettingSize];
        memcpy(defaultValue, field, setting.width);
        _Get(setting.name, field, defaultValue);
        if (setting.kind == SettingKind::Rect && !frame_is_sane(*static_cast<BRect*>(field))) {
            memcpy(field, defaultValue, setting.width);
            _Put(setting.name, field);
        }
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

namespace
{

// A setting that could not be read or written: the cause in words where it
// is known ("No space left on device"), "Unknown error" only where not.
enum class Doing { Reading, Writing };

void alert_failure(Doing doing, const char* name, status_t status)
{
    const char* reason = strerror_status(status);
    bool unknown = !status_text_known(status);
    if (doing == Doing::Reading)
        // TRANSLATORS: %s is the setting's name, then the cause in words.
        alert(unknown ? _("Unknown error reading %s:\n%s\n") : _("Error reading %s:\n%s\n"), name,
              reason);
    else
        alert(unknown ? _("Unknown error writing %s:\n%s\n") : _("Error writing %s:\n%s\n"), name,
              reason);
}

} // namespace

status_t WPrefs::Save()
{
    if (!fWritable)
        return fStored ? B_NOT_ALLOWED : B_NO_INIT;
    status_t status = _Replace();
    if (status == B_OK)
        _NoteOnDisk();
    if (status != B_OK && status != B_ERROR)
        alert(_("The settings cannot be saved (%s); the settings file keeps what it held: %s"),
              strerror_status(status), fPath.c_str());
    return status;
}

status_t WPrefs::_Replace()
{
    // The new settings go into a file of their own beside the old one, which
    // one rename then replaces: a crash, a signal or a full disk on the way
    // leaves the old file whole.
    size_t leaf = fPath.rfind('/') + 1;
    std::string temporary = fPath.substr(0, leaf) + "." + fPath.substr(leaf) + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // A folder that takes no new file, though the file may be written:
        // writing in place is all that is left.
        return _WriteEvery(&fFile) ? B_OK : B_ERROR;
    }
    if (fd < 0)
        return status_from_errno(errno);
    struct stat info;
    if (fFile.GetStat(&info) == B_OK)
        (void)fchmod(fd, info.st_mode & 07777);
    close(fd);

    BFile replacement(temporary.c_str(), B_READ_WRITE);
    BEntry entry(temporary.c_str());
    status_t status = replacement.InitCheck();
    if (status == B_OK)
        status = _CopyForeignAttributes(&replacement);
    if (status == B_OK && !_WriteEvery(&replacement))
        status = B_ERROR; // already said, setting by setting
    if (status == B_OK)
        status = replacement.Sync();
    replacement.Unset();
    if (status == B_OK)
        status = entry.Rename(fPath.c_str());
    if (status != B_OK) {
        (void)BEntry(temporary.c_str()).Remove();
        return status;
    }
    // The record's file is now the new one.
    return fFile.SetTo(fPath.c_str(), B_READ_WRITE);
}

bool WPrefs::_WriteEvery(BNode* node)
{
    const int32 version = kSettingsVersion;
    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& setting = kSettings[i];
        const void* value = setting.field != nullptr ? setting.field(*this) : &version;
        if (status_t status = write_setting(node, setting, value); status != B_OK) {
            alert_failure(Doing::Writing, setting.name, status);
            return false;
        }
    }
    return true;
}

status_t WPrefs::_CopyForeignAttributes(BNode* to)
{
    // Attributes that are no setting of ours (a file manager's, say) stay
    // with the file.
    char name[B_ATTR_NAME_LENGTH];
    (void)fFile.RewindAttrs();
    while (fFile.GetNextAttrName(name) == B_OK) {
        if (find_setting(name) != nullptr)
            continue;
        attr_info info;
        if (fFile.GetAttrInfo(name, &info) != B_OK)
            continue;
        std::vector<char> value(size_t(info.size));
        ssize_t got = fFile.ReadAttr(name, info.type, 0, value.data(), value.size());
        if (got < 0)
            continue;
        ssize_t put = to->WriteAttr(name, info.type, 0, value.data(), size_t(got));
        if (put < 0)
            return status_t(put);
    }
    return B_OK;
}

void WPrefs::_Put(const char* name, const void* value)
{
    const WSetting* setting = find_setting(name);
    if (setting == nullptr || !fWritable)
        return;
    if (status_t status = write_setting(&fFile, *setting, value); status != B_OK)
        alert_failure(Doing::Writing, name, status);
}

void WPrefs::_Get(const char* name, void* field, const void* defaultValue)
{
    const WSetting* setting = find_setting(name);
    if (setting == nullptr || !fStored)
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
        alert_failure(Doing::Reading, name, status);
    }
}

namespace
{

bool same_value(const WSetting& setting, const void* a, const void* b)
{
    if (setting.kind == SettingKind::Text)
        return strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
    return memcmp(a, b, setting.width) == 0;
}

} // namespace

void WPrefs::_NoteOnDisk()
{
    if (fOnDisk == nullptr)
        fOnDisk = std::make_unique<WPrefs>(WPrefsStorage::MemoryOnly);
    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& setting = kSettings[i];
        if (setting.field != nullptr)
            memcpy(setting.field(*fOnDisk), setting.field(*this), setting.width);
    }
}

std::vector<const WSetting*> WPrefs::Reload()
{
    std::vector<const WSetting*> taken;
    if (!fStored || fOnDisk == nullptr)
        return taken;
    // A save of another program put a new file in place of the one held.
    BFile file(fPath.c_str(), B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return taken;
    struct stat held, now;
    if (fFile.GetStat(&held) != B_OK || file.GetStat(&now) != B_OK || held.st_ino != now.st_ino ||
        held.st_dev != now.st_dev)
        (void)fFile.SetTo(fPath.c_str(), fWritable ? B_READ_WRITE : B_READ_ONLY);

    WPrefs stored(WPrefsStorage::MemoryOnly);
    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& setting = kSettings[i];
        if (setting.field == nullptr)
            continue;
        void* value = setting.field(stored);
        if (read_setting(&file, setting, value) != B_OK)
            continue;
        if (setting.kind == SettingKind::Rect && !frame_is_sane(*static_cast<BRect*>(value)))
            continue;
        void* last = setting.field(*fOnDisk);
        if (same_value(setting, value, last))
            continue;
        memcpy(last, value, setting.width);
        void* field = setting.field(*this);
        if (same_value(setting, value, field))
            continue;
        memcpy(field, value, setting.width);
        taken.push_back(&setting);
    }
    return taken;
}

void WPrefs::SetDefaults()
{
    opFirstOpen = true;
    opInDeskbar = false;
    opMetric = true;
    opDetailed = true;
    opUpdateSpeed = 15;
    opWinRect = kDefaultWinRect;
    opPrefRect = kDefaultPrefRect;
    opInfoRect = kDefaultInfoRect;
    copy_setting(opMetarServer, kDefaultMetarServer);
    copy_setting(opIwinServer, kDefaultIwinServer);
    copy_setting(opLocName, "None");
    copy_setting(opLocCode, kNoLocationCode);
    copy_setting(opLocZone, kNoZoneCode);
    copy_setting(opLocRadar, "---");
    rgb = ui_color(B_PANEL_BACKGROUND_COLOR);
    opUseProxy = false;
    copy_setting(opProxyServer, "None");
    opProxyPort = 0;
    copy_setting(opAlertServer, kDefaultAlertServer);
    copy_setting(opForecastServer, kDefaultForecastServer);
    opPlaces[0] = '\0';
    opTempUnit = 0;
    opWindUnit = 0;
    opPressureUnit = 0;
    opVisUnit = 0;
    opPrecipUnit = 0;
}
