// SPDX-License-Identifier: GPL-3.0-or-later
// Font files, metrics and anti-aliased glyphs through FreeType; fonts are
// found by family and style through fontconfig, which is loaded only for a
// face that is not one of the DejaVu faces at their usual install place.
//
// One engine serves the whole process (FontEngine::Default); every call may
// come from any thread (a mutex guards FreeType and the caches). Glyph
// images are shared and immutable, so a caller may draw them after the
// call has returned. Sizes are in pixels (one point is one pixel).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/Scale.h"
#include "support/SupportDefs.h"

namespace display
{

struct GlyphImage {
    int32 left = 0; // from the pen position to the first column
    int32 top = 0;  // from the baseline up to the first row
    int32 width = 0;
    int32 height = 0;
    int32 advance = 0;           // whole pixels
    std::vector<uint8> coverage; // width × height, 0 (none) to 255 (full)
};

struct PlacedGlyph {
    std::shared_ptr<const GlyphImage> image;
    int32 x = 0; // pen offset from the start of the string
};

struct FaceMetrics {
    float ascent = 0;  // above the baseline
    float descent = 0; // below it, positive
    float leading = 0; // extra space between lines
};

constexpr float kMinFontSize = 1.0f;
constexpr float kMaxFontSize = 1000.0f;

class FontEngine
{
public:
    static FontEngine& Default();

    FontEngine();
    // Looks for the DejaVu faces in `knownFaceDir` before asking fontconfig;
    // an empty directory sends every request to fontconfig.
    explicit FontEngine(const char* knownFaceDir);
    ~FontEngine();
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // A face id (>= 0) for the best match of family and style ("Book",
    // "Bold", "Oblique" ...); fontconfig substitutes a near font when the
    // family is missing. B_ENTRY_NOT_FOUND when no font file can be loaded.
    int32 FindFace(const char* family, const char* style);
    // The family and style names the face really has.
    status_t GetFaceNames(int32 face, std::string* family, std::string* style);

    FaceMetrics Metrics(int32 face, float size);
    // The pen advance of `length` bytes of UTF-8 (stops early at a NUL).
    float StringWidth(int32 face, float size, const char* text, int32 length);
    // The glyphs of the text with their pen offsets; the return value is
    // the total advance, equal to StringWidth.
    int32 Layout(int32 face, float size, const char* text, int32 length,
                 std::vector<PlacedGlyph>* glyphs);
    // The same text laid out in units and drawn at a scale: the pen offsets
    // and the advance are those of `size` (what StringWidth measures, so
    // that a layout made in units holds at every scale); the images are
    // those of size x factor, each at the pixel edge of its unit offset.
    int32 Layout(int32 face, float size, const Scale& scale, const char* text, int32 length,
                 std::vector<PlacedGlyph>* glyphs);

    // Number of glyph images held (for tests of the cache bound).
    size_t CachedGlyphs();
    // Whether fontconfig's configuration has been loaded (for tests).
    bool ConfigLoaded();

private:
    struct Face;
    struct Private;

    Face* _FaceAt(int32 face);
    int32 _OpenKnownFace(const char* family, const char* style);
    int32 _MatchFace(const char* family, const char* style);
    int32 _AddFace(const std::string& path, int index);
    void _ReleaseConfig();
    std::shared_ptr<const GlyphImage> _Glyph(int32 faceId, Face* face, int32 size64,
                                             uint32 glyphIndex);
    int32 _Walk(int32 face, float size, const Scale& scale, const char* text, int32 length,
                std::vector<PlacedGlyph>* glyphs);

    std::mutex fLock;
    std::unique_ptr<Private> fPrivate;
};

} // namespace display
