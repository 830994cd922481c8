#include <cstdio>

#include "commands.h"

int cli_forecast(int, char**)
{
    fprintf(stderr, "nimbolo-cli forecast: not available in this build\n");
    return 1;
}
