// SPDX-License-Identifier: GPL-3.0-or-later
// The Units section of the preferences window: a pop-up menu per quantity
// (temperature, wind, pressure, visibility, precipitation) and the
// "Metric" and "Imperial" presets, which set them all.
//
// A setting that follows opMetric (0) shows the unit it follows and stays
// 0 unless the user picks another unit or a preset: the window saves
// nothing that the user did not change.
//
// Ownership: the controls belong to the parent view they are added to; the
// section keeps pointers to them. Threads: the window's.
#pragma once

#include "interface/Rect.h"
#include "support/SupportDefs.h"

class BButton;
class BMenuField;
class BStringView;
class BView;
class WPrefs;

constexpr uint32 kMsgUnitsMetric = four_cc("wpum");
constexpr uint32 kMsgUnitsImperial = four_cc("wpui");
// The Metric box was clicked.
constexpr uint32 kMsgUnitsSwitch = four_cc("wpus");

class WPrefsUnits
{
public:
    static constexpr int kQuantities = 5;

    // Makes the section's controls, bottom edge at `bottom`, between `left`
    // and `right`, showing the units of `prefs`.
    WPrefsUnits(float left, float right, float bottom, const WPrefs& prefs);
    // Adds them to `parent`, which owns them from then on.
    void AddTo(BView* parent);

    // The width the section needs: its two columns of labels and menus.
    static float NeededWidth();
    // The width the presets' row needs: the label and the two buttons,
    // as wide as their texts.
    float PresetsWidth() const;
    // The top edge of the section.
    float Top() const { return fTop; }
    // Whether the controls hold what `prefs` holds.
    bool Matches(const WPrefs& prefs) const;
    // Copies the controls into `prefs`.
    void Apply(WPrefs* prefs) const;
    // Marks the units of the preset in every menu.
    void SetPreset(bool metric);
    // The Metric box now says `metric`: each menu of a setting that follows
    // it, and that the user left alone, shows the unit it follows now.
    void FollowSwitch(bool metric, const WPrefs& prefs);

    BMenuField* fields[kQuantities] = {};
    BButton* metricButton = nullptr;
    BButton* imperialButton = nullptr;
    BStringView* label = nullptr;

private:
    // The value that would be stored for quantity `q` given `prefs`.
    int32 _Chosen(int q, const WPrefs& prefs) const;

    float fTop = 0;
    float fPresetsWidth = 0;
    // The unit each menu showed when the window opened, and whether a
    // preset has been applied since.
    int32 fShownAtOpen[kQuantities] = {};
    bool fPreset = false;
};
