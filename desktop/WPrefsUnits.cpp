// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WPrefsUnits.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/Message.h"
#include "interface/Button.h"
#include "interface/Font.h"
#include "interface/MenuField.h"
#include "interface/StringView.h"
#include "locale/Translate.h"
#include "settings/WPrefs.h"
#include "weather/UnitTexts.h"
#include "weather/Units.h"

namespace
{

constexpr uint32 kMsgUnitChosen = four_cc("wpuc");
constexpr float kButtonWidth = 74;
constexpr float kButtonHeight = 23;
constexpr float kRowGap = 4;
constexpr float kColumnGap = 6;
constexpr float kLabelGap = 6;

// The quantities in the order of kUnitFieldLabels.
enum Quantity { kTemp, kWind, kPressure, kVis, kPrecip };

// One row per quantity. `field` points to a member of WPrefs, so the same loops read and write
// each setting through `prefs.*field`. `names` is indexed by unit number, and the loops over it
// start at 1, so `count` is one more than the number of menu items.
struct QuantityMenu {
    int32 WPrefs::*field;
    const char* const* names;
    int32 count;
};

// The rows must keep the order of Quantity, because the same q also indexes `fields`,
// `fShownAtOpen` and kUnitFieldLabels.
const QuantityMenu kMenus[WPrefsUnits::kQuantities] = {
    {&WPrefs::opTempUnit, kTempUnitNames, int32(TempUnit::Count)},
    {&WPrefs::opWindUnit, kWindUnitNames, int32(WindUnit::Count)},
    {&WPrefs::opPressureUnit, kPressureUnitWords, int32(PressureUnit::Count)},
    {&WPrefs::opVisUnit, kDistanceUnitNames, int32(DistanceUnit::Count)},
    {&WPrefs::opPrecipUnit, kPrecipUnitWords, int32(PrecipUnit::Count)},
};

// The units of `units` in the order of the quantities.
void unit_values(const WUnits& units, int32 (&values)[WPrefsUnits::kQuantities])
{
    values[kTemp] = int32(units.temp);
    values[kWind] = int32(units.wind);
    values[kPressure] = int32(units.pressure);
    values[kVis] = int32(units.distance);
    values[kPrecip] = int32(units.precip);
}

// Reads the unit number from the marked item's message. With no item marked the result is 0, the
// number a setting that follows the switch is stored as.
int32 marked_value(const BMenuField* field)
{
    BMenuItem* marked = field->Menu()->FindMarked();
    int32 value = 0;
    if (marked != nullptr && marked->Message() != nullptr)
        (void)marked->Message()->FindInt32("unit", &value);
    return value;
}

void mark_value(BMenuField* field, int32 value)
{
    // Item i names unit i + 1 (0 follows the switch and has no item).
    BMenu* menu = field->Menu();
    // Every item is set, so the earlier mark goes away: value 3 marks item 2 and unmarks the rest,
    // and value 0 leaves none marked.
    for (int32 i = 0; i < menu->CountItems(); i++)
        menu->ItemAt(i)->SetMarked(i == value - 1);
    field->Invalidate();
}

// Two columns: temperature, visibility and precipitation on the left,
// wind and pressure on the right.
const int kColumns[2][3] = {{kTemp, kVis, kPrecip}, {kWind, kPressure, -1}};

struct Column {
    float divider; // where the labels end, as wide as the widest one
    float width;   // with the box of the widest unit
};

// Measures the translated texts in the plain font. NeededWidth and the constructor both use it, so
// the width asked for agrees with the layout. The -1 in kColumns is an empty cell and is skipped.
Column column_of(int c)
{
    float label = 0;
    float unit = 0;
    for (int q : kColumns[c]) {
        if (q < 0)
            continue;
        label = std::max(label, be_plain_font->StringWidth(_(kUnitFieldLabels[q])));
        for (int32 value = 1; value < kMenus[q].count; value++)
            unit = std::max(unit, be_plain_font->StringWidth(_(kMenus[q].names[value])));
    }
    // A widest label of 61.3 gives 62 + 6 = 68.
    float divider = std::ceil(label) + kLabelGap;
    return Column{divider, divider + BMenuField::BoxWidth(unit)};
}

} // namespace

// Covers the two columns of menus only; the row of presets is measured in the constructor and
// reported by PresetsWidth.
float WPrefsUnits::NeededWidth()
{
    return column_of(0).width + kColumnGap + column_of(1).width;
}

