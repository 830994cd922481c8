// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/FontEngine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include "kernel/SymbolLookup.h"
#include "server/FontFile.h"
#include "server/Utf8.h"

namespace display
{

namespace
{

// Glyph images are small (a 12-pixel glyph is about 100 bytes); past this
// many the cache starts afresh rather than grow without end.
constexpr size_t kMaxCachedGlyphs = 4096;

// Turns a font size into the 1/64-pixel steps FreeType counts in: 12.0 gives 768, and 12.3 gives
// 787. Sizes that round to the same step share glyph images. The clamping comes before the
// rounding, so NaN or a huge value never reaches lround.
int32 size_to_64(float size)
{
    if (!(size >= kMinFontSize)) // also catches NaN
        size = kMinFontSize;
    if (size > kMaxFontSize)
        size = kMaxFontSize;
    return int32(std::lround(size * 64.0f));
}

// Packs the three values into one number: face in the top 12 bits, size in the next 20, glyph
// index in the low 32. Face 1 at size64 768 with glyph 36 gives 0x0010030000000024. Keys stay
// distinct as long as face ids are below 4096 and sizes below 2^20.
uint64 glyph_key(int32 face, int32 size64, uint32 glyph)
{
    return (uint64(uint32(face) & 0xfff) << 52) | (uint64(uint32(size64) & 0xfffff) << 32) |
           uint64(glyph);
}

// The faces of the system fonts where fonts-dejavu-core puts them. Opening
// these directly spares the process fontconfig's configuration and caches
// (several milliseconds and about a megabyte at start); fontconfig still
// finds them, and every other face, when they are elsewhere.
constexpr const char* kKnownFaceDir = "/usr/share/fonts/truetype/dejavu";

struct KnownFace {
    const char* family;
    const char* style;
    const char* file;
};

// The family and style must read as the font file itself reports them, since _OpenKnownFace
// compares the two after opening. The plain style is "Book" here; a request for "Regular" matches
// no row and goes to fontconfig.
constexpr KnownFace kKnownFaces[] = {
    {"DejaVu Sans", "Book", "DejaVuSans.ttf"},
    {"DejaVu Sans", "Bold", "DejaVuSans-Bold.ttf"},
    {"DejaVu Sans", "Oblique", "DejaVuSans-Oblique.ttf"},
    {"DejaVu Sans", "Bold Oblique", "DejaVuSans-BoldOblique.ttf"},
    {"DejaVu Sans Mono", "Book", "DejaVuSansMono.ttf"},
    {"DejaVu Sans Mono", "Bold", "DejaVuSansMono-Bold.ttf"},
    {"DejaVu Sans Mono", "Oblique", "DejaVuSansMono-Oblique.ttf"},
    {"DejaVu Sans Mono", "Bold Oblique", "DejaVuSansMono-BoldOblique.ttf"},
};

// Ignores the case of both names. The result points into the constant table, so it stays valid and
// nobody frees it.
const KnownFace* known_face(const char* family, const char* style)
{
    if (family == nullptr || style == nullptr)
        return nullptr;
    for (const KnownFace& known : kKnownFaces) {
        if (strcasecmp(known.family, family) == 0 && strcasecmp(known.style, style) == 0)
            return &known;
    }
    return nullptr;
}

// fontconfig, opened when the first face needs it: a process that only
// uses the DejaVu faces never maps the library (nor expat, which it pulls in).
struct Fontconfig {
    // decltype takes only the type from the header's declaration, so naming the function here does
    // not make the program link against the library.
    decltype(&FcInitLoadConfigAndFonts) InitLoadConfigAndFonts = nullptr;
    decltype(&FcConfigDestroy) ConfigDestroy = nullptr;
    decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
    decltype(&FcDefaultSubstitute) DefaultSubstitute = nullptr;
    decltype(&FcFontMatch) FontMatch = nullptr;
    decltype(&FcPatternCreate) PatternCreate = nullptr;
    decltype(&FcPatternDestroy) PatternDestroy = nullptr;
    decltype(&FcPatternAddString) PatternAddString = nullptr;
    decltype(&FcPatternAddBool) PatternAddBool = nullptr;
    decltype(&FcPatternGetString) PatternGetString = nullptr;
    decltype(&FcPatternGetInteger) PatternGetInteger = nullptr;
};

// The library's functions, or nullptr when it cannot be opened; opened once
// and kept for the life of the process.
const Fontconfig* fontconfig()
{
    // The static makes the first caller load the library while other threads wait. A failure is
    // remembered too: later calls get the same nullptr without another try. The callback succeeds
    // only when each lookup in the chain does.
    static const Fontconfig* loaded =
        open_library<Fontconfig>("libfontconfig.so.1", [](void* library, Fontconfig* fc) {
            return find_symbol(library, "FcInitLoadConfigAndFonts", &fc->InitLoadConfigAndFonts) &&
                   find_symbol(library, "FcConfigDestroy", &fc->ConfigDestroy) &&
                   find_symbol(library, "FcConfigSubstitute", &fc->ConfigSubstitute) &&
                   find_symbol(library, "FcDefaultSubstitute", &fc->DefaultSubstitute) &&
                   find_symbol(library, "FcFontMatch", &fc->FontMatch) &&
                   find_symbol(library, "FcPatternCreate", &fc->PatternCreate) &&
                   find_symbol(library, "FcPatternDestroy", &fc->PatternDestroy) &&
                   find_symbol(library, "FcPatternAddString", &fc->PatternAddString) &&
                   find_symbol(library, "FcPatternAddBool", &fc->PatternAddBool) &&
                   find_symbol(library, "FcPatternGetString", &fc->PatternGetString) &&
                   find_symbol(library, "FcPatternGetInteger", &fc->PatternGetInteger);
        });
    return loaded;
}

// FreeType, opened when the first engine is made rather than by the loader
// at exec: with the libraries it brings (libpng, zlib, brotli) that is a
// good part of a start, and main opens it while the display connects.
struct FreeType {
    decltype(&FT_Init_FreeType) Init_FreeType = nullptr;
    decltype(&FT_Done_FreeType) Done_FreeType = nullptr;
    decltype(&FT_Open_Face) Open_Face = nullptr;
    decltype(&FT_Done_Face) Done_Face = nullptr;
    decltype(&FT_Get_Char_Index) Get_Char_Index = nullptr;
    decltype(&FT_Set_Char_Size) Set_Char_Size = nullptr;
    decltype(&FT_Load_Glyph) Load_Glyph = nullptr;
    decltype(&FT_Render_Glyph) Render_Glyph = nullptr;
};

// The library's functions, or nullptr when it cannot be opened; opened once
// and kept for the life of the process.
const FreeType* freetype()
{
    static const FreeType* loaded =
        open_library<FreeType>("libfreetype.so.6", [](void* library, FreeType* ft) {
            return find_symbol(library, "FT_Init_FreeType", &ft->Init_FreeType) &&
                   find_symbol(library, "FT_Done_FreeType", &ft->Done_FreeType) &&
                   find_symbol(library, "FT_Open_Face", &ft->Open_Face) &&
                   find_symbol(library, "FT_Done_Face", &ft->Done_Face) &&
                   find_symbol(library, "FT_Get_Char_Index", &ft->Get_Char_Index) &&
                   find_symbol(library, "FT_Set_Char_Size", &ft->Set_Char_Size) &&
                   find_symbol(library, "FT_Load_Glyph", &ft->Load_Glyph) &&
                   find_symbol(library, "FT_Render_Glyph", &ft->Render_Glyph);
        });
    return loaded;
}

} // namespace

// A font file opened once, with its FreeType face. It lives on the heap and stays put when the
// list of faces grows, so the stream inside `file` that FreeType reads from keeps its address.
struct FontEngine::Face {
    FontFile file; // outlives `face`, which reads from it
    FT_Face face = nullptr;
    std::string path;
    int index = 0;
    std::string family;
    std::string style;
    // The size last set on `face`, which _Glyph compares to spare a repeated Set_Char_Size; -1
    // until the first one is set.
    int32 activeSize64 = -1;
};

// The engine's state. Public methods take fLock before touching it; the underscore methods that
// look up faces and glyphs expect their caller to hold it.
struct FontEngine::Private {
    FT_Library library = nullptr;
    std::string knownFaceDir; // empty: every face through fontconfig
    // Null until _MatchFace first needs it, and again after _ReleaseConfig.
    FcConfig* config = nullptr;
    // A face's id is its position here. Faces are only ever appended, so ids and Face pointers
    // hold until the engine is destroyed.
    std::vector<std::unique_ptr<Face>> faces;
    std::unordered_map<std::string, int32> byRequest; // "family\nstyle" -> face id
    // Shared ownership lets a caller keep drawing the glyphs of a layout after the cache has
    // dropped them.
    std::unordered_map<uint64, std::shared_ptr<const GlyphImage>> glyphs;
};

FontEngine& FontEngine::Default()
{
    // Never destroyed: window threads may still measure text while the
    // process's static objects go away. Only fontconfig's tables are given
    // back at exit (the faces stay usable; a later lookup loads them again).
    static FontEngine* engine = [] {
        auto* created = new FontEngine;
        atexit([] { Default()._ReleaseConfig(); });
        return created;
    }();
    return *engine;
}

// The lock lets a lookup running on another thread finish first. Setting the pointer to null is
// what makes _MatchFace load the tables anew instead of using freed ones.
void FontEngine::_ReleaseConfig()
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fPrivate->config != nullptr) {
        fontconfig()->ConfigDestroy(fPrivate->config);
        fPrivate->config = nullptr;
    }
}

