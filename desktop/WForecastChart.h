// SPDX-License-Identifier: GPL-3.0-or-later
// The Forecast tab's picture of the outlook (weather/WOutlook.h): a chart
// of the next 48 hours — the temperature as a line, the feels-like
// temperature fainter, the chance of precipitation as bars with their
// amounts, night hours shaded, a condition picture every 3 hours, hour
// labels and the axes' units — the next 7 days as rows (day, picture,
// high and low, chance and amount, strongest gust), and the attribution
// the data's licence asks for.
//
// The view computes its layout (Layout, TempPoint) apart from drawing it,
// so that tests can find where the line must pass. It draws with the
// toolkit's painter in units, which the display server maps to pixels at
// its scale.
//
// Ownership: the view shares the outlook it shows (it is never changed in
// place, WWeather.h), so it draws without the weather record's lock.
// Threads: the window's thread.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "interface/View.h"
#include "weather/OutlookStrings.h"

class BBitmap;

constexpr int32 kChartHours = 48;
constexpr int32 kPictureEvery = 3;
// The height the view needs for the chart, the days and the attribution.
constexpr float kForecastChartHeight = 220;

extern const char kOutlookAttribution[]; // "Weather data by Open-Meteo.com"

class WForecastChart : public BView
{
public:
    WForecastChart(BRect frame, uint32 resizingMode);
    ~WForecastChart() override;

    // Shows `outlook` from the hour that holds `now` on, in `units`; with
    // no outlook (null, or none of its hours left), `note` says why.
    void SetOutlook(std::shared_ptr<const WOutlook> outlook, time_t now, OutlookUnits units,
                    const char* note);

    void Draw(BRect updateRect) override;

    // The plot's frame (inside the axes) in the view's coordinates.
    BRect PlotFrame() const;
    // Where the temperature line passes at hour `index` of the chart (0 is
    // the hour that holds `now`); false when the hour has no temperature.
    bool TempPoint(int32 index, BPoint* where) const;
    // The first hour shown, an index of the outlook's hours.
    size_t FirstHour() const { return fFirst; }
    int32 ShownHours() const;

    // The colours, for tests.
    static rgb_color TempColor();
    static rgb_color FeelsColor();
    static rgb_color BarColor();
    static rgb_color NightColor();
    static rgb_color PlotColor();

private:
    // The temperature scale: lo..hi in the display's unit.
    void _Scale();
    float _X(double hour) const;
    float _Y(double degrees) const;
    const BBitmap* _Picture(int32 id);
    void _DrawChart();
    void _DrawDays(float top);

    std::shared_ptr<const WOutlook> fOutlook;
    OutlookUnits fUnits = OutlookUnits::Metric;
    std::string fNote;
    size_t fFirst = 0;
    double fLow = 0;
    double fHigh = 10;
    // The small pictures by id, loaded on first use.
    std::unique_ptr<BBitmap> fPictures[20];
    bool fTried[20] = {};
};

// The height the zone's text keeps under the chart at the least.
constexpr float kMinZoneText = 48;

// Puts a chart at the top of `page`, `margin` in from its sides, and moves
// `below` (the zone text's scroll view, which follows all sides) down
// under it. The page owns the chart.
WForecastChart* add_outlook_chart(BView* page, BView* below, float margin);

// The "Sunrise:" and "Sunset:" values of today at the place, on its clock
// ("7:58 am"); "?" when the outlook has no such day.
void outlook_sun_strs(const WOutlook* outlook, time_t now, char* sunrise, char* sunset,
                      size_t size);
