// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WForecastChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "desktop/WPictures.h"
#include "interface/Bitmap.h"
#include "interface/InterfaceDefs.h"
#include "locale/Translate.h"

// Draws a weather outlook as a two-day chart above a list of days, and fills in a few related
// texts. SetOutlook stores the outlook, finds the first hour to show and computes the temperature
// scale; Draw then works from that stored state alone. Positions go through _X and _Y, which read
// the view's current bounds, so the layout follows a resize without recomputing the scale. The
// scale is kept in the display's unit, so the outlook, the first hour and the units must be set
// before _Scale runs. Two free functions format sunrise and sunset and insert the chart into an
// existing page.
const char kOutlookAttribution[] = N_("Weather data by Open-Meteo.com");

namespace
{

// The layout, in units.
constexpr float kAxisLeft = 34;
constexpr float kAxisRight = 30;
constexpr float kPictureSize = 16;
// The strip above the plot holds the pictures and also the axes' unit labels, which are drawn with
// their baseline 4 above the plot.
constexpr float kPlotTop = kPictureSize + 3;
constexpr float kPlotHeight = 64;
constexpr float kHourLabels = 12;
constexpr float kDaysGap = 6;
// The vertical sizes must add up to less than kForecastChartHeight: 19 + 64 + 12 + 6 puts the
// first day row at 101, seven rows of 15 end at 206, and the remaining 14 of the 220 hold the
// attribution.
constexpr float kDayRow = 15;
constexpr int32 kDays = 7;
// The least room between a column's widest text and the next column.
constexpr float kColumnGap = 4;
constexpr float kLabelSize = 10;
// Counted on the place's clock, not from the first hour shown: labels fall at 0, 6, 12 and 18
// o'clock.
constexpr int32 kLabelEvery = 6;
// Degrees per step of the temperature scale.
constexpr double kScaleStep = 5;

// An exact comparison, so a value has to be tested as stored, before any conversion to the
// display's unit.
bool blank(double value)
{
    return value == kBlankOutlook;
}

} // namespace

rgb_color WForecastChart::TempColor()
{
    return make_color(200, 40, 30);
}

rgb_color WForecastChart::FeelsColor()
{
    return make_color(232, 150, 140);
}

rgb_color WForecastChart::BarColor()
{
    return make_color(110, 150, 225);
}

rgb_color WForecastChart::NightColor()
{
    return make_color(222, 226, 238);
}

rgb_color WForecastChart::PlotColor()
{
    return make_color(250, 250, 250);
}

WForecastChart::WForecastChart(BRect frame, uint32 resizingMode)
    : BView(frame, "forecast chart", resizingMode, B_WILL_DRAW)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

// Defined here because the header only forward-declares BBitmap, and destroying the unique_ptr
// members needs the complete type.
WForecastChart::~WForecastChart() = default;

// Takes a share of the outlook and requests a redraw. A null `note` becomes an empty text. Calling
// this again is also how a change of units reaches the scale.
void WForecastChart::SetOutlook(std::shared_ptr<const WOutlook> outlook, time_t now,
                                OutlookUnits units, const char* note)
{
    fOutlook = std::move(outlook);
    fUnits = units;
    fNote = note != nullptr ? note : "";
    fFirst = fOutlook != nullptr ? outlook_hour_from(*fOutlook, now) : 0;
    // The outlook is dropped only when neither hours nor days are left to show. With days but no
    // current hours it stays, and the view draws an empty plot above the day rows instead of the
    // note.
    if (fOutlook != nullptr && fFirst >= fOutlook->hours.size() && fOutlook->days.empty())
        fOutlook.reset();
    _Scale();
    Invalidate();
}

// At most 48, fewer near the outlook's end: with 60 hours stored and fFirst at 20 it gives 40. The
// range check comes first because the unsigned subtraction would wrap if fFirst lay past the end.
// Loops over the chart's hours rely on this count to keep fFirst + i in range.
int32 WForecastChart::ShownHours() const
{
    if (fOutlook == nullptr || fFirst >= fOutlook->hours.size())
        return 0;
    return int32(std::min<size_t>(kChartHours, fOutlook->hours.size() - fFirst));
}

