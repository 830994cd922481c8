// nimbolo-cli: a handle on each layer of the applet for users and tests.

#include <cstdio>
#include <cstring>

#include "commands.h"

namespace
{

// One subcommand: the word that selects it, the function that runs it and its line in the usage
// text.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

// Both the dispatch in main and the usage listing walk this table, so an entry here serves for
// both.
const Command kCommands[] = {
    {"decode", cli_decode, "decode STATION [--imperial]    < METAR service reply"},
    {"forecast", cli_forecast, "forecast ZONE                  < forecast page"},
    {"fetch", cli_fetch, "fetch URL [--proxy HOST:PORT] [--head]"},
    {"serve", cli_serve, "serve [--port N] [--root DIR] [--bind 127.0.0.1]"},
    {"settings", cli_settings, "settings [list | get KEY | set KEY VALUE]"},
    {"weather", cli_weather, "weather [--station CODE] [--zone ZONE] [--metric|--imperial]"},
};

int usage()
{
    fprintf(stderr, "usage:\n");
    for (const Command& command : kCommands)
        fprintf(stderr, "  nimbolo-cli %s\n", command.usage);
    // Misuse of the command line exits with 2, apart from the 1 that subcommands return when the
    // work itself fails.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    for (const Command& command : kCommands) {
        // The program's and the command's names are dropped: for "nimbolo-cli forecast AKZ020",
        // cli_forecast gets argc 1 and AKZ020 as argv[0].
        if (strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    }
    fprintf(stderr, "nimbolo-cli: unknown command \"%s\"\n", argv[1]);
    return usage();
}
