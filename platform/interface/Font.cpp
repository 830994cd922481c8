// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Font.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "server/FontEngine.h"

namespace
{

// constinit makes these fonts ready before any dynamic initialisation runs, so static objects
// elsewhere can copy them. They hold just names and a size here; FaceId() looks for the face on
// first use.
constinit BFont sPlainFont("DejaVu Sans", "Book", 12);
constinit BFont sBoldFont("DejaVu Sans", "Bold", 12);
constinit BFont sFixedFont("DejaVu Sans Mono", "Book", 12);

} // namespace

const BFont* be_plain_font = &sPlainFont;
const BFont* be_bold_font = &sBoldFont;
const BFont* be_fixed_font = &sFixedFont;

BFont::BFont()
    : BFont(*be_plain_font)
{
}

// Copying goes through _SetParts() because the cached face id is an atomic, which has no copy of
// its own.
BFont::BFont(const BFont& font)
{
    *this = font;
}

BFont::BFont(const BFont* font)
    : BFont(font != nullptr ? *font : *be_plain_font)
{
}

BFont& BFont::operator=(const BFont& font)
{
    if (this != &font)
        _SetParts(font, B_FONT_ALL);
    return *this;
}

void BFont::_SetParts(const BFont& from, uint32 mask)
{
    // Family, style and cached face id go together whichever of the two bits is set, since the id
    // is valid for exactly these names. Copying the names alone would leave the font measuring
    // with its old face.
    if (mask & (B_FONT_FAMILY_AND_STYLE | B_FONT_FACE)) {
        memcpy(fFamily, from.fFamily, sizeof(fFamily));
        memcpy(fStyle, from.fStyle, sizeof(fStyle));
        fFace.store(from.fFace.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    if (mask & B_FONT_SIZE)
        fSize = from.fSize;
    if (mask & B_FONT_SHEAR)
        fShear = from.fShear;
    if (mask & B_FONT_ROTATION)
        fRotation = from.fRotation;
    if (mask & B_FONT_SPACING)
        fSpacing = from.fSpacing;
    if (mask & B_FONT_ENCODING)
        fEncoding = from.fEncoding;
    if (mask & B_FONT_FLAGS)
        fFlags = from.fFlags;
}

status_t BFont::SetFamilyAndStyle(const char* family, const char* style)
{
    // A null name keeps the current one, so family and style may point into this object's own
    // arrays from here on.
    if (family == nullptr)
        family = fFamily;
    if (style == nullptr)
        style = fStyle;
    display::FontEngine& engine = display::FontEngine::Default();
    int32 face = engine.FindFace(family, style);
    std::string realFamily, realStyle;
    // fontconfig answers every request with its nearest font; only a face
    // of the asked-for family counts as found.
    if (face < 0 || engine.GetFaceNames(face, &realFamily, &realStyle) != B_OK ||
        strcasecmp(realFamily.c_str(), family) != 0)
        return B_NAME_NOT_FOUND;
    // The names are built in local copies first because family or style may be fFamily or fStyle
    // itself, as when SetFace() calls. Nothing in the object changes before the lookup has
    // succeeded, so a failed call leaves the font as it was.
    font_family familyCopy;
    font_style styleCopy;
    _Copy(familyCopy, family);
    // An empty style takes the name of the face that was found; any other is stored as the caller
    // wrote it.
    _Copy(styleCopy, style[0] != '\0' ? style : realStyle.c_str());
    memcpy(fFamily, familyCopy, sizeof(fFamily));
    memcpy(fStyle, styleCopy, sizeof(fStyle));
    fFace.store(face, std::memory_order_relaxed);
    return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
    if (family != nullptr)
        memcpy(*family, fFamily, sizeof(fFamily));
    if (style != nullptr)
        memcpy(*style, fStyle, sizeof(fStyle));
}

namespace
{

const char* style_for_face(uint16 face)
{
    bool bold = (face & B_BOLD_FACE) != 0;
    bool italic = (face & B_ITALIC_FACE) != 0;
    if (bold && italic)
        return "Bold Oblique";
    if (bold)
        return "Bold";
    if (italic)
        return "Oblique";
    return "Book";
}

} // namespace

void BFont::SetFace(uint16 face)
{
    // The status is not passed on: if no face of the family is found, the font keeps its old
    // style. SetFamilyAndFace() reports it.
    SetFamilyAndStyle(fFamily, style_for_face(face));
}

status_t BFont::SetFamilyAndFace(const char* family, uint16 face)
{
    return SetFamilyAndStyle(family, style_for_face(face));
}

uint16 BFont::Face() const
{
    // The face is read from the style name and not stored. "Bold Oblique" gives both bits, and a
    // style such as "Semibold" counts as bold because it contains the word; "Book" has neither and
    // gives B_REGULAR_FACE.
    bool bold = strcasestr(fStyle, "bold") != nullptr;
    bool italic =
        strcasestr(fStyle, "oblique") != nullptr || strcasestr(fStyle, "italic") != nullptr;
    uint16 face = 0;
    if (bold)
        face |= B_BOLD_FACE;
    if (italic)
        face |= B_ITALIC_FACE;
    return face != 0 ? face : uint16(B_REGULAR_FACE);
}

void BFont::SetSize(float size)
{
    if (!(size >= display::kMinFontSize)) // NaN too
        size = display::kMinFontSize;
    fSize = std::min(size, display::kMaxFontSize);
}

int32 BFont::FaceId() const
{
    // A negative id means not looked up yet, or not found, so a failed lookup is tried again on
    // the next call. Relaxed order is enough as the id stands for itself: two threads that both
    // miss just do the same lookup twice.
    int32 face = fFace.load(std::memory_order_relaxed);
    if (face >= 0)
        return face;
    face = display::FontEngine::Default().FindFace(fFamily, fStyle);
    fFace.store(face, std::memory_order_relaxed);
    return face;
}

float BFont::StringWidth(const char* string) const
{
    return string != nullptr ? StringWidth(string, int32(strlen(string))) : 0;
}

float BFont::StringWidth(const char* string, int32 length) const
{
    if (string == nullptr || length <= 0)
        return 0;
    return display::FontEngine::Default().StringWidth(FaceId(), fSize, string, length);
}

void BFont::GetStringWidths(const char* const strings[], const int32 lengths[], int32 count,
                            float widths[]) const
{
    // Each string is measured by its own length in bytes; a null string or a length of zero or
    // less gives 0.
    for (int32 i = 0; i < count; i++)
        widths[i] = StringWidth(strings[i], lengths[i]);
}

void BFont::GetHeight(font_height* height) const
{
    if (height == nullptr)
        return;
    display::FaceMetrics metrics = display::FontEngine::Default().Metrics(FaceId(), fSize);
    height->ascent = metrics.ascent;
    height->descent = metrics.descent;
    height->leading = metrics.leading;
}

bool BFont::operator==(const BFont& other) const
{
    // The cached face id is left out, so a font that has already been measured equals a fresh one
    // with the same settings. Names are compared with case here, though SetFamilyAndStyle() finds
    // families without it: "dejavu sans" and "DejaVu Sans" are different fonts to this operator.
    return strcmp(fFamily, other.fFamily) == 0 && strcmp(fStyle, other.fStyle) == 0 &&
           fSize == other.fSize && fShear == other.fShear && fRotation == other.fRotation &&
           fSpacing == other.fSpacing && fEncoding == other.fEncoding && fFlags == other.fFlags;
}