// Covers both temperature and feels-like, so that both lines fit in the plot, and widens the range
// outward to multiples of 5: values from 12.3 to 18.1 give a scale of 10 to 20.
void WForecastChart::_Scale()
{
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (int32 i = 0; i < ShownHours(); i++) {
        const WOutlookHour& hour = fOutlook->hours[fFirst + size_t(i)];
        for (double value : {hour.temp, hour.feelsLike}) {
            if (blank(value))
                continue;
            low = std::min(low, outlook_degrees(value, fUnits));
            high = std::max(high, outlook_degrees(value, fUnits));
        }
    }
    // Still in their starting order only if no hour had a value; a scale of 0 to 10 then stands
    // in.
    if (low > high) {
        fLow = 0;
        fHigh = kScaleStep * 2;
        return;
    }
    fLow = std::floor(low / kScaleStep) * kScaleStep;
    fHigh = std::ceil(high / kScaleStep) * kScaleStep;
    // When every value is the same multiple of 5, floor and ceil meet: 15 alone gives 15 to 15,
    // widened here to 15 to 20. _Y divides by this span, so it must not be zero.
    if (fHigh - fLow < kScaleStep)
        fHigh = fLow + kScaleStep;
}

BRect WForecastChart::PlotFrame() const
{
    BRect bounds = Bounds();
    return BRect(bounds.left + kAxisLeft, bounds.top + kPlotTop, bounds.right - kAxisRight,
                 bounds.top + kPlotTop + kPlotHeight);
}

// A whole number is the left edge of that hour and adding 0.5 gives its middle. The width is
// divided by 48 and not by the hours available, so a short outlook leaves the right side empty
// instead of stretching.
float WForecastChart::_X(double hour) const
{
    BRect plot = PlotFrame();
    return plot.left + float(hour * double(plot.Width()) / kChartHours);
}

// Expects degrees in the display's unit, as fLow and fHigh are. On a scale of 10 to 20, 15 degrees
// lies 32 above the bottom of the 64-unit plot.
float WForecastChart::_Y(double degrees) const
{
    BRect plot = PlotFrame();
    return plot.bottom - float((degrees - fLow) / (fHigh - fLow) * double(plot.Height()));
}

// Uses the same middle-of-hour position and rounding as the line in _DrawChart; change both
// together. `where` is left untouched when the result is false.
bool WForecastChart::TempPoint(int32 index, BPoint* where) const
{
    if (index < 0 || index >= ShownHours())
        return false;
    double temp = fOutlook->hours[fFirst + size_t(index)].temp;
    if (blank(temp))
        return false;
    *where = BPoint(std::round(_X(index + 0.5)), std::round(_Y(outlook_degrees(temp, fUnits))));
    return true;
}

// The view keeps ownership of the returned bitmap. The result is null for an id outside the table,
// or when the picture did not load.
const BBitmap* WForecastChart::_Picture(int32 id)
{
    // The small form of each picture follows its large one.
    int32 small = id + 1;
    if (small < 0 || small >= int32(std::size(fPictures)))
        return nullptr;
    // Marked before loading, so a picture that fails to load is tried once and not again at every
    // redraw.
    if (!fTried[small]) {
        fTried[small] = true;
        fPictures[small] = load_condition_picture(small);
    }
    return fPictures[small].get();
}

// Redraws everything whatever part was asked for. The font size is set first because the helpers
// measure their texts with the view's current font.
void WForecastChart::Draw(BRect /*updateRect*/)
{
    SetFontSize(kLabelSize);
    SetLowColor(ViewColor());
    font_height height;
    GetFontHeight(&height);
    if (fOutlook == nullptr) {
        SetHighColor(make_color(0, 0, 0));
        DrawString(fNote.c_str(), BPoint(Bounds().left + 2, Bounds().top + height.ascent + 2));
        return;
    }
    _DrawChart();
    _DrawDays(PlotFrame().bottom + kHourLabels + kDaysGap);
    SetHighColor(make_color(60, 60, 60));
    // N_ only marks the text for translation; the lookup happens here, at drawing time.
    DrawString(_(kOutlookAttribution),
               BPoint(Bounds().left + 2, Bounds().top + kForecastChartHeight - height.descent - 1));
}