FontEngine::FontEngine()
    : FontEngine(kKnownFaceDir)
{
}

// A null directory counts as an empty one: the table of known faces is then passed over.
FontEngine::FontEngine(const char* knownFaceDir)
    : fPrivate(std::make_unique<Private>())
{
    fPrivate->knownFaceDir = knownFaceDir != nullptr ? knownFaceDir : "";
    // Without a library the engine still exists, but FindFace answers B_NO_INIT and no face is
    // ever added, so widths are 0 and layouts empty.
    if (freetype() == nullptr || freetype()->Init_FreeType(&fPrivate->library) != 0)
        fPrivate->library = nullptr;
}

// Faces are closed before the library they belong to. The Face objects with their streams go
// later, together with fPrivate, so FreeType can still reach a stream while it closes the face.
FontEngine::~FontEngine()
{
    fPrivate->glyphs.clear();
    for (auto& face : fPrivate->faces) {
        if (face->face != nullptr)
            freetype()->Done_Face(face->face);
    }
    if (fPrivate->library != nullptr)
        freetype()->Done_FreeType(fPrivate->library);
    if (fPrivate->config != nullptr)
        fontconfig()->ConfigDestroy(fPrivate->config);
}

// Tries the cheapest source first: an earlier answer, then the known files, then fontconfig.
// Returns a face id, or a negative error.
int32 FontEngine::FindFace(const char* family, const char* style)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fPrivate->library == nullptr)
        return B_NO_INIT;
    // The newline keeps the names apart, so "A B" with "C" differs from "A" with "B C". Null and
    // empty names share a key. Case is kept: "dejavu sans" gets an entry of its own, though it
    // leads to the same face id.
    std::string request =
        std::string(family != nullptr ? family : "") + "\n" + (style != nullptr ? style : "");
    auto known = fPrivate->byRequest.find(request);
    if (known != fPrivate->byRequest.end())
        return known->second;

    int32 id = _OpenKnownFace(family, style);
    if (id < 0)
        id = _MatchFace(family, style);
    // Only successes are remembered; a request that failed is tried in full again next time.
    if (id >= 0)
        fPrivate->byRequest[request] = id;
    return id;
}

