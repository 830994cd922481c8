// SPDX-License-Identifier: GPL-3.0-or-later
// The condition pictures, drawn from simple shapes at build time: the
// sixteen of ids 0-15, then the night forms of the sun (moon, 16 and 17)
// and of the partly cloudy pair (18 and 19). Ids are never renumbered:
// stored files and callers rely on them.
//
// Ids come in pairs: the large picture (48 x 48) at the even id and the
// small one (16 x 16) at the odd id after it. Pixels are B_RGB32 in memory
// order (blue, green, red, alpha) with straight alpha; pixels outside the
// drawing are the transparent colour 0x77, 0x74, 0x77 with alpha 0.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kIconCount = 20;

struct IconInfo {
    const char* name; // "l sun", "s sun" ...
    int size;         // 48 or 16
};

IconInfo icon_info(int id);

// size * size * 4 bytes, rows top to bottom.
std::vector<uint8_t> draw_icon(int id);

// The pictures of the alerts' notifications: a warning sign in the colour
// of the tray's alert badge, yellow for a minor alert, orange for a
// moderate one, red for a severe or extreme one.
enum class AlertArt { Minor, Moderate, Severe };
constexpr AlertArt kAlertArts[] = {AlertArt::Minor, AlertArt::Moderate, AlertArt::Severe};
// Its name in the icon theme ("nimbolo-alert-severe").
const char* alert_art_name(AlertArt art);
// At `size` pixels square (16 and up), laid out as draw_icon's pictures.
std::vector<uint8_t> draw_alert_art(AlertArt art, int size);
