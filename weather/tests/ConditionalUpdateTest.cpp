// SPDX-License-Identifier: GPL-3.0-or-later
// Conditional and compressed fetches of the update against nginx on
// loopback, which keeps connections, sends ETag and Last-Modified, answers
// 304 for a page that has not changed, and gzips what it is told to.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http/tests/Peers.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace
{

const char kAlerts[] = R"({"type":"FeatureCollection","features":[]})";

// The status of each request in nginx's access log, in order.
std::vector<int> logged_statuses(const std::string& log)
{
    std::vector<int> statuses;
    size_t at = 0;
    while ((at = log.find("\" ", at)) != std::string::npos) {
        statuses.push_back(atoi(log.c_str() + at + 2));
        at = log.find('\n', at);
        if (at == std::string::npos)
            break;
    }
    return statuses;
}

class ConditionalUpdate : public RecordTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Error().empty()) << server.Error();
        std::string www = server.Dir() + "/www";
        for (const char* dir : {"/metar", "/zone", "/zone/wa", "/alerts"})
            mkdir((www + dir).c_str(), 0755);
        ASSERT_TRUE(server.Put("/metar/KSEA.TXT",
                               peers::read_file(std::string(NIMBOLO_SAMPLE_SERVICE) +
                                                "/data/observations/metar/stations/KSEA.TXT")));
        ASSERT_TRUE(server.Put("/zone/wa/waz558.txt",
                               peers::read_file(std::string(NIMBOLO_SAMPLE_SERVICE) +
                                                "/data/forecasts/zone/wa/waz558.txt")));
        ASSERT_TRUE(server.Put("/alerts/WAZ558.json", kAlerts));
        std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
        copy_setting(prefs.opMetarServer, (base + "/metar/{STATION}.TXT").c_str());
        copy_setting(prefs.opIwinServer, (base + "/zone/{st}/{zone}.txt").c_str());
        copy_setting(prefs.opAlertServer, (base + "/alerts/{ZONE}.json").c_str());
        copy_setting(prefs.opLocCode, "KSEA");
        copy_setting(prefs.opLocZone, "WAZ558");
        Start();
    }

    peers::Nginx server{nullptr, "    types { text/plain txt TXT; application/geo+json json; }\n"
                                 "    gzip on; gzip_min_length 0;\n"
                                 "    gzip_types text/plain application/geo+json;\n"};
};

} // namespace

TEST_F(ConditionalUpdate, AnUnchangedServiceAnswers304AndNothingIsRedrawn)
{
    RunUpdate();
    EXPECT_EQ(view.Count(), 3) << "the report, the forecast and the alerts";
    ASSERT_EQ(record->status.code, WStatusCode::Observed) << record->status.text;
    ASSERT_EQ(record->status.forecast, WForecastCode::Current) << record->status.forecastText;
    ASSERT_EQ(record->status.alerts, WAlertCode::Current) << record->status.alertText;
    std::string forecast = record->GetForeStr();
    int32 temp = record->temp;
    time_t checked = record->status.checked;
    EXPECT_NE(checked, 0);

    RunUpdate();
    EXPECT_EQ(view.Count(), 3) << "a page that has not changed is not redrawn";
    EXPECT_EQ(logged_statuses(server.AccessLog()), (std::vector<int>{200, 200, 200, 304, 304, 304}))
        << server.AccessLog();
    EXPECT_EQ(record->status.code, WStatusCode::Observed);
    EXPECT_EQ(record->temp, temp);
    EXPECT_EQ(record->GetForeStr(), forecast);
    EXPECT_EQ(record->status.alerts, WAlertCode::Current);
    EXPECT_GE(record->status.checked, checked);
    // The status line tells that the report held was checked again.
    char line[kStatusLineSize];
    record->GetStatusStr(line, sizeof(line));
    EXPECT_NE(std::string(line).find(", checked under 1 min ago"), std::string::npos) << line;

    // The second update asked with the values the first replies gave.
    std::string log = server.AccessLog();
    EXPECT_EQ(log.find("HEAD"), std::string::npos) << log;
}

TEST_F(ConditionalUpdate, AChangedPageComesWholeAndABlankedRecordAsksWithoutConditions)
{
    RunUpdate();
    ASSERT_EQ(view.Count(), 3);
    // A new forecast (of another size: nginx's validators are the file's
    // time in seconds and its size): only its page comes again.
    std::string page = peers::read_file(server.Dir() + "/www/zone/wa/waz558.txt");
    size_t today = page.find(".TODAY...Rain.");
    ASSERT_NE(today, std::string::npos);
    page.replace(today, 14, ".TODAY...Heavy snow.");
    ASSERT_TRUE(server.Put("/zone/wa/waz558.txt", page));
    RunUpdate();
    EXPECT_EQ(view.Count(), 4) << "the forecast alone redrawn";
    EXPECT_NE(std::string(record->GetForeStr()).find("Heavy snow."), std::string::npos)
        << record->GetForeStr();
    // The Update command blanks the record first: every page is then asked
    // for without a condition.
    {
        WSemHolder hold(record->sem);
        record->BlankInfo();
    }
    RunUpdate();
    std::vector<int> statuses = logged_statuses(server.AccessLog());
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 304, 200, 304, 200, 200, 200}))
        << server.AccessLog();
    EXPECT_EQ(record->temp, 9) << "the report read again";
}