void WForecastChart::_DrawChart()
{
    const WOutlook& outlook = *fOutlook;
    BRect plot = PlotFrame();
    int32 shown = ShownHours();
    font_height height;
    GetFontHeight(&height);
    char text[32];

    SetHighColor(PlotColor());
    FillRect(plot);
    // Night hours, shaded behind everything else.
    SetHighColor(NightColor());
    for (int32 i = 0; i < shown; i++) {
        const WOutlookHour& hour = outlook.hours[fFirst + size_t(i)];
        // An hour whose day or night state is unknown stays unshaded.
        if (hour.knowsDay && !hour.isDay)
            FillRect(BRect(std::round(_X(i)), plot.top, std::round(_X(i + 1)), plot.bottom));
    }
    // The chance of precipitation: bars against the right axis (0-100 %),
    // with the amount over the highest bar of each 3 hours that has any.
    SetHighColor(BarColor());
    for (int32 i = 0; i < shown; i++) {
        double chance = outlook.hours[fFirst + size_t(i)].precipChance;
        if (blank(chance) || chance <= 0)
            continue;
        // Measured from the bottom and capped at 100, so a bar can't rise above the plot: a 25 %
        // chance is 16 units high.
        float top = plot.bottom - float(std::min(chance, 100.0) / 100.0 * plot.Height());
        FillRect(
            BRect(std::round(_X(i)) + 1, std::round(top), std::round(_X(i + 1)) - 1, plot.bottom));
    }
    SetHighColor(make_color(40, 70, 150));
    float labelsEnd = -HUGE_VALF; // where the last amount's text ends
    for (int32 i = 0; i < shown; i += kPictureEvery) {
        double amount = 0, chance = 0;
        int32 at = i;
        // Sums the amounts of the group, counting blanks as nothing, and remembers the hour with
        // the highest chance. The strict comparison keeps the earliest hour on a tie; without any
        // chance the label stays at the group's first hour.
        for (int32 j = i; j < std::min(shown, i + kPictureEvery); j++) {
            const WOutlookHour& hour = outlook.hours[fFirst + size_t(j)];
            if (!blank(hour.precip))
                amount += hour.precip;
            if (!blank(hour.precipChance) && hour.precipChance > chance) {
                chance = hour.precipChance;
                at = j;
            }
        }
        // The limits match the decimals printed below, so an amount that would read as zero gets
        // no label.
        if (outlook_amount(amount, fUnits) < (fUnits == OutlookUnits::Metric ? 0.1 : 0.01))
            continue;
        snprintf(text, sizeof(text), fUnits == OutlookUnits::Metric ? "%.1f" : "%.2f",
                 outlook_amount(amount, fUnits));
        // With the user's decimal separator ("1,4" in German).
        std::string shown = localize_decimal(text);
        float top = plot.bottom - float(std::min(chance, 100.0) / 100.0 * plot.Height());
        float x = _X(at + 0.5) - StringWidth(shown.c_str()) / 2;
        if (x < labelsEnd + 3)
            continue; // no amount over another
        labelsEnd = x + StringWidth(shown.c_str());
        // Over a bar near full height the text would leave the plot, so its baseline is held at
        // least one ascent below the top edge.
        DrawString(shown.c_str(),
                   BPoint(std::round(x), std::round(std::max(top - 2, plot.top + height.ascent))));
    }

    // The temperature scale's lines and labels, the unit above them.
    SetHighColor(make_color(200, 200, 200));
    StrokeRect(plot);
    SetHighColor(make_color(60, 60, 60));
    // The literals are split because a hex escape takes in every hex digit that follows: C and F
    // would otherwise be read as part of the escape.
    const char* degreeUnit = fUnits == OutlookUnits::Metric ? "\xC2\xB0"
                                                              "C"
                                                            : "\xC2\xB0"
                                                              "F";
    for (double degrees : {fLow, fHigh}) {
        snprintf(text, sizeof(text), "%ld", std::lround(degrees));
        float y = _Y(degrees);
        DrawString(text,
                   BPoint(plot.left - 4 - StringWidth(text), std::round(y + height.ascent / 2)));
    }
    DrawString(degreeUnit, BPoint(plot.left - 4 - StringWidth(degreeUnit), plot.top - 4));
    DrawString("100", BPoint(plot.right + 4, plot.top + height.ascent));
    DrawString("0", BPoint(plot.right + 4, plot.bottom));
    DrawString("%", BPoint(plot.right + 4, plot.top - 4));

    // Feels like under the temperature, both through the hours' middles.
    for (int pass = 0; pass < 2; pass++) {
        bool temp = pass == 1;
        SetHighColor(temp ? TempColor() : FeelsColor());
        SetPenSize(temp ? 2 : 1);
        BPoint previous;
        bool have = false;
        for (int32 i = 0; i < shown; i++) {
            const WOutlookHour& hour = outlook.hours[fFirst + size_t(i)];
            double value = temp ? hour.temp : hour.feelsLike;
            if (blank(value)) {
                // Breaks the line at a missing value, so that the next point starts a new stretch
                // instead of being joined across the gap.
                have = false;
                continue;
            }
            BPoint point(std::round(_X(i + 0.5)), std::round(_Y(outlook_degrees(value, fUnits))));
            if (have)
                StrokeLine(previous, point);
            // Round joints and ends, so that the line reaches every hour's
            // point at any scale.
            if (temp)
                FillEllipse(point, 1, 1);
            previous = point;
            have = true;
        }
    }
    // The pen size stays with the view; the tick marks below and the plot's border at the next
    // drawing expect 1.
    SetPenSize(1);

    // A picture every 3 hours above the plot, hour labels under it.
    SetDrawingMode(B_OP_ALPHA);
    for (int32 i = 0; i < shown; i += kPictureEvery) {
        const WOutlookHour& hour = outlook.hours[fFirst + size_t(i)];
        const BBitmap* picture = _Picture(wmo_picture(hour.code, hour.isDay));
        if (picture == nullptr)
            continue;
        // The picture shows the first hour of its group but is centred over all three, at i + 1.5.
        float x = std::round(_X(i + kPictureEvery / 2.0) - kPictureSize / 2);
        DrawBitmap(picture, BRect(x, 0, x + kPictureSize - 1, kPictureSize - 1));
    }
    SetDrawingMode(B_OP_COPY);
    SetHighColor(make_color(60, 60, 60));
    for (int32 i = 0; i < shown; i++) {
        time_t when = outlook.hours[fFirst + size_t(i)].time;
        // Adding the place's offset and splitting the result as UTC gives the hour on the place's
        // clock, whatever zone the computer is set to. With an offset of 7200 seconds, 22:00 UTC
        // becomes hour 0 and is labelled.
        time_t local = when + outlook.utcOffset;
        tm parts;
        if (gmtime_r(&local, &parts) == nullptr || parts.tm_hour % kLabelEvery != 0)
            continue;
        SetHighColor(make_color(200, 200, 200));
        StrokeLine(BPoint(std::round(_X(i)), plot.bottom),
                   BPoint(std::round(_X(i)), plot.bottom + 2));
        SetHighColor(make_color(60, 60, 60));
        outlook_clock_str(when, outlook.utcOffset, ClockForm::Hour, text, sizeof(text));
        // Keeps the first and last labels inside the view, even if they are then no longer centred
        // on their tick.
        float x = std::clamp(_X(i) - StringWidth(text) / 2, Bounds().left,
                             Bounds().right - StringWidth(text));
        DrawString(text, BPoint(std::round(x), plot.bottom + 2 + height.ascent));
    }
}

