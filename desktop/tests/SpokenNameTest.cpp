// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WSpokenName.h"

#include <gtest/gtest.h>

#include "locale/tests/ScopedLocale.h"

// After a comma the condition takes a small letter where the language
// writes one (English, French, also beyond ASCII) and keeps its capital
// where the language's catalogue says so (German nouns).
TEST(SpokenName, TheConditionIsLowerCasedOnlyWhereTheLanguageDoes)
{
    const struct {
        const char* locale;
        const char* condition;
        const char* spoken;
    } kCases[] = {
        {"C.UTF-8", "Light rain", "light rain"},
        {"en_US.UTF-8", "Thunderstorm with hail", "thunderstorm with hail"},
        {"de_DE.UTF-8", "Leichter Regen", "Leichter Regen"},
        {"de_DE.UTF-8", "Überwiegend bewölkt", "Überwiegend bewölkt"},
        {"fr_FR.UTF-8", "Pluie faible", "pluie faible"},
        {"fr_FR.UTF-8", "Éclaircies", "éclaircies"},
        {"fr_FR.UTF-8", "", ""},
    };
    for (const auto& c : kCases) {
        ScopedLocale scope(c.locale, NIMBOLO_CATALOGUES);
        ASSERT_TRUE(scope.Active()) << "tools/install-deps generates " << c.locale;
        EXPECT_EQ(condition_in_sentence(c.condition), c.spoken) << c.locale;
    }
}
