// nimbolo-make-app-icon: writes one of the condition pictures as a PNG with
// its transparency, for the icons the desktop's application menu shows.
//
//   nimbolo-make-app-icon ID FILE.png
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/icons/IconArt.h"
#include "server/Png.h"

int main(int argc, char** argv)
{
    char* end = nullptr;
    long id = argc == 3 ? strtol(argv[1], &end, 10) : -1;
    if (argc != 3 || end == argv[1] || *end != '\0' || id < 0 || id >= kIconCount) {
        fprintf(stderr, "usage: nimbolo-make-app-icon ID FILE.png (ID 0 to %d)\n", kIconCount - 1);
        return 2;
    }
    int size = icon_info(int(id)).size;
    std::vector<uint8_t> bytes = draw_icon(int(id));
    display::OwnedPixels pixels;
    if (!pixels.Resize(size, size) || bytes.size() != size_t(size) * size_t(size) * 4) {
        fprintf(stderr, "nimbolo-make-app-icon: cannot draw picture %ld\n", id);
        return 1;
    }
    for (int y = 0; y < size; y++)
        memcpy(pixels.Buffer().Row(y), &bytes[size_t(y) * size_t(size) * 4], size_t(size) * 4);
    if (display::write_png(argv[2], pixels.Buffer(), display::PngAlpha::Keep) != B_OK) {
        fprintf(stderr, "nimbolo-make-app-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
