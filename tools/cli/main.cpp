// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-cli: a handle on each layer of the applet for users and tests.

#include <cstdio>
#include <cstring>

#include "commands.h"
#include "desktop/WDefs.h"
#include "locale/Translate.h"
#include "output.h"

namespace
{

// One row of the table that drives both the help and the dispatch: main() compares its first
// argument with `name` and hands the remaining arguments to `run`, whose result becomes the exit
// status. `usage` starts with the command's name, since the printing code puts just "nimbolo-cli "
// before it.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

// N_ only marks the texts for translation. The table is built before main() starts the
// translations, so they are looked up with _() when printed. A new command needs a row here to be
// reachable and listed.
const Command kCommands[] = {
    // TRANSLATORS: the commands' usage in --help (and the ones after it):
    // keep the commands and options, translate the words in capitals if
    // you wish.
    {"alerts", cli_alerts, N_("alerts [--zone ZONE]")},
    {"decode", cli_decode, N_("decode STATION [--imperial] [--units LIST]    < METAR service reply")},
    {"forecast", cli_forecast,
     N_("forecast ZONE                  < forecast page\n"
        "  nimbolo-cli forecast --hourly [--hours N] | --daily [--station CODE] "
        "[--metric|--imperial]")},
    {"fetch", cli_fetch,
     N_("fetch URL [--proxy HOST:PORT] [--head] [--compressed] [--max-time SECONDS]")},
    {"places", cli_places, N_("places [list | add TOWN [--station CODE] | locate | remove N | show [N]]")},
    {"search", cli_search, N_("search TOWN [--limit N]")},
    {"serve", cli_serve, N_("serve [--port N] [--root DIR] [--bind 127.0.0.1]")},
    {"settings", cli_settings, N_("settings [list | get KEY | set KEY VALUE]")},
    {"weather", cli_weather,
     N_("weather [--station CODE] [--zone ZONE] [--metric|--imperial] [--units LIST] "
        "[--updates N [--pause SECONDS]]")},
};

bool is_help(const char* arg)
{
    return strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0;
}

bool is_version(const char* arg)
{
    return strcmp(arg, "--version") == 0 || strcmp(arg, "-V") == 0;
}

void print_usage(FILE* out)
{
    (void)fputs(_("Usage: nimbolo-cli COMMAND [ARGUMENTS]\n"
                  "       nimbolo-cli [--help | --version]\n"
                  "\n"
                  "A handle on each layer of the Nimbolo weather applet:\n"
                  "\n"),
                out);
    // A usage text may span lines, as forecast's does; it then brings its own indentation and
    // program name for the later ones.
    for (const Command& command : kCommands)
        (void)fprintf(out, "  nimbolo-cli %s\n", _(command.usage));
    (void)fputs(_("\n"
                  "  -h, --help     show this help and exit (after a command: its usage)\n"
                  "  -V, --version  show the version and exit\n"),
                out);
}

// `problem` arrives already translated. The constant result lets callers return the call itself as
// the exit status.
int refuse(const char* problem, const char* arg)
{
    // TRANSLATORS: the problem ("unknown command"), then the argument.
    (void)fprintf(stderr, _("nimbolo-cli: %s \"%s\" (try nimbolo-cli --help)\n"), problem, arg);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes first, as every message below is looked up through _().
    start_translations();
    // Running without a command is an error, so the help goes to stderr with status 2; when asked
    // for, it goes to stdout.
    if (argc < 2) {
        print_usage(stderr);
        return 2;
    }
    if (is_help(argv[1]) || is_version(argv[1])) {
        // These options stand alone: "--help decode" is refused, naming "decode".
        if (argc > 2)
            return refuse(argv[2][0] == '-' ? _("unknown option") : _("unexpected argument"),
                          argv[2]);
        if (is_help(argv[1]))
            print_usage(stdout);
        else
            (void)printf("nimbolo-cli %0.1f\n", kNimboloVersion);
        return finish_output(nullptr);
    }
    for (const Command& command : kCommands) {
        if (strcmp(argv[1], command.name) != 0)
            continue;
        // Only a help option directly after the command, with nothing following, is answered here.
        // With more arguments the command gets them all, the help option included.
        if (argc == 3 && is_help(argv[2])) {
            (void)printf(_("Usage: nimbolo-cli %s\n"), _(command.usage));
            return finish_output(nullptr);
        }
        // Drops the program and command names: for "nimbolo-cli alerts --zone WAZ558", argc is 4
        // and the command sees 2 arguments, "--zone" being argv[0].
        return command.run(argc - 2, argv + 2);
    }
    // No row matched exactly; abbreviations and other letter case are not accepted. A leading dash
    // only changes the wording.
    return refuse(argv[1][0] == '-' ? _("unknown option") : _("unknown command"), argv[1]);
}
