// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading 32-bit pixels as PNG files (libpng). Any thread.
#pragma once

#include "server/PixelBuffer.h"

namespace display
{

enum class PngAlpha { Keep, Opaque };

// Writes the pixels; with Opaque the alpha bytes are dropped (windows and
// the screen carry no meaningful alpha). B_OK or B_IO_ERROR (B_UNSUPPORTED
// without libpng).
[[nodiscard]] status_t write_png(const char* path, const PixelBuffer& pixels, PngAlpha alpha);

// Reads a PNG of any format into `pixels` (B, G, R, A). B_OK, B_ENTRY_NOT_FOUND,
// or B_BAD_DATA for a file that is not a readable PNG or is too large
// (B_UNSUPPORTED without libpng).
[[nodiscard]] status_t read_png(const char* path, OwnedPixels* pixels);

} // namespace display