int32 FontEngine::_OpenKnownFace(const char* family, const char* style)
{
    const KnownFace* known = known_face(family, style);
    if (known == nullptr || fPrivate->knownFaceDir.empty())
        return B_ENTRY_NOT_FOUND;
    std::string path = fPrivate->knownFaceDir + "/" + known->file;
    int32 id = _AddFace(path, 0);
    if (id < 0)
        return id;
    // Whatever sits at that path must really be the face asked for; else
    // fontconfig decides.
    Face* face = _FaceAt(id);
    // On a mismatch the opened face stays in the list under its id. Should fontconfig choose the
    // same file and index, _AddFace returns that id rather than opening it twice.
    if (strcasecmp(face->family.c_str(), known->family) != 0 ||
        strcasecmp(face->style.c_str(), known->style) != 0)
        return B_ENTRY_NOT_FOUND;
    return id;
}

// Asks fontconfig for the closest font, which may be of another family than the one requested;
// GetFaceNames tells what was really opened.
int32 FontEngine::_MatchFace(const char* family, const char* style)
{
    const Fontconfig* fc = fontconfig();
    if (fc == nullptr)
        return B_ENTRY_NOT_FOUND;
    if (fPrivate->config == nullptr) {
        fPrivate->config = fc->InitLoadConfigAndFonts();
        if (fPrivate->config == nullptr)
            return B_ENTRY_NOT_FOUND;
    }
    FcPattern* pattern = fc->PatternCreate();
    if (pattern == nullptr)
        return B_NO_MEMORY;
    // An empty name is left out of the pattern, so that fontconfig's own defaults decide that
    // property.
    if (family != nullptr && family[0] != '\0')
        fc->PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (style != nullptr && style[0] != '\0')
        fc->PatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
    fc->PatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FontMatch expects a pattern that has been through both substitutions: first the
    // configuration's rules (aliases, replacements), then the defaults for whatever is still
    // unset.
    fc->ConfigSubstitute(fPrivate->config, pattern, FcMatchPattern);
    fc->DefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc->FontMatch(fPrivate->config, pattern, &result);
    // The match is a pattern of its own, so the request can go now, before the check, and is freed
    // on both paths.
    fc->PatternDestroy(pattern);
    if (match == nullptr)
        return B_ENTRY_NOT_FOUND;

    // The string belongs to `match`. _AddFace copies the path, so `match` must be destroyed only
    // after that call.
    FcChar8* file = nullptr;
    int index = 0;
    int32 id = B_ENTRY_NOT_FOUND;
    if (fc->PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        fc->PatternGetInteger(match, FC_INDEX, 0, &index);
        id = _AddFace(reinterpret_cast<const char*>(file), index);
    }
    fc->PatternDestroy(match);
    return id;
}

