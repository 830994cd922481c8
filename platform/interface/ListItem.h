// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a BListView: BListItem, the abstract row with its state
// (selected, enabled, outline level, expanded), and BStringItem, a row of
// text.
//
// Ownership: a list view borrows its items; whoever made them deletes
// them (after removing them, or after the list view is gone: a list view
// never touches its items while it is destroyed).
#pragma once

#include <string>

#include "interface/Rect.h"
#include "support/SupportDefs.h"

class BFont;
class BView;

class BListItem
{
public:
    explicit BListItem(uint32 outlineLevel = 0, bool expanded = true);
    virtual ~BListItem();
    BListItem(const BListItem&) = delete;
    BListItem& operator=(const BListItem&) = delete;

    // The row's height and width in frame units (a row of 16 pixels is 15
    // high), set by Update.
    float Height() const { return fHeight; }
    float Width() const { return fWidth; }
    void SetHeight(float height) { fHeight = height; }
    void SetWidth(float width) { fWidth = width; }

    bool IsSelected() const { return fSelected; }
    // Only the flag: the list view's Select keeps the view in step.
    void Select() { fSelected = true; }
    void Deselect() { fSelected = false; }
    // A disabled item cannot be selected; it draws greyed.
    virtual void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsEnabled() const { return fEnabled; }

    uint32 OutlineLevel() const { return fLevel; }
    bool IsExpanded() const { return fExpanded; }
    void SetExpanded(bool expanded) { fExpanded = expanded; }
    // Whether items of a deeper level follow it in an outline list.
    bool HasSubitems() const { return fHasSubitems; }

    // Draws the row into `frame` of the owner. `complete`: the background
    // must be painted too (the owner has not erased it).
    virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
    // Measures the row with the owner's font.
    virtual void Update(BView* owner, const BFont* font);
    // How well the row matches text typed into its list, folded by
    // fold_for_search: a rank of TypeAhead.h, lower is better. An item
    // without text matches nothing.
    virtual int32 TypeAheadRank(const std::string& typed) const;

private:
    friend class BListView;
    friend class BOutlineListView;

    float fWidth = 0;
    float fHeight = 0;
    uint32 fLevel;
    bool fExpanded;
    bool fSelected = false;
    bool fEnabled = true;
    bool fHasSubitems = false;
    BListItem* fSuper = nullptr; // kept by BOutlineListView
};

class BStringItem : public BListItem
{
public:
    explicit BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
    ~BStringItem() override;

    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    // The height of a line of the font and a little air, the text's width.
    void Update(BView* owner, const BFont* font) override;

    // Copies the text; the owner redraws the row when told (InvalidateItem).
    virtual void SetText(const char* text);
    // The rank of the text (text_match_rank).
    int32 TypeAheadRank(const std::string& typed) const override;
    // The text folded for searching.
    const std::string& FoldedText() const;
    const char* Text() const { return fText.c_str(); }
    // From the row's top to its text's baseline.
    float BaselineOffset() const { return fBaselineOffset; }

private:
    std::string fText;
    // Made when first asked for.
    mutable std::string fFolded;
    mutable bool fFoldedValid = false;
    float fBaselineOffset = 0;
};
