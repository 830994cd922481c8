// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WCommandLine.h"

#include <cstdlib>
#include <cstring>

#include "desktop/WDefs.h"
#include "locale/Translate.h"
#include "settings/SettingsFile.h"
#include "storage/FindDirectory.h"
#include "storage/Path.h"
#include "weather/UnknownGroup.h"

namespace
{

void print_usage(FILE* out)
{
    BPath settings;
    bool known = find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false) == B_OK &&
                 settings.Append(kSettingsFileName) == B_OK;
    // The help in paragraphs, each a text of its own for the translators.
    // TRANSLATORS: the options and their forms stay as they are.
    (void)fputs(_("Usage: nimbolo [--verbose | --help | --version]\n"), out);
    (void)fputs("\n", out);
    // TRANSLATORS: the menu's items as the menu names them.
    (void)fputs(_("Shows the current weather at one place as an icon with the temperature,\n"
                  "in a small window of its own or in the desktop's tray. Double-click the\n"
                  "icon for the information window; right-click it for the menu\n"
                  "(Deskbar Mode, About, Preferences, Update, Info, Quit; in the window\n"
                  "also Alt+D, Alt+A, Alt+P, Alt+U, Alt+I, Alt+Q).\n"),
                out);
    (void)fputs("\n", out);
    (void)fprintf(out,
                  // TRANSLATORS: %s is the settings file's path;
                  // "nimbolo-cli settings" is a command and stays as it is.
                  _("Settings: %s\n"
                    "(the weather sources and the proxy: nimbolo-cli settings)\n"),
                  known ? settings.Path() : "$XDG_CONFIG_HOME/Nimbolo_settings");
    (void)fputs("\n", out);
    // TRANSLATORS: the options stay as they are; the descriptions line up
    // in the third column.
    (void)fputs(_("  -v, --verbose  write diagnostics (such as the report's groups that are\n"
                  "                 not decoded) to standard output; NIMBOLO_DEBUG=1 in the\n"
                  "                 environment does the same\n"
                  "  -h, --help     show this help and exit\n"
                  "  -V, --version  show the version and exit\n"),
                out);
}

} // namespace

CommandLineAction handle_command_line(int argc, char** argv, FILE* out, FILE* err, int* exitStatus,
                                      Diagnostics* diagnostics)
{
    *exitStatus = 0;
    *diagnostics = Diagnostics::Quiet;
    if (argc <= 1)
        return CommandLineAction::Run;
    const char* arg = argv[1];
    bool help = strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0;
    bool version = strcmp(arg, "--version") == 0 || strcmp(arg, "-V") == 0;
    bool verbose = strcmp(arg, "--verbose") == 0 || strcmp(arg, "-v") == 0;
    if (argc == 2 && verbose) {
        *diagnostics = Diagnostics::Written;
        return CommandLineAction::Run;
    }
    if (argc == 2 && help) {
        print_usage(out);
    } else if (argc == 2 && version) {
        (void)fprintf(out, "nimbolo %0.1f\n", kNimboloVersion);
    } else {
        // The first argument that is not understood.
        const char* bad = help || version || verbose ? argv[2] : arg;
        if (bad[0] == '-')
            // TRANSLATORS: %s is what was typed; "nimbolo --help" is a
            // command.
            (void)fprintf(err, _("nimbolo: unknown option \"%s\" (try nimbolo --help)\n"), bad);
        else
            // TRANSLATORS: %s is what was typed; "nimbolo --help" is a
            // command.
            (void)fprintf(err, _("nimbolo: unexpected argument \"%s\" (try nimbolo --help)\n"),
                          bad);
        *exitStatus = 2;
    }
    return CommandLineAction::Exit;
}

void write_diagnostics()
{
    (void)setenv("NIMBOLO_DEBUG", "1", 1);
    set_unknown_group_output(UnknownGroupOutput::Listed);
}
