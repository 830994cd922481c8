// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/ListItem.h"

#include <cmath>

#include "interface/ControlLook.h"
#include "interface/Font.h"
#include "interface/TypeAhead.h"
#include "interface/View.h"

namespace look = BPrivate::look;

namespace
{
// Measures and draws list rows. Update has to run before DrawItem, and again after a text or font
// change, because it works out the height, width and baseline that belong to the font. BStringItem
// builds on the base measurement, and caches a folded copy of its text for type-ahead ranking.
constexpr float kTextInset = 4;
constexpr float kRowAir = 2; // pixels above and below the line, together
} // namespace

BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : fLevel(outlineLevel)
    , fExpanded(expanded)
{
}

BListItem::~BListItem() = default;

void BListItem::Update(BView* owner, const BFont* font)
{
    BFont measure = font != nullptr ? *font : BFont();
    font_height height;
    measure.GetHeight(&height);
    // The -1 turns a pixel count into frame units: a line of 13.9 rounds up to 14, plus 2 is 16
    // pixels, stored as 15.
    fHeight = std::ceil(height.ascent + height.descent + height.leading) + kRowAir - 1;
    fWidth = owner != nullptr ? owner->Bounds().Width() : 0;
}

int32 BListItem::TypeAheadRank(const std::string&) const
{
    return kMatchNone;
}

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded)
    , fText(text != nullptr ? text : "")
{
}

BStringItem::~BStringItem() = default;

void BStringItem::SetText(const char* text)
{
    fText = text != nullptr ? text : "";
    // Only the flag is dropped; FoldedText rebuilds the string when next asked. The width stays as
    // measured until Update.
    fFoldedValid = false;
}

const std::string& BStringItem::FoldedText() const
{
    if (!fFoldedValid) {
        fFolded = fold_for_search(fText.c_str());
        fFoldedValid = true;
    }
    return fFolded;
}

int32 BStringItem::TypeAheadRank(const std::string& typed) const
{
    return text_match_rank(FoldedText(), typed);
}

void BStringItem::Update(BView* owner, const BFont* font)
{
    // The base call comes first because the baseline below needs Height(); its width is then
    // replaced by the text's.
    BListItem::Update(owner, font);
    BFont measure = font != nullptr ? *font : BFont();
    SetWidth(std::ceil(measure.StringWidth(fText.c_str())) + 2 * kTextInset);
    // Centred in the row as labels are.
    fBaselineOffset = look::baseline(measure, BRect(0, 0, 0, Height()));
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete)
{
    rgb_color high = owner->HighColor();
    // A row that is neither selected nor complete leaves the background as it finds it.
    if (IsSelected() || complete) {
        owner->SetHighColor(IsSelected() ? look::selection() : owner->ViewColor());
        owner->FillRect(frame);
    }
    if (!fText.empty()) {
        // Disabled text is the white document background darkened by 1.407, a grey of 151.
        owner->SetHighColor(
            IsEnabled() ? ui_color(B_DOCUMENT_TEXT_COLOR)
                        : tint_color(ui_color(B_DOCUMENT_BACKGROUND_COLOR), B_DISABLED_LABEL_TINT));
        drawing_mode mode = owner->DrawingMode();
        // Over mode lets the row's background show around the glyphs; the owner's mode is put back
        // afterwards.
        owner->SetDrawingMode(B_OP_OVER);
        owner->DrawString(fText.c_str(),
                          BPoint(frame.left + kTextInset, frame.top + fBaselineOffset));
        owner->SetDrawingMode(mode);
    }
    owner->SetHighColor(high);
}
