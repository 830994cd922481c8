// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli settings [list | get KEY | set KEY VALUE]
//
// Reads and writes the typed attributes of the applet's settings file
// ($XDG_CONFIG_HOME/Nimbolo_settings, else ~/.config/Nimbolo_settings).
// "list" and "get" only read: a setting the file lacks shows the value the
// applet would take. "set" loads the file as the applet does (so an old file
// is replaced and missing settings are filled in), changes the one setting
// and saves; a running applet takes the change in (it watches the file).

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "output.h"
#include "settings/SettingValues.h"
#include "settings/SettingsDirectory.h"
#include "settings/SettingsFile.h"
#include "settings/WPrefs.h"
#include "settings/WindowFrame.h"
#include "storage/FindDirectory.h"
#include "storage/Node.h"
#include "storage/Path.h"

namespace
{

constexpr char kUsage[] = N_("usage: settings [list | get KEY | set KEY VALUE]");

// The message may quote stored values and arguments: shown escaped.
int fail(int status, const std::string& message)
{
    put_command_message("settings", message);
    return status;
}

std::string type_name(type_code type)
{
    return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

std::string format_value(const WSetting& setting, const void* field)
{
    char text[128];
    switch (setting.kind) {
    case SettingKind::Bool:
        return *static_cast<const bool*>(field) ? "true" : "false";
    case SettingKind::Int:
        (void)snprintf(text, sizeof(text), "%" PRId32, *static_cast<const int32*>(field));
        return text;
    case SettingKind::Rect: {
        const BRect& r = *static_cast<const BRect*>(field);
        (void)snprintf(text, sizeof(text), "%g %g %g %g", double(r.left), double(r.top),
                       double(r.right), double(r.bottom));
        return text;
    }
    case SettingKind::Color: {
        const rgb_color& c = *static_cast<const rgb_color*>(field);
        (void)snprintf(text, sizeof(text), "#%02x%02x%02x%02x", c.red, c.green, c.blue, c.alpha);
        return text;
    }
    case SettingKind::Text:
        return static_cast<const char*>(field);
    }
    return "";
}

// The settings as the file holds them, with the applet's defaults for what
// it lacks. The record is only a holder: it touches no file.
struct Snapshot {
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    int32 version = kSettingsVersion;

    void* Field(const WSetting& setting)
    {
        return setting.field != nullptr ? setting.field(prefs) : &version;
    }
};

// 0, or the exit status after a message.
int read_snapshot(Snapshot* snapshot)
{
    BPath path;
    status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &path);
    if (status == B_OK)
        status = path.Append(kSettingsFileName);
    if (status != B_OK)
        return fail(
            1, format_text(_("cannot find the settings directory: %s"), strerror_status(status)));
    SettingsFileInfo info = inspect_settings_file(path.Path());
    if (info.entry == SettingsEntry::Missing)
        return 0; // no file yet: the defaults, and the version a new file gets
    if (info.entry == SettingsEntry::NotAFile)
        // TRANSLATORS: what is wrong ("is a directory"), then the file's path.
        return fail(1, format_text(_("the settings file %s: %s"), info.problem, path.Path()));
    if (info.entry == SettingsEntry::Unusable)
        return fail(
            1, format_text(_("cannot look at the settings file: %s"), strerror_status(info.error)));
    BNode node(info.file.c_str());
    if (node.InitCheck() != B_OK)
        return fail(1, format_text(_("cannot open the settings file: %s"),
                                 strerror_status(node.InitCheck())));
    snapshot->version = 0; // an existing file without "version"
    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& setting = kSettings[i];
        void* field = snapshot->Field(setting);
        // The applet takes the default of a frame it cannot use.
        BRect fallback;
        if (setting.kind == SettingKind::Rect)
            fallback = *static_cast<BRect*>(field);
        status = read_setting(&node, setting, field);
        if (status != B_OK && status != B_ENTRY_NOT_FOUND) {
            return fail(1,
                        format_text(_("cannot read %s: %s"), setting.name, strerror_status(status)));
        }
        if (setting.kind == SettingKind::Rect && !frame_is_sane(*static_cast<BRect*>(field)))
            *static_cast<BRect*>(field) = fallback;
    }
    return 0;
}

bool parse_bool(const char* text, bool* value)
{
    if (strcmp(text, "true") == 0 || strcmp(text, "1") == 0)
        *value = true;
    else if (strcmp(text, "false") == 0 || strcmp(text, "0") == 0)
        *value = false;
    else
        return false;
    return true;
}

bool parse_int(const char* text, int32* value)
{
    char* end = nullptr;
    errno = 0;
    long long number = strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
        return false;
    *value = int32(number);
    return true;
}

// Four numbers separated by spaces or commas.
bool parse_rect(const char* text, BRect* rect)
{
    float numbers[4];
    const char* p = text;
    for (float& number : numbers) {
        while (*p == ' ' || *p == ',')
            p++;
        char* end = nullptr;
        errno = 0;
        number = strtof(p, &end);
        if (end == p || errno != 0 || !std::isfinite(number))
            return false;
        p = end;
    }
    while (*p == ' ' || *p == ',')
        p++;
    if (*p != '\0')
        return false;
    *rect = BRect(numbers[0], numbers[1], numbers[2], numbers[3]);
    return frame_is_sane(*rect);
}

