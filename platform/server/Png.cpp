#include "server/Png.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

#include <png.h>

namespace display
{

status_t write_png(const char* path, const PixelBuffer& pixels, PngAlpha alpha)
{
    if (!pixels.IsValid())
        return B_BAD_VALUE;
    bool keepAlpha = alpha == PngAlpha::Keep;
    int32 channels = keepAlpha ? 4 : 3;
    std::vector<uint8> rows(size_t(pixels.width) * size_t(pixels.height) * size_t(channels));
    uint8* out = rows.data();
    for (int32 y = 0; y < pixels.height; y++) {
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
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(pixels.width);
    image.height = png_uint_32(pixels.height);
    image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    int ok = png_image_write_to_file(&image, path, 0, rows.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok) {
        unlink(path); // no half-written file left behind
        return B_IO_ERROR;
    }
    return B_OK;
}

status_t read_png(const char* path, OwnedPixels* pixels)
{
    if (access(path, R_OK) != 0)
        return errno == ENOENT ? B_ENTRY_NOT_FOUND : B_PERMISSION_DENIED;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return B_BAD_DATA;
    if (image.width == 0 || image.height == 0 || image.width > png_uint_32(kMaxSurfaceEdge) ||
        image.height > png_uint_32(kMaxSurfaceEdge)) {
        png_image_free(&image);
        return B_BAD_DATA;
    }
    image.format = PNG_FORMAT_BGRA;
    if (!pixels->Resize(int32(image.width), int32(image.height))) {
        png_image_free(&image);
        return B_NO_MEMORY;
    }
    const PixelBuffer& buffer = pixels->Buffer();
    if (!png_image_finish_read(&image, nullptr, buffer.bits, png_int_32(buffer.stride * 4),
                               nullptr)) {
        png_image_free(&image);
        return B_BAD_DATA;
    }
    return B_OK;
}

} // namespace display
