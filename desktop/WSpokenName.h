// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader says of the applet: the window's name ("Nimbolo,
// 9 °C, light rain, Seattle-Tacoma Intl") and the condition picture's
// (its condition, else its sky).
#pragma once

#include <string>

class WWeather;

struct WSpokenName {
    std::string window;
    std::string picture;
};

// Reads the record under its lock ("weather sem"); the caller holds no lock.
WSpokenName spoken_name(WWeather& weather);

// The condition or sky ("Light rain") as it reads after a comma in the
// window's name: lower-cased first letter where the language writes it so
// ("light rain", "pluie faible"), unchanged where it does not (German
// nouns: "Leichter Regen" stays).
std::string condition_in_sentence(std::string text);
