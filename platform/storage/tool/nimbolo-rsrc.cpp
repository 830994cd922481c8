// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-rsrc: writes a resource set for the build to place inside a
// program file.
//
//   nimbolo-rsrc OUTPUT [--file TYPE ID NAME PATH | --string TYPE ID NAME TEXT]...
//
// TYPE is a four-character code; a --string resource holds the text and
// its terminating zero byte.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "storage/Resources.h"

namespace
{

// The first character goes into the highest byte, so "TEST" becomes 0x54455354. Going through
// uchar keeps a byte above 0x7f from spreading its sign into the other bytes.
bool parse_type(const char* text, type_code* type)
{
    if (strlen(text) != 4)
        return false;
    *type = type_code(uchar(text[0])) << 24 | type_code(uchar(text[1])) << 16 |
            type_code(uchar(text[2])) << 8 | type_code(uchar(text[3]));
    return true;
}

bool parse_id(const char* text, int32* id)
{
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // No digits leave end at the start, and "12x" leaves it at the "x"; both are refused, as is a
    // value that does not fit an int32.
    if (end == text || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    *id = int32(value);
    return true;
}

} // namespace

// Returns 2 for bad arguments and 1 when a file cannot be read or written.
int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: nimbolo-rsrc OUTPUT [--file|--string TYPE ID NAME VALUE]...\n");
        return 2;
    }
    BResourceSetWriter writer;
    // Each resource takes five arguments, with i at its option. With OUTPUT alone the loop does
    // not run and an empty set is written.
    for (int i = 2; i < argc; i += 5) {
        type_code type;
        int32 id;
        // The count is tested first, so the arguments behind i are read only when all five are
        // there.
        if (i + 4 >= argc || !parse_type(argv[i + 1], &type) || !parse_id(argv[i + 2], &id)) {
            fprintf(stderr, "nimbolo-rsrc: bad resource at argument %d\n", i);
            return 2;
        }
        std::string data;
        if (strcmp(argv[i], "--file") == 0) {
            std::ifstream in(argv[i + 4], std::ios::binary);
            if (!in) {
                fprintf(stderr, "nimbolo-rsrc: cannot read %s\n", argv[i + 4]);
                return 1;
            }
            data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else if (strcmp(argv[i], "--string") == 0) {
            data.assign(argv[i + 4], strlen(argv[i + 4]) + 1);
        } else {
            fprintf(stderr, "nimbolo-rsrc: unknown option %s\n", argv[i]);
            return 2;
        }
        writer.AddResource(type, id, argv[i + 3], data.data(), data.size());
    }
    std::string set = writer.Flatten();
    // The output is opened only after all the arguments have been accepted, so a mistake in them
    // leaves an existing file as it was.
    FILE* out = fopen(argv[1], "wb");
    // The result of fclose counts too, because buffered bytes may fail to reach the file only
    // then.
    if (out == nullptr || fwrite(set.data(), 1, set.size(), out) != set.size() ||
        fclose(out) != 0) {
        fprintf(stderr, "nimbolo-rsrc: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