// Returns the id of the face at this path and index, opening it only when it is not in the list
// yet. Different requests that lead to one file thus share a face and its cached glyphs.
int32 FontEngine::_AddFace(const std::string& path, int index)
{
    for (size_t i = 0; i < fPrivate->faces.size(); i++) {
        if (fPrivate->faces[i]->path == path && fPrivate->faces[i]->index == index)
            return int32(i);
    }
    auto face = std::make_unique<Face>();
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = face->file.Stream();
    // The order matters: FreeType reads through the stream, so the file has to be open first. On
    // failure `face` goes out of scope and nothing is added to the list.
    if (!face->file.Open(path.c_str()) ||
        freetype()->Open_Face(fPrivate->library, &args, index, &face->face) != 0)
        return B_ENTRY_NOT_FOUND;
    face->path = path;
    face->index = index;
    face->family = face->face->family_name != nullptr ? face->face->family_name : "";
    face->style = face->face->style_name != nullptr ? face->face->style_name : "";
    fPrivate->faces.push_back(std::move(face));
    return int32(fPrivate->faces.size() - 1);
}

bool FontEngine::ConfigLoaded()
{
    std::lock_guard<std::mutex> lock(fLock);
    return fPrivate->config != nullptr;
}

// For an unknown id both strings are left as they were.
status_t FontEngine::GetFaceNames(int32 faceId, std::string* family, std::string* style)
{
    std::lock_guard<std::mutex> lock(fLock);
    Face* face = _FaceAt(faceId);
    if (face == nullptr)
        return B_BAD_VALUE;
    *family = face->family;
    *style = face->style;
    return B_OK;
}