// "#rrggbbaa".
bool parse_color(const char* text, rgb_color* color)
{
    if (text[0] != '#' || strlen(text) != 9 || strspn(text + 1, "0123456789abcdefABCDEF") != 8)
        return false;
    uint32 packed = uint32(strtoul(text + 1, nullptr, 16));
    *color = rgb_color{uint8(packed >> 24), uint8(packed >> 16), uint8(packed >> 8), uint8(packed)};
    return true;
}

bool parse_value(const WSetting& setting, const char* text, void* field)
{
    switch (setting.kind) {
    case SettingKind::Bool:
        return parse_bool(text, static_cast<bool*>(field));
    case SettingKind::Int:
        return parse_int(text, static_cast<int32*>(field));
    case SettingKind::Rect:
        return parse_rect(text, static_cast<BRect*>(field));
    case SettingKind::Color:
        return parse_color(text, static_cast<rgb_color*>(field));
    case SettingKind::Text:
        if (strlen(text) >= setting.width)
            return false;
        copy_setting(static_cast<char*>(field), setting.width, text);
        return true;
    }
    return false;
}

const char* kind_hint(const WSetting& setting)
{
    switch (setting.kind) {
    case SettingKind::Bool:
        return _("true, false, 1 or 0");
    case SettingKind::Int:
        return _("a 32-bit integer");
    case SettingKind::Rect:
        return _("four numbers: left top right bottom, each within 32767, right >= left and "
                 "bottom >= top");
    case SettingKind::Color:
        return _("#rrggbbaa");
    case SettingKind::Text:
        return _("a text that fits its field");
    }
    return "";
}

int list()
{
    Snapshot snapshot;
    if (int status = read_snapshot(&snapshot); status != 0)
        return status;
    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& setting = kSettings[i];
        (void)printf("%s %s ", setting.name, type_name(setting.type).c_str());
        put_text(stdout, format_value(setting, snapshot.Field(setting)), TerminalLines::Escape);
        (void)printf("\n");
    }
    return finish_output("settings");
}

int get(const char* key)
{
    const WSetting* setting = find_setting(key);
    if (setting == nullptr)
        return fail(2, format_text(_("unknown key \"%s\""), key));
    Snapshot snapshot;
    if (int status = read_snapshot(&snapshot); status != 0)
        return status;
    put_text(stdout, format_value(*setting, snapshot.Field(*setting)), TerminalLines::Escape);
    (void)printf("\n");
    return finish_output("settings");
}

int set(const char* key, const std::string& value)
{
    const WSetting* setting = find_setting(key);
    if (setting == nullptr)
        return fail(2, format_text(_("unknown key \"%s\""), key));
    if (setting->field == nullptr)
        return fail(2, format_text(_("\"%s\" is written by the applet itself"), key));

    // Parse into a holder first, so that a bad value changes nothing.
    Snapshot parsed;
    void* field = setting->field(parsed.prefs);
    const char* allowed = kind_hint(*setting);
    if (parse_value(*setting, value.c_str(), field))
        allowed = setting_value_refusal(*setting, field);
    if (allowed != nullptr)
        // TRANSLATORS: the key, the values it takes, then the value given.
        return fail(2, format_text(_("bad value for %s (%s): \"%s\""), key, allowed, value.c_str()));
    // A path the record could not use (a directory, a FIFO, ...) is said
    // here, once, before the record says it in its own words.
    Snapshot current;
    if (int status = read_snapshot(&current); status != 0)
        return status;
    {
        // Nothing else shares this record; its destructor takes the lock
        // and saves.
        WPrefs prefs;
        memcpy(setting->field(prefs), field, setting->width);
    }

    // The record reports its own failures; make sure the value arrived.
    Snapshot stored;
    if (int status = read_snapshot(&stored); status != 0)
        return status;
    if (format_value(*setting, stored.Field(*setting)) != format_value(*setting, field))
        return fail(1, format_text(_("the settings file did not take the value of %s"), key));
    return 0;
}

} // namespace

int cli_settings(int argc, char** argv)
{
    if (argc == 0 || (argc == 1 && strcmp(argv[0], "list") == 0))
        return list();
    if (strcmp(argv[0], "get") == 0 && argc == 2)
        return get(argv[1]);
    if (strcmp(argv[0], "set") == 0 && argc >= 3) {
        const WSetting* setting = find_setting(argv[1]);
        // A rectangle may come as four arguments; everything else as one.
        if (argc > 3 && (setting == nullptr || setting->kind != SettingKind::Rect))
            return fail(2, _(kUsage));
        std::string value = argv[2];
        for (int i = 3; i < argc; i++)
            value.append(" ").append(argv[i]);
        return set(argv[1], value);
    }
    return fail(2, _(kUsage));
}
