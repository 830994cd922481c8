// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-make-icons: turns the condition pictures into the files the
// build embeds as 'BBMP' resources, and draws a contact sheet of them.
//
//   nimbolo-make-icons archives DIR   writes DIR/<id>.bbmp for every id
//                                     (IconArt.h): a flattened BBitmap
//                                     archive each
//   nimbolo-make-icons sheet FILE     writes a PNG of all of them on a light
//                                     and on a dark background

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "IconArt.h"
#include "app/Message.h"
#include "interface/Bitmap.h"
#include "server/Png.h"

namespace
{

const char* const kUsage = "usage: nimbolo-make-icons archives DIR | sheet FILE.png";

bool write_file(const std::string& path, const char* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

int write_archives(const std::string& dir)
{
    for (int id = 0; id < kIconCount; id++) {
        IconInfo info = icon_info(id);
        std::vector<uint8_t> pixels = draw_icon(id);
        BBitmap bitmap(BRect(0, 0, float(info.size - 1), float(info.size - 1)), B_RGB32);
        if (bitmap.InitCheck() != B_OK || pixels.size() != size_t(bitmap.BitsLength())) {
            fprintf(stderr, "nimbolo-make-icons: cannot make the bitmap of \"%s\"\n", info.name);
            return 1;
        }
        memcpy(bitmap.Bits(), pixels.data(), pixels.size());
        BMessage archive;
        if (bitmap.Archive(&archive) != B_OK) {
            fprintf(stderr, "nimbolo-make-icons: cannot archive \"%s\"\n", info.name);
            return 1;
        }
        std::vector<char> flat(size_t(archive.FlattenedSize()));
        std::string path = dir + "/" + std::to_string(id) + ".bbmp";
        if (archive.Flatten(flat.data(), ssize_t(flat.size())) != B_OK ||
            !write_file(path, flat.data(), flat.size())) {
            fprintf(stderr, "nimbolo-make-icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// Pixels are B, G, R, A in memory: 0xAARRGGBB as a word.
uint32 rgb(uint8 r, uint8 g, uint8 b)
{
    return 0xff000000u | uint32(r) << 16 | uint32(g) << 8 | b;
}

// Draws picture `id` with its top left corner at (x, y), each pixel as a
// square of `zoom` pixels, composed by its straight alpha over the sheet.
void draw_onto(const display::PixelBuffer& sheet, int id, int x, int y, int zoom)
{
    int size = icon_info(id).size;
    std::vector<uint8_t> pixels = draw_icon(id);
    for (int py = 0; py < size * zoom; py++) {
        uint32* row = sheet.Row(y + py);
        for (int px = 0; px < size * zoom; px++) {
            const uint8_t* src = &pixels[size_t(((py / zoom) * size + px / zoom) * 4)];
            uint32 under = row[x + px];
            uint32 alpha = src[3];
            uint32 out = 0xff000000u;
            for (int channel = 0; channel < 3; channel++) {
                uint32 back = (under >> (8 * channel)) & 0xff;
                uint32 mixed = (uint32(src[channel]) * alpha + back * (255 - alpha) + 127) / 255;
                out |= mixed << (8 * channel);
            }
            row[x + px] = out;
        }
    }
}

// Two bands, a light and a dark one; in each, the pictures in id
// order, every one as its large picture, its small picture and the small
// one magnified three times.
int write_sheet(const std::string& path)
{
    constexpr int kGap = 8;
    constexpr int kCellWidth = kGap + 48 + kGap + 16 + kGap + 48;
    constexpr int kBandHeight = kGap + 48 + kGap;
    constexpr int kPairs = kIconCount / 2;
    const uint32 kBands[2] = {rgb(236, 236, 236), rgb(40, 42, 46)};

    display::OwnedPixels sheet;
    if (!sheet.Resize(kPairs * kCellWidth + kGap, 2 * kBandHeight))
        return 1;
    const display::PixelBuffer& pixels = sheet.Buffer();
    for (int band = 0; band < 2; band++) {
        for (int y = band * kBandHeight; y < (band + 1) * kBandHeight; y++) {
            for (int x = 0; x < pixels.width; x++)
                pixels.Row(y)[x] = kBands[band];
        }
        int top = band * kBandHeight + kGap;
        for (int pair = 0; pair < kPairs; pair++) {
            int left = pair * kCellWidth + kGap;
            draw_onto(pixels, 2 * pair, left, top, 1);
            draw_onto(pixels, 2 * pair + 1, left + 48 + kGap, top + 16, 1);
            draw_onto(pixels, 2 * pair + 1, left + 48 + kGap + 16 + kGap, top, 3);
        }
    }
    if (display::write_png(path.c_str(), pixels, display::PngAlpha::Opaque) != B_OK) {
        fprintf(stderr, "nimbolo-make-icons: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "archives") == 0)
        return write_archives(argv[2]);
    if (argc == 3 && strcmp(argv[1], "sheet") == 0)
        return write_sheet(argv[2]);
    fprintf(stderr, "%s\n", kUsage);
    return 2;
}