FaceMetrics FontEngine::Metrics(int32 faceId, float size)
{
    std::lock_guard<std::mutex> lock(fLock);
    FaceMetrics metrics;
    Face* face = _FaceAt(faceId);
    if (face == nullptr)
        return metrics;
    // Pixels per font unit. At size 12 with 2048 units per em it is 12/2048, so an ascender of
    // 1900 gives about 11.13 pixels.
    float scale = float(size_to_64(size)) / 64.0f / float(face->face->units_per_EM);
    metrics.ascent = float(face->face->ascender) * scale;
    // FreeType counts the descender as negative below the baseline; here it becomes a positive
    // distance, -480 giving 2.81 in the same example.
    metrics.descent = -float(face->face->descender) * scale;
    // What the line height has beyond ascent and descent: a height of 2400 is 14.06 pixels,
    // leaving about 0.12. Fonts with a smaller height get 0 rather than a negative gap.
    metrics.leading =
        std::max(0.0f, float(face->face->height) * scale - metrics.ascent - metrics.descent);
    return metrics;
}

// Runs the same walk as Layout but without a list, so a measured width agrees with where Layout
// puts the glyphs.
float FontEngine::StringWidth(int32 face, float size, const char* text, int32 length)
{
    std::lock_guard<std::mutex> lock(fLock);
    return float(_Walk(face, size, Scale(), text, length, nullptr));
}

int32 FontEngine::Layout(int32 face, float size, const char* text, int32 length,
                         std::vector<PlacedGlyph>* glyphs)
{
    std::lock_guard<std::mutex> lock(fLock);
    glyphs->clear();
    return _Walk(face, size, Scale(), text, length, glyphs);
}

// Glyph images and positions are for the scale's pixels, while the returned width is in units and
// does not change with the scale.
int32 FontEngine::Layout(int32 face, float size, const Scale& scale, const char* text, int32 length,
                         std::vector<PlacedGlyph>* glyphs)
{
    std::lock_guard<std::mutex> lock(fLock);
    glyphs->clear();
    return _Walk(face, size, scale, text, length, glyphs);
}

size_t FontEngine::CachedGlyphs()
{
    std::lock_guard<std::mutex> lock(fLock);
    return fPrivate->glyphs.size();
}

// Gives nullptr for negative ids as well, so an error from FindFace passed on as a face is simply
// unknown. fLock must be held.
FontEngine::Face* FontEngine::_FaceAt(int32 face)
{
    if (face < 0 || size_t(face) >= fPrivate->faces.size())
        return nullptr;
    return fPrivate->faces[size_t(face)].get();
}

