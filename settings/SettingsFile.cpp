// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFile.h"

#include <cstring>
#include <string>

#include "settings/WPrefs.h"
#include "storage/Node.h"
#include "support/TypeConstants.h"

// Describes each setting in one table and moves its value between a WPrefs field and an attribute
// of a node. read_setting() and write_setting() choose the conversion by the setting's kind;
// numbers are stored in little-endian order whatever the machine uses, and texts with their
// terminating zero. A value that is absent, too short or malformed is reported as
// B_ENTRY_NOT_FOUND, so that the caller can tell it from a real read error.
#define FIELD(member) [](WPrefs& prefs) -> void* { return &prefs.member; }

// The columns are the attribute's name and type, the kind, the stored size, the size of the field
// in memory and the access to that field. Texts have stored size 0 because their length varies.
// "version" has no field in WPrefs, so its accessor is null and must be tested before a call.
// Renaming an entry makes values stored under the old name unreachable.
const WSetting kSettings[] = {
    {"version", B_INT32_TYPE, SettingKind::Int, 4, sizeof(int32), nullptr},
    {"opFirstOpen", B_BOOL_TYPE, SettingKind::Bool, 1, sizeof(bool), FIELD(opFirstOpen)},
    {"opInDeskbar", B_BOOL_TYPE, SettingKind::Bool, 1, sizeof(bool), FIELD(opInDeskbar)},
    {"opMetric", B_BOOL_TYPE, SettingKind::Bool, 1, sizeof(bool), FIELD(opMetric)},
    {"opDetailed", B_BOOL_TYPE, SettingKind::Bool, 1, sizeof(bool), FIELD(opDetailed)},
    {"opUpdateSpeed", B_INT32_TYPE, SettingKind::Int, 4, sizeof(int32), FIELD(opUpdateSpeed)},
    {"opWinRect", B_RECT_TYPE, SettingKind::Rect, 16, sizeof(BRect), FIELD(opWinRect)},
    {"opPrefRect", B_RECT_TYPE, SettingKind::Rect, 16, sizeof(BRect), FIELD(opPrefRect)},
    {"opInfoRect", B_RECT_TYPE, SettingKind::Rect, 16, sizeof(BRect), FIELD(opInfoRect)},
    {"opMetarServer", B_STRING_TYPE, SettingKind::Text, 0, kServerSize, FIELD(opMetarServer)},
    {"opIwinServer", B_STRING_TYPE, SettingKind::Text, 0, kServerSize, FIELD(opIwinServer)},
    {"opLocName", B_STRING_TYPE, SettingKind::Text, 0, kLocNameSize, FIELD(opLocName)},
    {"opLocCode", B_STRING_TYPE, SettingKind::Text, 0, kLocCodeSize, FIELD(opLocCode)},
    {"opLocZone", B_STRING_TYPE, SettingKind::Text, 0, kLocZoneSize, FIELD(opLocZone)},
    {"opLocRadar", B_STRING_TYPE, SettingKind::Text, 0, kLocRadarSize, FIELD(opLocRadar)},
    {"rgb", B_INT32_TYPE, SettingKind::Color, 4, sizeof(rgb_color), FIELD(rgb)},
    {"opUseProxy", B_BOOL_TYPE, SettingKind::Bool, 1, sizeof(bool), FIELD(opUseProxy)},
    {"opProxyServer", B_STRING_TYPE, SettingKind::Text, 0, kProxyServerSize, FIELD(opProxyServer)},
    {"opProxyPort", B_INT32_TYPE, SettingKind::Int, 4, sizeof(int32), FIELD(opProxyPort)},
    {"opAlertServer", B_STRING_TYPE, SettingKind::Text, 0, kServerSize, FIELD(opAlertServer)},
    {"opForecastServer", B_STRING_TYPE, SettingKind::Text, 0, kServerSize, FIELD(opForecastServer)},
    {"opPlaces", B_STRING_TYPE, SettingKind::Text, 0, kPlacesSize, FIELD(opPlaces)},
    {"opTempUnit", B_INT32_TYPE, SettingKind::Int, 4, sizeof(int32), FIELD(opTempUnit)},
    {"opWindUnit", B_INT32_TYPE, SettingKind::Int, 4, sizeof(int32), FIELD(opWindUnit)},
    {"opPressureUnit", B_INT32_TYPE, SettingKind::Int, 4, sizeof(int32), FIELD(opPressureUnit)},
    {"opVisUnit", B_INT32_TYPE, SettingKind::Int, 4, sizeof(int32), FIELD(opVisUnit)},
    {"opPrecipUnit", B_INT32_TYPE, SettingKind::Int, 4, sizeof(int32), FIELD(opPrecipUnit)},
};
const size_t kSettingCount = sizeof(kSettings) / sizeof(kSettings[0]);

#undef FIELD

namespace
{

// Lowest byte first: 0x01020304 is stored as 04 03 02 01.
void put_le32(uchar* out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out[i] = uchar(value >> (8 * i));
}

uint32 get_le32(const uchar* in)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would
    // overflow when shifted by 24.
    return uint32(in[0]) | uint32(in[1]) << 8 | uint32(in[2]) << 16 | uint32(in[3]) << 24;
}

void put_float(uchar* out, float value)
{
    uint32 bits;
    // Copying the bytes keeps the exact bit pattern, where a cast would convert the number and a
    // pointer cast would break the aliasing rules.
    memcpy(&bits, &value, sizeof(bits));
    put_le32(out, bits);
}

