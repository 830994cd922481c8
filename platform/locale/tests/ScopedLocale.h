// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: the program as a user of a generated locale runs it, for the
// life of the object: messages looked up in a fixture catalogue (compiled
// by nimbolo_add_test_catalogue into NIMBOLO_TEST_LOCALEDIR) when a folder
// is given, the locale's forms for displayed times and decimals, numbers
// and times of the process staying C as start_translations() keeps them.
// Back to the C locale after it.
#pragma once

#include <locale.h>

#include "locale/DisplayTime.h"
#include "locale/Translate.h"

class ScopedLocale
{
public:
    // `locale` such as "de_DE.UTF-8"; Active() is false when the machine
    // has not generated it.
    explicit ScopedLocale(const char* locale, const char* folder = nullptr)
        : fActive(setlocale(LC_ALL, locale) != nullptr && set_display_locale(locale))
    {
        setlocale(LC_NUMERIC, "C");
        setlocale(LC_TIME, "C");
        if (folder != nullptr) {
            bindtextdomain(kTextDomain, folder);
            bind_textdomain_codeset(kTextDomain, "UTF-8");
        }
    }
    ~ScopedLocale()
    {
        setlocale(LC_ALL, "C");
        set_display_locale("C");
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool Active() const { return fActive; }

private:
    bool fActive;
};
