// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts: a family and style, a size in points (one point is one unit, a
// pixel of the screen at 1x; text is drawn at the display's scale), and the
// measuring of text in units.
//
// The system fonts: be_plain_font is DejaVu Sans 12, be_bold_font DejaVu
// Sans Bold 12, be_fixed_font DejaVu Sans Mono 12. A BFont is plain data
// that any thread may measure with; a font object is used by one thread at
// a time (the three system fonts may be read by all).
#pragma once

#include <atomic>

#include "support/SupportDefs.h"

constexpr int32 B_FONT_FAMILY_LENGTH = 63;
using font_family = char[B_FONT_FAMILY_LENGTH + 1];
using font_style = char[B_FONT_FAMILY_LENGTH + 1];

struct font_height {
    float ascent;
    float descent;
    float leading;
};

// Parts of a font, for BView::SetFont.
enum : uint32 {
    B_FONT_FAMILY_AND_STYLE = 0x0001,
    B_FONT_SIZE = 0x0002,
    B_FONT_SHEAR = 0x0004,
    B_FONT_ROTATION = 0x0008,
    B_FONT_SPACING = 0x0010,
    B_FONT_ENCODING = 0x0020,
    B_FONT_FACE = 0x0040,
    B_FONT_FLAGS = 0x0080,
    B_FONT_ALL = 0x00ff,
};

// Faces, combined as bits.
enum : uint16 {
    B_ITALIC_FACE = 0x0001,
    B_UNDERSCORE_FACE = 0x0002,
    B_NEGATIVE_FACE = 0x0004,
    B_OUTLINED_FACE = 0x0008,
    B_STRIKEOUT_FACE = 0x0010,
    B_BOLD_FACE = 0x0020,
    B_REGULAR_FACE = 0x0040,
};

enum : uint8 {
    B_CHAR_SPACING,
    B_STRING_SPACING,
    B_BITMAP_SPACING,
    B_FIXED_SPACING,
};

enum : uint8 { B_UNICODE_UTF8 = 0 };

class BFont
{
public:
    // A copy of be_plain_font.
    BFont();
    BFont(const BFont& font);
    explicit BFont(const BFont* font);
    BFont& operator=(const BFont& font);
    // The system fonts are made this way; usable before any other code runs.
    constexpr BFont(const char* family, const char* style, float size)
        : fSize(size)
    {
        _Copy(fFamily, family);
        _Copy(fStyle, style);
    }

    // B_OK, or B_NAME_NOT_FOUND (and no change) when no installed font has
    // that family and style.
    status_t SetFamilyAndStyle(const char* family, const char* style);
    void GetFamilyAndStyle(font_family* family, font_style* style) const;
    // The style that gives the face within the current family.
    void SetFace(uint16 face);
    uint16 Face() const;
    status_t SetFamilyAndFace(const char* family, uint16 face);

    // Clamped to 1 .. 1000.
    void SetSize(float size);
    float Size() const { return fSize; }
    void SetShear(float shear) { fShear = shear; }
    float Shear() const { return fShear; }
    void SetRotation(float rotation) { fRotation = rotation; }
    float Rotation() const { return fRotation; }
    void SetSpacing(uint8 spacing) { fSpacing = spacing; }
    uint8 Spacing() const { return fSpacing; }
    void SetEncoding(uint8 encoding) { fEncoding = encoding; }
    uint8 Encoding() const { return fEncoding; }
    void SetFlags(uint32 flags) { fFlags = flags; }
    uint32 Flags() const { return fFlags; }

    // The advance of the UTF-8 text: exactly how far DrawString moves the pen.
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetStringWidths(const char* const strings[], const int32 lengths[], int32 count,
                         float widths[]) const;
    void GetHeight(font_height* height) const;

    bool operator==(const BFont& other) const;
    bool operator!=(const BFont& other) const { return !(*this == other); }

    // The renderer's face of this font (looked up on first use), or a
    // negative error when no font file can be loaded.
    int32 FaceId() const;

private:
    friend class BView;

    // Takes over the parts of `from` that the mask names.
    void _SetParts(const BFont& from, uint32 mask);

    static constexpr void _Copy(char* to, const char* from)
    {
        int32 i = 0;
        for (; from != nullptr && from[i] != '\0' && i < B_FONT_FAMILY_LENGTH; i++)
            to[i] = from[i];
        for (; i <= B_FONT_FAMILY_LENGTH; i++)
            to[i] = '\0';
    }

    font_family fFamily{};
    font_style fStyle{};
    float fSize = 12;
    float fShear = 90;
    float fRotation = 0;
    uint8 fSpacing = B_BITMAP_SPACING;
    uint8 fEncoding = B_UNICODE_UTF8;
    uint32 fFlags = 0;
    // Resolved lazily; -1 before. Atomic, since the system fonts are shared.
    mutable std::atomic<int32> fFace{-1};
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;