float get_float(const uchar* in)
{
    uint32 bits = get_le32(in);
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

// The match is exact, including case. The result points into the static table, so it stays valid
// and must not be freed.
const WSetting* find_setting(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const WSetting& setting : kSettings) {
        if (strcmp(setting.name, name) == 0)
            return &setting;
    }
    return nullptr;
}

// Alpha goes in the top byte: alpha 255, red 1, green 2, blue 3 gives 0xFF010203.
uint32 pack_color(rgb_color color)
{
    return uint32(color.alpha) << 24 | uint32(color.red) << 16 | uint32(color.green) << 8 |
           uint32(color.blue);
}

rgb_color unpack_color(uint32 packed)
{
    // The conversion to uint8 keeps the low eight bits of each shift, so no masks are needed.
    return rgb_color{uint8(packed >> 16), uint8(packed >> 8), uint8(packed), uint8(packed >> 24)};
}

namespace
{

// A value that is not in the stored form at all (an extended attribute too
// short to carry its type code, written by something else) is no setting:
// it is missing, and its default takes its place.
status_t as_missing(status_t status)
{
    return status == B_BAD_DATA ? B_ENTRY_NOT_FOUND : status;
}

} // namespace

// `field` must have room for setting.width bytes and the type of the setting's kind. For the
// fixed-size kinds it is written only on success, so a default already there survives a failure.
status_t read_setting(BNode* node, const WSetting& setting, void* field)
{
    if (node == nullptr || field == nullptr)
        return B_BAD_VALUE;
    if (setting.kind == SettingKind::Text) {
        attr_info info;
        if (status_t status = node->GetAttrInfo(setting.name, &info); status != B_OK)
            return as_missing(status);
        char* text = static_cast<char*>(field);
        // One byte is held back for the zero added below, so a text that fills the field is cut,
        // not left open.
        ssize_t n = node->ReadAttr(setting.name, setting.type, 0, text, setting.width - 1);
        if (n < 0)
            return as_missing(status_t(n));
        text[n] = '\0'; // a stored text without its zero, or cut to the field
        return B_OK;
    }

    // Large enough for the longest fixed form, a rectangle of four 4-byte floats; a larger kind
    // needs a larger buffer here and in write_setting().
    uchar bytes[16];
    ssize_t n = node->ReadAttr(setting.name, setting.type, 0, bytes, setting.size);
    if (n < 0)
        return as_missing(status_t(n));
    // A negative count has already returned; converted to size_t it would look huge and pass this
    // test. Two bytes stored for a 4-byte Int end here.
    if (size_t(n) < setting.size)
        return B_ENTRY_NOT_FOUND;
    switch (setting.kind) {
    case SettingKind::Bool:
        *static_cast<bool*>(field) = bytes[0] != 0;
        break;
    case SettingKind::Int:
        *static_cast<int32*>(field) = int32(get_le32(bytes));
        break;
    case SettingKind::Rect:
        *static_cast<BRect*>(field) = BRect(get_float(bytes), get_float(bytes + 4),
                                            get_float(bytes + 8), get_float(bytes + 12));
        break;
    case SettingKind::Color:
        *static_cast<rgb_color*>(field) = unpack_color(get_le32(bytes));
        break;
    // Texts returned above; the case only completes the switch.
    case SettingKind::Text:
        break;
    }
    return B_OK;
}

status_t write_setting(BNode* node, const WSetting& setting, const void* field)
{
    if (node == nullptr || field == nullptr)
        return B_BAD_VALUE;
    uchar bytes[16];
    // Declared outside the switch because `data` may point into it until WriteAttr() has run.
    std::string terminated;
    const void* data = bytes;
    size_t size = setting.size;
    switch (setting.kind) {
    case SettingKind::Bool:
        bytes[0] = *static_cast<const bool*>(field) ? 1 : 0;
        break;
    case SettingKind::Int:
        // The conversion keeps negative values: -1 is stored as four 0xFF bytes and reads back as
        // -1.
        put_le32(bytes, uint32(*static_cast<const int32*>(field)));
        break;
    case SettingKind::Rect: {
        const BRect& rect = *static_cast<const BRect*>(field);
        put_float(bytes, rect.left);
        put_float(bytes + 4, rect.top);
        put_float(bytes + 8, rect.right);
        put_float(bytes + 12, rect.bottom);
        break;
    }
    case SettingKind::Color:
        put_le32(bytes, pack_color(*static_cast<const rgb_color*>(field)));
        break;
    case SettingKind::Text: {
        const char* text = static_cast<const char*>(field);
        // Stops at width - 1 at the latest, so text[length] below is still inside the field.
        size_t length = strnlen(text, setting.width - 1);
        // With width 4 and the bytes "abcd", length is 3 and text[3] is 'd'; the copy "abc" is
        // stored in its place, with its zero.
        if (text[length] != '\0') { // a full field without its terminator
            terminated.assign(text, length);
            text = terminated.c_str();
        }
        data = text;
        size = length + 1;
        break;
    }
    }
    ssize_t n = node->WriteAttr(setting.name, setting.type, 0, data, size);
    if (n < 0)
        return status_t(n);
    // A partial write counts as a failure, since a shortened number would later be read as
    // missing.
    return size_t(n) == size ? B_OK : B_IO_ERROR;
}
