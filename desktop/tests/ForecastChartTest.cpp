// SPDX-License-Identifier: GPL-3.0-or-later
// The Forecast tab's chart on the headless display, at 1x and 2x: the
// temperature line passes through the points of a known answer, night
// hours are shaded, the chance of rain stands as bars. With
// NIMBOLO_CHART_SHOTS set to a folder, the chart is saved there as
// forecast-chart-96dpi.png and forecast-chart-192dpi.png.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "desktop/WForecastChart.h"
#include "interface/Window.h"
#include "interface/tests/HeadlessTestSupport.h"
#include "server/Png.h"

using namespace test;

namespace
{

std::shared_ptr<const WOutlook> sample_outlook()
{
    std::ifstream in(std::string(NIMBOLO_SAMPLE_SERVICE) + "/v1/forecast/KSEA.json");
    std::ostringstream text;
    text << in.rdbuf();
    std::string answer = text.str();
    auto outlook = std::make_shared<WOutlook>();
    if (parse_outlook(answer.data(), answer.size(), outlook.get()) != WOutlookParse::Read)
        return nullptr;
    return outlook;
}

class ForecastChartTest : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override { use_headless_display(); }
    void TearDown() override
    {
        if (fWindow != nullptr)
            quit(fWindow);
        wait_idle();
        DisplayServer::Get()->SetDisplayScale(display::Scale());
    }

    std::unique_ptr<display::Scale> fScale;
    BWindow* fWindow = nullptr;
};

} // namespace

TEST_P(ForecastChartTest, TheTemperatureLinePassesThroughTheAnswersPoints)
{
    std::shared_ptr<const WOutlook> outlook = sample_outlook();
    ASSERT_NE(outlook, nullptr);
    display::Scale scale = display::Scale::FromFactor(GetParam());
    DisplayServer::Get()->SetDisplayScale(scale);
    BRect frame(100, 100, 100 + 379, 100 + kForecastChartHeight - 1);
    fWindow = new BWindow(frame, "chart", B_TITLED_WINDOW, B_NOT_RESIZABLE);
    auto* chart = new WForecastChart(fWindow->Bounds(), B_FOLLOW_ALL);
    ASSERT_TRUE(fWindow->Lock());
    fWindow->AddChild(chart);
    // From 2 pm on the first day, Seattle time: a night in the middle.
    time_t now = outlook->hours[14].time + 600;
    chart->SetOutlook(outlook, now, OutlookUnits::Metric, "");
    fWindow->Unlock();
    fWindow->Show();
    wait_idle();

    ASSERT_EQ(chart->FirstHour(), 14u);
    ASSERT_EQ(chart->ShownHours(), kChartHours);
    BRect plot = chart->PlotFrame();
    auto at = [&](BPoint p) {
        return window_pixel(fWindow, int32(std::lround(scale.ToPixels(p.x))),
                            int32(std::lround(scale.ToPixels(p.y))));
    };
    double low = 1e9, high = -1e9;
    for (int32 i = 0; i < kChartHours; i++) {
        double t = outlook->hours[14 + size_t(i)].temp;
        low = std::min(low, t);
        high = std::max(high, t);
        BPoint point;
        ASSERT_TRUE(chart->TempPoint(i, &point)) << i;
        // The point is where the scale puts the hour's temperature...
        EXPECT_NEAR(point.x, plot.left + (i + 0.5) * plot.Width() / kChartHours, 0.51) << i;
        EXPECT_GE(point.y, plot.top) << i;
        EXPECT_LE(point.y, plot.bottom) << i;
        // ... and the line goes through it.
        rgb_color c = at(point);
        EXPECT_TRUE(same_rgb(c, WForecastChart::TempColor(), 40))
            << "hour " << i << " at " << point.x << "," << point.y << ": " << int(c.red) << ","
            << int(c.green) << "," << int(c.blue);
    }
    // The warmest hour stands highest, the coldest lowest.
    BPoint warm, cold;
    for (int32 i = 0; i < kChartHours; i++) {
        double t = outlook->hours[14 + size_t(i)].temp;
        BPoint p;
        ASSERT_TRUE(chart->TempPoint(i, &p));
        if (t == high)
            warm = p;
        if (t == low)
            cold = p;
    }
    EXPECT_LT(warm.y, cold.y);

    // A night hour is shaded near the plot's top (above the bars and the
    // line there), a day hour is not.
    int32 night = -1, day = -1;
    for (int32 i = 0; i < kChartHours; i++) {
        const WOutlookHour& hour = outlook->hours[14 + size_t(i)];
        if (night < 0 && !hour.isDay)
            night = i;
        if (day < 0 && hour.isDay)
            day = i;
    }
    ASSERT_GE(night, 0);
    ASSERT_GE(day, 0);
    auto top_of = [&](int32 hour) {
        return BPoint(plot.left + (hour + 0.5f) * plot.Width() / kChartHours, plot.top + 2);
    };
    EXPECT_TRUE(same_rgb(at(top_of(night)), WForecastChart::NightColor(), 2));
    EXPECT_TRUE(same_rgb(at(top_of(day)), WForecastChart::PlotColor(), 2));
    // The chance of rain of the first hour stands as a bar at the bottom.
    EXPECT_TRUE(same_rgb(at(BPoint(plot.left + 0.5f * plot.Width() / kChartHours, plot.bottom - 1)),
                         WForecastChart::BarColor(), 2));

    if (const char* folder = getenv("NIMBOLO_CHART_SHOTS")) {
        display::OwnedPixels pixels;
        ASSERT_TRUE(DisplayServer::Get()->CopyWindow(fWindow->DisplayId(), &pixels));
        std::string path = std::string(folder) + "/forecast-chart-" +
                           std::to_string(int(96 * GetParam())) + "dpi.png";
        EXPECT_EQ(display::write_png(path.c_str(), pixels.Buffer(), display::PngAlpha::Opaque),
                  B_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ForecastChartTest, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param == 1.0f ? std::string("At96dpi")
                                                       : std::string("At192dpi");
                         });

TEST(ForecastChart, SunriseAndSunsetOfTodayOnThePlacesClock)
{
    std::shared_ptr<const WOutlook> outlook = sample_outlook();
    ASSERT_NE(outlook, nullptr);
    char sunrise[32], sunset[32];
    outlook_sun_strs(outlook.get(), outlook->hours[12].time, sunrise, sunset, sizeof(sunrise));
    EXPECT_STREQ(sunrise, "8:02 am");
    EXPECT_STREQ(sunset, "4:16 pm");
    outlook_sun_strs(nullptr, 0, sunrise, sunset, sizeof(sunrise));
    EXPECT_STREQ(sunrise, "?");
    EXPECT_STREQ(sunset, "?");
}
