// SPDX-License-Identifier: GPL-3.0-or-later
// For tests: the program's texts looked up in a fixture catalogue under a
// generated locale for the life of the object, numbers staying C; back to
// the C locale after it. The catalogues are compiled by the build
// (nimbolo_add_test_catalogue) into NIMBOLO_TEST_LOCALEDIR.
#pragma once

#include <locale.h>

#include "locale/Translate.h"

class ScopedCatalogue
{
public:
    // `locale` such as "de_DE.UTF-8"; Active() is false when the machine
    // has not generated it.
    ScopedCatalogue(const char* locale, const char* folder)
        : fActive(setlocale(LC_ALL, locale) != nullptr)
    {
        setlocale(LC_NUMERIC, "C");
        bindtextdomain(kTextDomain, folder);
        bind_textdomain_codeset(kTextDomain, "UTF-8");
    }
    ~ScopedCatalogue() { setlocale(LC_ALL, "C"); }
    ScopedCatalogue(const ScopedCatalogue&) = delete;
    ScopedCatalogue& operator=(const ScopedCatalogue&) = delete;

    bool Active() const { return fActive; }

private:
    bool fActive;
};
