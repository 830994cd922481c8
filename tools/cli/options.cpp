// SPDX-License-Identifier: GPL-3.0-or-later
#include "options.h"

#include <cstdio>

#include "locale/Translate.h"

bool option_value(const char* command, int argc, char** argv, int* index, const char** value)
{
    if (*index + 1 >= argc) {
        // TRANSLATORS: the command, then the option ("nimbolo-cli weather: --units needs a value").
        (void)fprintf(stderr, _("nimbolo-cli %s: %s needs a value\n"), command, argv[*index]);
        return false;
    }
    *value = argv[++*index];
    return true;
}