// Goes through the text one code point at a time, adding up advances in units and, when `glyphs`
// is given, collecting images. Size 12 at 2x takes its advances from size64 768 and its images
// from 1536. Stops at `length` bytes or at a NUL, whichever comes first.
int32 FontEngine::_Walk(int32 faceId, float size, const Scale& scale, const char* text,
                        int32 length, std::vector<PlacedGlyph>* glyphs)
{
    Face* face = _FaceAt(faceId);
    if (face == nullptr || text == nullptr || length <= 0)
        return 0;
    int32 size64 = size_to_64(size);
    // The sizes are clamped apart: a 1000-unit font at 2x is drawn at the
    // largest size, its place still that of the units.
    int32 scaledSize64 = scale.IsOne() ? size64 : size_to_64(size * scale.Factor());
    const char* end = text + length;
    const char* p = text;
    int32 pen = 0;
    while (p < end && *p != '\0') {
        uint32 code = next_code_point(&p, end);
        // A character the font lacks gives index 0, the font's "missing" glyph, which is drawn and
        // advances like the others.
        uint32 index = freetype()->Get_Char_Index(face->face, code);
        // Needed even when another size is drawn, because the pen moves by this glyph's advance.
        // If it cannot be loaded, the character is skipped and takes no room.
        std::shared_ptr<const GlyphImage> glyph = _Glyph(faceId, face, size64, index);
        if (glyph == nullptr)
            continue;
        if (glyphs != nullptr && scaledSize64 == size64) {
            glyphs->push_back(PlacedGlyph{glyph, scale.Edge(pen)});
        } else if (glyphs != nullptr) {
            // This call may empty the cache; `glyph` holds its own reference, so its advance can
            // still be read below. If the larger image fails, the character is left out but keeps
            // its room.
            std::shared_ptr<const GlyphImage> drawn = _Glyph(faceId, face, scaledSize64, index);
            if (drawn != nullptr)
                glyphs->push_back(PlacedGlyph{drawn, scale.Edge(pen)});
        }
        pen += glyph->advance;
    }
    return pen;
}

// Returns the glyph's image from the cache, or has FreeType render it and copies the result. Null
// on failure, which is not cached. fLock must be held, since the face's size and glyph slot are
// shared.
std::shared_ptr<const GlyphImage> FontEngine::_Glyph(int32 faceId, Face* face, int32 size64,
                                                     uint32 index)
{
    uint64 key = glyph_key(faceId, size64, index);
    auto cached = fPrivate->glyphs.find(key);
    if (cached != fPrivate->glyphs.end())
        return cached->second;

    if (face->activeSize64 != size64) {
        // At 72 dots per inch a point is one pixel, so size64 768 means 12 pixels per em. The
        // width of 0 means the same as the height.
        if (freetype()->Set_Char_Size(face->face, 0, size64, 72, 72) != 0)
            return nullptr;
        face->activeSize64 = size64;
    }
    // Light hinting snaps to the pixel grid vertically only, which keeps
    // the shapes true while baselines and stems stay crisp.
    if (freetype()->Load_Glyph(face->face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
        return nullptr;
    // A face has a single slot that the next load overwrites, hence the copy of the pixels below.
    FT_GlyphSlot slot = face->face->glyph;
    if (freetype()->Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
        return nullptr;

    auto image = std::make_shared<GlyphImage>();
    image->left = slot->bitmap_left;
    image->top = slot->bitmap_top;
    // Rounds 1/64 pixels to the nearest whole one: 455 (7.1) becomes 7 and 490 (7.7) becomes 8.
    // Text widths are therefore sums of whole numbers.
    image->advance = int32((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    // A glyph without pixels, such as a space, skips the copy but is still cached for its advance.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer != nullptr) {
        image->width = int32(bitmap.width);
        image->height = int32(bitmap.rows);
        image->coverage.resize(size_t(image->width) * size_t(image->height));
        for (int32 y = 0; y < image->height; y++) {
            // FreeType's rows lie `pitch` bytes apart, which can be more than the width; the copy
            // packs them with no gap.
            const uint8* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            memcpy(image->coverage.data() + size_t(y) * size_t(image->width), row,
                   size_t(image->width));
        }
    }
    // Emptying before the insertion keeps the cache at kMaxCachedGlyphs entries or fewer, with the
    // new image always in it.
    if (fPrivate->glyphs.size() >= kMaxCachedGlyphs)
        fPrivate->glyphs.clear();
    fPrivate->glyphs.emplace(key, image);
    return image;
}

} // namespace display
