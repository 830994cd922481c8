#include <cstdio>

#include "commands.h"

int cli_decode(int, char**)
{
    fprintf(stderr, "nimbolo-cli decode: not available in this build\n");
    return 1;
}
