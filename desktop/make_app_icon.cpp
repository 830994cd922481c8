// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-make-app-icon: writes one of the condition pictures as a PNG with
// its transparency, for the icons the desktop's application menu shows, or
// one of the pictures of the alerts' notifications at a size.
//
//   nimbolo-make-app-icon ID FILE.png
//   nimbolo-make-app-icon --alert minor|moderate|severe SIZE FILE.png
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/icons/IconArt.h"
#include "server/Png.h"

namespace
{

constexpr int kMaxAlertSize = 512;

int write(const std::vector<uint8_t>& bytes, int size, const char* file)
{
    display::OwnedPixels pixels;
    if (!pixels.Resize(size, size) || bytes.size() != size_t(size) * size_t(size) * 4) {
        fprintf(stderr, "nimbolo-make-app-icon: cannot draw the picture\n");
        return 1;
    }
    for (int y = 0; y < size; y++)
        memcpy(pixels.Buffer().Row(y), &bytes[size_t(y) * size_t(size) * 4], size_t(size) * 4);
    if (display::write_png(file, pixels.Buffer(), display::PngAlpha::Keep) != B_OK) {
        fprintf(stderr, "nimbolo-make-app-icon: cannot write %s\n", file);
        return 1;
    }
    return 0;
}

int usage()
{
    fprintf(stderr,
            "usage: nimbolo-make-app-icon ID FILE.png (ID 0 to %d)\n"
            "       nimbolo-make-app-icon --alert minor|moderate|severe SIZE FILE.png (SIZE 16 to "
            "%d)\n",
            kIconCount - 1, kMaxAlertSize);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "--alert") == 0) {
        char* end = nullptr;
        long size = strtol(argv[3], &end, 10);
        if (end == argv[3] || *end != '\0' || size < 16 || size > kMaxAlertSize)
            return usage();
        for (AlertArt art : kAlertArts) {
            // "nimbolo-alert-minor" for "minor".
            if (strcmp(alert_art_name(art) + strlen("nimbolo-alert-"), argv[2]) == 0)
                return write(draw_alert_art(art, int(size)), int(size), argv[4]);
        }
        return usage();
    }
    char* end = nullptr;
    long id = argc == 3 ? strtol(argv[1], &end, 10) : -1;
    if (argc != 3 || end == argv[1] || *end != '\0' || id < 0 || id >= kIconCount)
        return usage();
    return write(draw_icon(int(id)), icon_info(int(id)).size, argv[2]);
}
