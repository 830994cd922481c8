// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file "Nimbolo_settings" in the user's settings directory: its
// data stays empty, every setting is a typed attribute of the file, always
// read and written from offset 0.
//
//   attribute       type    bytes    value
//   version         LONG    4        format version (150 is written)
//   opFirstOpen ... BOOL    1        0 or 1
//   opUpdateSpeed   LONG    4        little-endian
//   opWinRect ...   RECT    16       left, top, right, bottom: little-endian floats
//   opMetarServer.. CSTR    len + 1  the text and its terminating zero
//   rgb             LONG    4        alpha << 24 | red << 16 | green << 8 | blue
//   opTempUnit ...  LONG    4        a unit (UnitSettings.h), 0 following opMetric
//
// kSettings lists every attribute once, in the order Save writes them; WPrefs
// and nimbolo-cli both work from it.
//
// Reading a value (read_setting) never overflows a field and always leaves a
// text terminated: a longer text is cut to its field, bytes beyond a fixed
// size are ignored. A fixed-size value that is shorter than its size, and a
// value that is not in the stored form at all (shorter than its type code),
// count as missing (B_ENTRY_NOT_FOUND), so that the default takes its
// place. Any non-zero byte of a BOOL is true.
#pragma once

#include <cstddef>

#include "interface/GraphicsDefs.h"
#include "interface/Rect.h"
#include "support/SupportDefs.h"

class BNode;
class WPrefs;

constexpr char kSettingsFileName[] = "Nimbolo_settings";
// The format written by Save, and the oldest one still read.
constexpr int32 kSettingsVersion = 150;
constexpr int32 kOldestSettingsVersion = 130;
// Files before version 150 stored the information window 16 pixels taller.
constexpr float kInfoRectCorrection = 16.0f;

enum class SettingKind { Bool, Int, Rect, Text, Color };

struct WSetting {
    const char* name;
    type_code type;
    SettingKind kind;
    size_t size;  // stored bytes; 0 for a text (its length + 1)
    size_t width; // bytes of the field in memory; a text's includes its terminator
    // The field of a record; nullptr for "version", which has none.
    void* (*field)(WPrefs& prefs);
};

extern const WSetting kSettings[];
extern const size_t kSettingCount;

// The attribute of that name, or nullptr.
const WSetting* find_setting(const char* name);

// Reads the attribute into `field`: a bool, an int32, a BRect, a text of
// `width` bytes or an rgb_color, by the setting's kind. B_ENTRY_NOT_FOUND for a missing (or too
// short) value, another negative code when the attribute cannot be read; the field is then
// untouched.
[[nodiscard]] status_t read_setting(BNode* node, const WSetting& setting, void* field);
// Writes the field as the attribute's stored form.
[[nodiscard]] status_t write_setting(BNode* node, const WSetting& setting, const void* field);

uint32 pack_color(rgb_color color);
rgb_color unpack_color(uint32 packed);
