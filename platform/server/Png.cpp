// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/Png.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include <png.h>

#include "kernel/SymbolLookup.h"

namespace display
{

namespace
{

// libpng, opened when a picture is first read or written: the applet's
// start does not need it (FreeType, which uses it, is opened at run time
// too).
struct Libpng {
    // Each pointer takes its type from the declaration in png.h, so a call through it is checked
    // like a direct one.
    decltype(&png_image_write_to_file) image_write_to_file = nullptr;
    decltype(&png_image_begin_read_from_file) image_begin_read_from_file = nullptr;
    decltype(&png_image_finish_read) image_finish_read = nullptr;
    decltype(&png_image_free) image_free = nullptr;
};

// nullptr when the library cannot be opened; opened once.
const Libpng* libpng()
{
    // The function-local static runs the lookup once, even when several threads arrive together,
    // and a failure is remembered too. The loader callback succeeds only when all four symbols are
    // found, so callers need no check of single pointers.
    static const Libpng* loaded =
        open_library<Libpng>("libpng16.so.16", [](void* library, Libpng* png) {
            return find_symbol(library, "png_image_write_to_file", &png->image_write_to_file) &&
                   find_symbol(library, "png_image_begin_read_from_file",
                               &png->image_begin_read_from_file) &&
                   find_symbol(library, "png_image_finish_read", &png->image_finish_read) &&
                   find_symbol(library, "png_image_free", &png->image_free);
        });
    return loaded;
}

} // namespace

status_t write_png(const char* path, const PixelBuffer& pixels, PngAlpha alpha)
{
    if (!pixels.IsValid())
        return B_BAD_VALUE;
    const Libpng* png = libpng();
    if (png == nullptr)
        return B_UNSUPPORTED;
    bool keepAlpha = alpha == PngAlpha::Keep;
    int32 channels = keepAlpha ? 4 : 3;
    // Rows are packed without padding: 2 x 1 pixels take 8 bytes with alpha and 6 without. The
    // casts widen each factor before the multiplication.
    std::vector<uint8> rows(size_t(pixels.width) * size_t(pixels.height) * size_t(channels));
    uint8* out = rows.data();
    for (int32 y = 0; y < pixels.height; y++) {
        // Going through Row() honours a stride wider than the picture, so a view into a larger
        // buffer is written correctly.
        const uint32* row = pixels.Row(y);
        for (int32 x = 0; x < pixels.width; x++) {
            uint32 p = row[x];
            *out++ = uint8(p >> 16);
            *out++ = uint8(p >> 8);
            *out++ = uint8(p);
            if (keepAlpha)
                *out++ = uint8(p >> 24);
        }
    }
    png_image image;
    // libpng expects the control structure zeroed, with `version` set, before its first call.
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(pixels.width);
    image.height = png_uint_32(pixels.height);
    image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The first 0 means the samples are not to be converted to 8 bits, as they already are; the
    // second, a row stride of 0, tells libpng that rows are tightly packed.
    int ok = png->image_write_to_file(&image, path, 0, rows.data(), 0, nullptr);
    png->image_free(&image);
    if (!ok) {
        unlink(path); // no half-written file left behind
        return B_IO_ERROR;
    }
    return B_OK;
}

status_t read_png(const char* path, OwnedPixels* pixels)
{
    // Checked first so that a missing file can be told from a damaged one; libpng's own failure
    // below becomes B_BAD_DATA either way.
    if (access(path, R_OK) != 0)
        return errno == ENOENT ? B_ENTRY_NOT_FOUND : B_PERMISSION_DENIED;
    const Libpng* png = libpng();
    if (png == nullptr)
        return B_UNSUPPORTED;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png->image_begin_read_from_file(&image, path))
        return B_BAD_DATA;
    // Only the header has been read so far. Testing the unsigned sizes here keeps the int32
    // conversions below in range and refuses an oversized picture before its pixels are allocated.
    if (image.width == 0 || image.height == 0 || image.width > png_uint_32(kMaxSurfaceEdge) ||
        image.height > png_uint_32(kMaxSurfaceEdge)) {
        png->image_free(&image);
        return B_BAD_DATA;
    }
    // Chosen after the header is read, this makes libpng convert whatever the file holds. Bytes in
    // B, G, R, A order form 0xAARRGGBB words on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    if (!pixels->Resize(int32(image.width), int32(image.height))) {
        png->image_free(&image);
        return B_NO_MEMORY;
    }
    const PixelBuffer& buffer = pixels->Buffer();
    // The stride goes from pixels to bytes, so a picture 100 pixels wide passes 400. Resize must
    // come first, since it provides `bits`.
    if (!png->image_finish_read(&image, nullptr, buffer.bits, png_int_32(buffer.stride * 4),
                                nullptr)) {
        png->image_free(&image);
        return B_BAD_DATA;
    }
    return B_OK;
}

} // namespace display
