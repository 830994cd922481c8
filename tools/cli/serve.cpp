#include <cstdio>

#include "commands.h"

int cli_serve(int, char**)
{
    fprintf(stderr, "nimbolo-cli serve: not available in this build\n");
    return 1;
}