WPrefsUnits::WPrefsUnits(float left, float right, float bottom, const WPrefs& prefs)
{
    int32 shown[kQuantities];
    unit_values(units_of(&prefs), shown);

    // At font size 12 this is 15 + 8 = 23, and the rows then start 3 * 23 + 2 * 4 = 77 above
    // `bottom`.
    float rowHeight = std::ceil(be_plain_font->Size() * 1.2f) + 8;
    float rowsTop = bottom - 3 * rowHeight - 2 * kRowGap;
    for (int c = 0; c < 2; c++) {
        Column column = column_of(c);
        // The left column keeps to the left edge, the right one to the right.
        float x = c == 0 ? left : right - column.width;
        uint32 follow = (c == 0 ? B_FOLLOW_LEFT : B_FOLLOW_RIGHT) | B_FOLLOW_BOTTOM;
        for (int row = 0; row < 3; row++) {
            int q = kColumns[c][row];
            if (q < 0)
                continue;
            auto* menu = new BPopUpMenu("");
            // Items are added in unit order from 1, which mark_value relies on when it finds a
            // unit by its position.
            for (int32 value = 1; value < kMenus[q].count; value++) {
                auto* message = new BMessage(kMsgUnitChosen);
                message->AddInt32("unit", value);
                menu->AddItem(new BMenuItem(_(kMenus[q].names[value]), message));
            }
            float top = rowsTop + float(row) * (rowHeight + kRowGap);
            BRect frame(x, top, x + column.width, top + rowHeight - 1);
            fields[q] =
                new BMenuField(frame, "", _(kUnitFieldLabels[q]), menu, column.divider, follow);
            mark_value(fields[q], shown[q]);
            // Kept as the baseline against which _Chosen and FollowSwitch tell a menu left alone
            // from one the user changed.
            fShownAtOpen[q] = shown[q];
        }
    }

    // The presets at the right, as wide as their labels, the section's
    // label at the left; the label names the presets to a reader.
    float presetsTop = rowsTop - kRowGap - kButtonHeight;
    // A provisional frame: the sizes depend on the translated texts, so the controls are made
    // first, then measured and placed.
    BRect nowhere(0, 0, kButtonWidth, kButtonHeight);
    label = new BStringView(nowhere, "", _(kUnitsLabel), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    imperialButton = new BButton(nowhere, "", _(kImperialPreset), new BMessage(kMsgUnitsImperial),
                                 B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    metricButton = new BButton(nowhere, "", _(kMetricPreset), new BMessage(kMsgUnitsMetric),
                               B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    float labelWidth = 0;
    label->GetPreferredSize(&labelWidth, nullptr);
    label->MoveTo(left, presetsTop);
    label->ResizeTo(labelWidth, kButtonHeight);
    // `edge` moves left as buttons are placed. With `right` at 400 and both buttons 74 wide,
    // imperial starts at 326 and metric at 246, and `edge` ends at 240.
    float edge = right;
    for (BButton* button : {imperialButton, metricButton}) {
        float width = kButtonWidth;
        button->GetPreferredSize(&width, nullptr);
        width = std::max(width, kButtonWidth);
        button->MoveTo(edge - width, presetsTop);
        button->ResizeTo(width, kButtonHeight);
        button->SetAccessibleLabel(label);
        edge -= width + kColumnGap;
    }
    // `right - edge` already holds a gap for each button; the added kColumnGap keeps the label
    // clear of them.
    fPresetsWidth = labelWidth + 1 + kColumnGap + (right - edge);
    fTop = presetsTop;
}

void WPrefsUnits::AddTo(BView* parent)
{
    // The keyboard order: the presets, then the menus by rows.
    parent->AddChild(label);
    parent->AddChild(metricButton);
    parent->AddChild(imperialButton);
    for (int q : {kTemp, kWind, kVis, kPressure, kPrecip})
        parent->AddChild(fields[q]);
}

float WPrefsUnits::PresetsWidth() const
{
    return fPresetsWidth;
}

// Gives the value to store for a quantity. With 0 stored and unit 2 shown, a menu still at 2 gives
// 0, and one changed to 3 gives 3. After a preset, unit 2 gives 2, so the choice becomes explicit.
int32 WPrefsUnits::_Chosen(int q, const WPrefs& prefs) const
{
    int32 chosen = marked_value(fields[q]);
    int32 stored = prefs.*kMenus[q].field;
    // Left as it was shown: a setting that follows the switch goes on
    // following it.
    if (!fPreset && chosen == fShownAtOpen[q] && stored == 0)
        return 0;
    return chosen;
}

// Compares the record with what Apply would write to it, so a menu showing a unit for a stored 0
// does not count as a change.
bool WPrefsUnits::Matches(const WPrefs& prefs) const
{
    for (int q = 0; q < kQuantities; q++) {
        if (_Chosen(q, prefs) != prefs.*kMenus[q].field)
            return false;
    }
    return true;
}

void WPrefsUnits::Apply(WPrefs* prefs) const
{
    int32 chosen[kQuantities];
    for (int q = 0; q < kQuantities; q++)
        chosen[q] = _Chosen(q, *prefs);
    for (int q = 0; q < kQuantities; q++)
        prefs->*kMenus[q].field = chosen[q];
}

// Changes only the menus and the flag; the record keeps its settings until Apply.
void WPrefsUnits::SetPreset(bool metric)
{
    int32 values[kQuantities];
    unit_values(preset_units(metric), values);
    for (int q = 0; q < kQuantities; q++)
        mark_value(fields[q], values[q]);
    fPreset = true;
}

// Shows the units of the switch's new position in the menus that follow it. A preset has set every
// menu explicitly, so none follows after one.
void WPrefsUnits::FollowSwitch(bool metric, const WPrefs& prefs)
{
    if (fPreset)
        return;
    int32 values[kQuantities];
    unit_values(classic_units(metric), values);
    for (int q = 0; q < kQuantities; q++) {
        // Skips a quantity with a unit of its own in the record, and one whose menu the user has
        // changed but not yet saved.
        if (prefs.*kMenus[q].field != 0 || marked_value(fields[q]) != fShownAtOpen[q])
            continue;
        mark_value(fields[q], values[q]);
        // The baseline must move with the mark. If the mark went from 1 to 2 and the baseline
        // stayed at 1, _Chosen would take 2 for the user's pick and the setting would stop
        // following the switch.
        fShownAtOpen[q] = values[q];
    }
}
