#include <cstdio>

#include "commands.h"

int cli_settings(int, char**)
{
    fprintf(stderr, "nimbolo-cli settings: not available in this build\n");
    return 1;
}