// Formats all rows first and draws them afterwards, since the column positions depend on the
// widest text of the whole list.
void WForecastChart::_DrawDays(float top)
{
    const WOutlook& outlook = *fOutlook;
    font_height height;
    GetFontHeight(&height);
    float left = Bounds().left + 2;
    size_t today = 0;
    const WOutlookDay* first = fFirst < outlook.hours.size()
                                   ? outlook_day_of(outlook, outlook.hours[fFirst].time)
                                   : nullptr;
    // outlook_day_of must return an element of outlook.days for this subtraction to give an index.
    // Without a current hour or a matching day the list starts at the first stored day.
    if (first != nullptr)
        today = size_t(first - outlook.days.data());
    // The texts of each row: day, high / low, chance and amount, gust.
    struct DayTexts {
        const WOutlookDay* day;
        char name[32], temps[64], wet[64], gust[64];
    };
    std::vector<DayTexts> rows;
    for (size_t i = today; i < outlook.days.size() && rows.size() < size_t(kDays); i++) {
        // The reference holds only until the next emplace_back, which may move the rows.
        DayTexts& texts = rows.emplace_back();
        texts.day = &outlook.days[i];
        // Each value has its own buffer because two formatted results are in use within one
        // snprintf call.
        char high[16], low[16], chance[16], amount[16], gust[16];
        outlook_day_str(*texts.day, texts.name, sizeof(texts.name));
        snprintf(texts.temps, sizeof(texts.temps), "%s / %s",
                 outlook_temp_str(texts.day->high, fUnits, high, sizeof(high)),
                 outlook_temp_str(texts.day->low, fUnits, low, sizeof(low)));
        snprintf(texts.wet, sizeof(texts.wet), "%s, %s",
                 outlook_chance_str(texts.day->precipChance, chance, sizeof(chance)),
                 outlook_amount_str(texts.day->precip, fUnits, amount, sizeof(amount)));
        // TRANSLATORS: a day's strongest gusts in the forecast chart; %s is
        // a speed with its unit ("40 kph").
        snprintf(texts.gust, sizeof(texts.gust), _("gusts %s"),
                 outlook_wind_str(texts.day->gusts, fUnits, gust, sizeof(gust)));
    }
    // Columns: day, picture, high / low, chance and amount, gust; each
    // where it stands in English, or further right when the texts before
    // it are wider (longer day names, another language).
    float columns[] = {0, 42, 62, 142, 232};
    float widths[std::size(columns)] = {0, kPictureSize, 0, 0, 0};
    for (const DayTexts& texts : rows) {
        widths[0] = std::max(widths[0], StringWidth(texts.name));
        widths[2] = std::max(widths[2], StringWidth(texts.temps));
        widths[3] = std::max(widths[3], StringWidth(texts.wet));
    }
    // Runs left to right, since each column builds on the one before it after any shift. A day
    // name 50 wide moves the picture from 42 to 54, and the temperatures from 62 to 74. The last
    // column needs no width because nothing follows it.
    for (size_t i = 1; i < std::size(columns); i++)
        columns[i] = std::max(columns[i], std::ceil(columns[i - 1] + widths[i - 1] + kColumnGap));
    for (size_t row = 0; row < rows.size(); row++) {
        const DayTexts& texts = rows[row];
        float y = top + float(row) * kDayRow;
        // Centres the text in its row: with an ascent of 9 and a descent of 2 the baseline is 11
        // below the row's top.
        float baseline = std::round(y + (kDayRow + height.ascent - height.descent) / 2);
        SetHighColor(make_color(0, 0, 0));
        DrawString(texts.name, BPoint(left + columns[0], baseline));
        SetDrawingMode(B_OP_ALPHA);
        // A row stands for a whole day, so the daytime form of the picture is always requested.
        if (const BBitmap* picture = _Picture(wmo_picture(texts.day->code, true)))
            DrawBitmap(picture, BRect(left + columns[1], y, left + columns[1] + kPictureSize - 1,
                                      y + kPictureSize - 1));
        SetDrawingMode(B_OP_COPY);
        DrawString(texts.temps, BPoint(left + columns[2], baseline));
        SetHighColor(make_color(40, 70, 150));
        DrawString(texts.wet, BPoint(left + columns[3], baseline));
        SetHighColor(make_color(0, 0, 0));
        DrawString(texts.gust, BPoint(left + columns[4], baseline));
    }
}

