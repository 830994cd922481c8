#include <cstdio>

#include "commands.h"

int cli_fetch(int, char**)
{
    fprintf(stderr, "nimbolo-cli fetch: not available in this build\n");
    return 1;
}