// Both buffers must hold `size` bytes. They are set to "?" first, so a null outlook, a day not
// found or a time of 0 leaves that text in place; one of the two can be known without the other.
void outlook_sun_strs(const WOutlook* outlook, time_t now, char* sunrise, char* sunset, size_t size)
{
    snprintf(sunrise, size, "?");
    snprintf(sunset, size, "?");
    const WOutlookDay* day = outlook != nullptr ? outlook_day_of(*outlook, now) : nullptr;
    if (day == nullptr)
        return;
    if (day->sunrise != 0)
        outlook_clock_str(day->sunrise, outlook->utcOffset, ClockForm::Minute, sunrise, size);
    if (day->sunset != 0)
        outlook_clock_str(day->sunset, outlook->utcOffset, ClockForm::Minute, sunset, size);
}

WForecastChart* add_outlook_chart(BView* page, BView* below, float margin)
{
    BRect frame = page->Bounds();
    frame.InsetBy(margin, 0);
    frame.top += margin / 2;
    // A BRect includes its last unit, hence the 1 subtracted for a height of 220.
    frame.bottom = frame.top + kForecastChartHeight - 1;
    auto* chart = new WForecastChart(frame, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    page->AddChild(chart);
    float step = frame.bottom + margin / 2 - below->Frame().top;
    below->MoveBy(0, step);
    // Shrinks `below` by the distance it moved, so its bottom edge stays put. With a margin of 10,
    // a page starting at 0 and `below` at 10, the chart covers 5 to 224 and `below` moves down 219
    // and loses 219 in height.
    below->ResizeBy(0, -step);
    return chart;
}
