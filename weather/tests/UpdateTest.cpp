// SPDX-License-Identifier: GPL-3.0-or-later
// The update cycle against weather services on loopback: the sample
// service of nimbolo-cli serve, scripted services and tinyproxy.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include "http/tests/Peers.h"
#include "settings/WPlaces.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace updatetest;
using namespace std::chrono_literals;

namespace
{

constexpr char kSeattle[] = "KSEA 221553Z 19014G24KT 6SM -RA BR BKN014 OVC025 09/07 A2967 RMK AO2";
constexpr char kSeattleZone[] = "WAZ555>558-230000-";

std::string read_text(const std::string& path)
{
    return peers::read_file(path);
}

// The port of nimbolo-cli serve's "listening on http://127.0.0.1:PORT/"
// line; 0 before it.
uint16 listening_port(const std::string& log)
{
    const std::string kSaid = "listening on http://127.0.0.1:";
    size_t at = log.find(kSaid);
    if (at == std::string::npos)
        return 0;
    size_t end = log.find('/', at + kSaid.size());
    if (end == std::string::npos)
        return 0;
    return uint16(std::strtoul(log.substr(at + kSaid.size(), end - at - kSaid.size()).c_str(),
                               nullptr, 10));
}

// The forecast parse_iwin makes of a page, for comparison.
std::string forecast_of(const std::string& page, const char* zone)
{
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    WWeather record(&prefs, nullptr);
    return iwin_extract(&record, zone, page.c_str()).get();
}

class UpdateCycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(update_thread_running()) << "an update thread of another test still runs";
        prefs.opMetric = false;
        record = std::make_unique<WWeather>(&prefs, &view);
        view.Watch(record.get());
    }

    void TearDown() override
    {
        EXPECT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms))
            << "the update thread did not end";
        view.Watch(nullptr);
        record.reset();
    }

    // Waits for the thread to end and for its messages to be handled.
    void Finish()
    {
        ASSERT_TRUE(eventually([] { return !update_thread_running(); }, 10000ms))
            << "the update thread did not end";
        ASSERT_TRUE(view.Drain());
    }

    WPrefs prefs{WPrefsStorage::MemoryOnly};
    TestView view;
    std::unique_ptr<WWeather> record;
};

// A service that answers every report request with `report` and every
// page request with `page`.
FakeService::Route serve(const std::string& report, const std::string& page)
{
    return [=](const std::string&, const std::string& target) {
        Reply reply;
        reply.body = target.find("mgetmetar") != std::string::npos ? metar_page(report) : page;
        return reply;
    };
}

} // namespace

TEST_F(UpdateCycle, OneUpdatePostsTwiceWithTheReportDecodedInBetween)
{
    // The sample service of nimbolo-cli serve, as a user would run it. On
    // a port of its own choosing: a port found free beforehand may be
    // taken by another test's server before this one listens on it.
    peers::TempDir dir;
    peers::Process service;
    std::string log = dir.Path() + "/serve.log";
    ASSERT_TRUE(service.Start(
        {NIMBOLO_CLI, "serve", "--port", "0", "--root", NIMBOLO_SAMPLE_SERVICE}, log));
    uint16 port = 0;
    ASSERT_TRUE(eventually([&] { return (port = listening_port(peers::read_file(log))) != 0; },
                           10000ms))
        << "the service did not say where it listens: " << peers::read_file(log);
    use_service(prefs, port, "KSEA", "WAZ558");
    prefs.opMetric = true;

    record->Update();
    Finish();

    std::vector<Snapshot> seen = view.Seen();
    ASSERT_EQ(seen.size(), 2u);
    // After the report: decoded (metric). The view looks when it handles
    // the message, and on a kept connection the forecast may be in by
    // then: blank or the zone's product, nothing else.
    std::string page = read_text(std::string(NIMBOLO_SAMPLE_SERVICE) + "/iwin/WA/zone.html");
    EXPECT_EQ(seen[0].temp, 9);
    EXPECT_EQ(seen[0].sky, 5);  // the last sky group, OVC025
    EXPECT_EQ(seen[0].cond, 2); // the first present weather group, -RA
    EXPECT_TRUE(seen[0].fore.empty() || seen[0].fore == forecast_of(page, "WAZ558"))
        << seen[0].fore;
    // After the forecast: the zone's product of the zone page.
    EXPECT_EQ(seen[1].fore, forecast_of(page, "WAZ558"));
    EXPECT_NE(seen[1].fore, kForecastNotAvailable);
    EXPECT_EQ(seen[1].temp, 9);
}

TEST_F(UpdateCycle, UpdateWhileRunningStartsNothingAndAfterItsEndStartsAgain)
{
    std::atomic<bool> release{false};
    std::atomic<int> reports{0};
    FakeService service([&](const std::string&, const std::string& target) {
        // The first report request waits until the test lets it go.
        Reply reply;
        if (target.find("mgetmetar") != std::string::npos) {
            if (reports++ == 0)
                eventually([&] { return release.load(); }, 10000ms);
            reply.body = metar_page(kSeattle);
        } else {
            reply.body = forecast_page(kSeattleZone, ".TODAY...Rain.");
        }
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");

    record->Update();
    thread_id first = find_thread(kUpdateThreadName);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(eventually([&] { return service.Hits().size() == 1; }));
    record->Update();
    record->Update();
    EXPECT_EQ(find_thread(kUpdateThreadName), first);
    release = true;
    Finish();
    EXPECT_EQ(view.Count(), 2);
    EXPECT_EQ(service.Hits().size(), 2u) << "one GET of the report and one of the page";

    record->Update();
    thread_id second = find_thread(kUpdateThreadName);
    EXPECT_NE(second, first);
    Finish();
    EXPECT_EQ(view.Count(), 4);
}

TEST_F(UpdateCycle, NoLocationStartsNothing)
{
    FakeService service(serve(kSeattle, ""));
    use_service(prefs, service.Port(), kNoLocationCode, "------");
    record->Update();
    EXPECT_FALSE(update_thread_running());
    ASSERT_TRUE(view.Drain());
    EXPECT_EQ(view.Count(), 0);
    EXPECT_TRUE(service.Hits().empty());
}

TEST(UpdateRequest, UrlsFromThePreferences)
{
    struct Case {
        const char* metarServer;
        const char* iwinServer;
        const char* code;
        const char* zone;
        bool detailed;
        const char* metarUrl;
        const char* iwinUrl;
    } cases[] = {
        {"http://m/cgi-bin/mgetmetar.pl?cccc=", "http://i/iwin/", "PAFA", "AKZ020", true,
         "http://m/cgi-bin/mgetmetar.pl?cccc=PAFA", "http://i/iwin/AK/zone.html"},
        {"http://m/cgi-bin/mgetmetar.pl?cccc=", "http://i/iwin/", "PAFA", "AKZ020", false,
         "http://m/cgi-bin/mgetmetar.pl?cccc=PAFA", "http://i/iwin/AK/state.html"},
        // Outside the covered states: the state code of two dashes.
        {"http://m/?c=", "http://i/", "EGLL", "------", true, "http://m/?c=EGLL",
         "http://i/--/zone.html"},
        // Templates: the NWS file server, in both cases of each name.
        {"https://tgftp.nws.noaa.gov/data/observations/metar/stations/{STATION}.TXT",
         "https://tgftp.nws.noaa.gov/data/forecasts/zone/{st}/{zone}.txt", "KSEA", "WAZ558", true,
         "https://tgftp.nws.noaa.gov/data/observations/metar/stations/KSEA.TXT",
         "https://tgftp.nws.noaa.gov/data/forecasts/zone/wa/waz558.txt"},
        {"https://a/api/data/metar?ids={station}&format=raw", "http://i/{ST}/{ZONE}/{page}.html",
         "PAFA", "AKZ020", false, "https://a/api/data/metar?ids=pafa&format=raw",
         "http://i/AK/AKZ020/state.html"},
        {"http://m/{STATION}/{ZONE}", "http://i/{page}/{st}{ST}", "EGLL", "------", true,
         "http://m/EGLL/------", "http://i/zone/----"},
        // A template takes the place of the older rule: nothing is appended.
        {"http://m/{STATION}", "http://i/fixed{page}", "KBOS", "MAZ015", true, "http://m/KBOS",
         "http://i/fixedzone"},
        // A brace without a name of the list is no template of that name.
        {"http://m/x", "http://i/{zone}/", "KBOS", "MAZ015", true, "http://m/xKBOS",
         "http://i/maz015/"},
    };
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    for (const Case& c : cases) {
        copy_setting(prefs.opMetarServer, c.metarServer);
        copy_setting(prefs.opIwinServer, c.iwinServer);
        copy_setting(prefs.opLocCode, c.code);
        copy_setting(prefs.opLocZone, c.zone);
        prefs.opDetailed = c.detailed;
        httpThreadData block{};
        ASSERT_TRUE(fill_request(&block, prefs)) << c.zone;
        EXPECT_STREQ(block.metarUrl, c.metarUrl);
        EXPECT_STREQ(block.iwinUrl, c.iwinUrl);
        EXPECT_STREQ(block.station, c.code);
        EXPECT_STREQ(block.zone, c.zone);
    }

    // A server setting that leaves no room for the station code or the
    // page name is refused rather than cut.
    std::string longest(kServerSize - 1, 'x');
    copy_setting(prefs.opMetarServer, longest.c_str());
    httpThreadData block{};
    char problem[kStatusTextSize];
    EXPECT_FALSE(fill_request(&block, prefs, problem, sizeof(problem)));
    EXPECT_STREQ(problem, "The report service address is too long");
    copy_setting(prefs.opMetarServer, "http://m/");
    copy_setting(prefs.opIwinServer, longest.c_str());
    EXPECT_FALSE(fill_request(&block, prefs));
    EXPECT_FALSE(fill_request(&block, prefs, problem, sizeof(problem)));
    EXPECT_STREQ(problem, "The forecast service address is too long");
    // (No expansion is longer than its placeholder, so a template always fits.)

    // Unknown names, and a brace left open, are the user's mistakes, said
    // in words, rather than text sent to the service.
    const struct {
        const char* metar;
        const char* problem;
    } unknown[] = {
        {"http://m/{STATON}.TXT", "Unknown placeholder {STATON} in the report service address"},
        {"http://m/{Station}", "Unknown placeholder {Station} in the report service address"},
        {"http://m/{STATION", "Unknown placeholder {STATION in the report service address"},
        {"http://m/{}", "Unknown placeholder {} in the report service address"},
    };
    copy_setting(prefs.opIwinServer, "http://i/");
    for (const auto& u : unknown) {
        copy_setting(prefs.opMetarServer, u.metar);
        EXPECT_FALSE(fill_request(&block, prefs, problem, sizeof(problem))) << u.metar;
        EXPECT_STREQ(problem, u.problem);
    }
}

TEST(UpdateRequest, AlertUrlFromThePreferences)
{
    const struct {
        const char* server;
        const char* zone;
        const char* url;
    } cases[] = {
        {"https://api.weather.gov/alerts/active?zone={ZONE}", "WAZ558",
         "https://api.weather.gov/alerts/active?zone=WAZ558"},
        {"http://a/{st}/{zone}.json", "AKZ101", "http://a/ak/akz101.json"},
        // Without a placeholder the address is taken as it is.
        {"http://a/alerts.json", "WAZ558", "http://a/alerts.json"},
        // Turned off, or no zone to ask about: nothing is fetched.
        {"", "WAZ558", ""},
        {"https://api.weather.gov/alerts/active?zone={ZONE}", "------", ""},
    };
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    copy_setting(prefs.opLocCode, "KSEA");
    for (const auto& c : cases) {
        copy_setting(prefs.opAlertServer, c.server);
        copy_setting(prefs.opLocZone, c.zone);
        httpThreadData block{};
        block.alertUrl[0] = 'x';
        ASSERT_TRUE(fill_request(&block, prefs)) << c.server;
        EXPECT_STREQ(block.alertUrl, c.url) << c.server;
    }
    char problem[kStatusTextSize];
    httpThreadData block{};
    copy_setting(prefs.opLocZone, "WAZ558");
    copy_setting(prefs.opAlertServer, "http://a/{ZOEN}");
    EXPECT_FALSE(fill_request(&block, prefs, problem, sizeof(problem)));
    EXPECT_STREQ(problem, "Unknown placeholder {ZOEN} in the alert service address");
    copy_setting(prefs.opAlertServer, std::string(kServerSize - 1, 'x').c_str());
    EXPECT_TRUE(fill_request(&block, prefs)); // exactly 1024 characters fit
    // An unknown placeholder where no alerts are fetched stops nothing.
    copy_setting(prefs.opAlertServer, "http://a/{ZOEN}");
    copy_setting(prefs.opLocZone, "------");
    EXPECT_TRUE(fill_request(&block, prefs));
}

// Two towns of the list far from every station: each one's record asks
// the forecast of its own coordinates, whichever is shown.
TEST(UpdateRequest, ATownWithNoStationIsForecastForItsOwnCoordinates)
{
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    copy_setting(prefs.opForecastServer, "http://o/f?lat={LAT}&lon={LON}");
    WPlaceList list;
    for (auto [name, latitude, longitude] :
         {std::tuple{"Outpost", -48.0, -123.5}, std::tuple{"Station Nord", 81.6, -16.7}}) {
        WSavedPlace town;
        copy_setting(town.name, name);
        town.placed = true;
        town.where = WCoordinates{latitude, longitude};
        list.places.push_back(town);
    }
    list.shown = 0;
    set_places(prefs, list);
    WPlace other{};
    copy_setting(other.code, kNoLocationCode);
    copy_setting(other.zone, kNoZoneCode);
    copy_setting(other.name, "Station Nord");
    httpThreadData block{};
    ASSERT_TRUE(fill_request_for(&block, prefs, other));
    EXPECT_STREQ(block.outlookUrl, "http://o/f?lat=81.6&lon=-16.7");
    ASSERT_TRUE(fill_request(&block, prefs));
    EXPECT_STREQ(block.outlookUrl, "http://o/f?lat=-48&lon=-123.5");
}

TEST(UpdateRequest, AProxyPortOutOfRangeIsRefusedNotWrapped)
{
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    copy_setting(prefs.opLocCode, "KSEA");
    copy_setting(prefs.opProxyServer, "proxy.example");
    const struct {
        bool useProxy;
        int32 port;
        bool filled;
        uint16 proxyPort;
    } cases[] = {
        {true, 3128, true, 3128},  {true, 1, true, 1},         {true, 65535, true, 65535},
        {true, 70000, false, 0},   {true, 65536, false, 0},    {true, 0, false, 0},
        {true, -1, false, 0},      {true, INT32_MIN, false, 0},
        // Without the proxy its port is not looked at.
        {false, 70000, true, 0},
    };
    for (const auto& c : cases) {
        prefs.opUseProxy = c.useProxy;
        prefs.opProxyPort = c.port;
        httpThreadData block{};
        char problem[kStatusTextSize];
        EXPECT_EQ(fill_request(&block, prefs, problem, sizeof(problem)), c.filled) << c.port;
        if (c.filled) {
            EXPECT_EQ(block.proxyPort, c.proxyPort) << c.port;
        } else {
            EXPECT_EQ(std::string(problem),
                      "The proxy port " + std::to_string(c.port) +
                          " is not usable: a port goes from 1 to 65535");
        }
    }
}

TEST(UpdateRequest, HostOfAUrl)
{
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"https://tgftp.nws.noaa.gov/data/x.TXT", "tgftp.nws.noaa.gov"},
        {"http://127.0.0.1:8080/cgi-bin/mgetmetar.pl?cccc=KSEA", "127.0.0.1"},
        {"http://user:pw@example.org/", "example.org"},
        {"http://[::1]:80/", "[::1]"},
        {"http://host?x", "host"},
        {"nonsense", "nonsense"},
    };
    for (const auto& c : cases) {
        char host[256];
        url_host(c.url, host, sizeof(host));
        EXPECT_STREQ(host, c.host) << c.url;
    }
}

TEST_F(UpdateCycle, TooLongUrlStartsNothing)
{
    std::string longest(kServerSize - 1, 'x');
    copy_setting(prefs.opMetarServer, longest.c_str());
    copy_setting(prefs.opLocCode, "KSEA");
    record->Update();
    EXPECT_FALSE(update_thread_running());
}

TEST_F(UpdateCycle, RequestsTheReportAndTheStatePage)
{
    FakeService service(serve("PANC 221553Z 01008KT 3/4SM -SN BR OVC012 M09/M11 A2986",
                              forecast_page("AKZ101>125-230330-", ".TODAY...Snow.")));
    use_service(prefs, service.Port(), "PANC", "AKZ101", false);
    record->Update();
    Finish();
    std::vector<Hit> hits = service.Hits();
    ASSERT_EQ(hits.size(), 2u) << "one GET a page, no HEAD before it";
    const char* expected[2][2] = {{"GET", "/cgi-bin/mgetmetar.pl?cccc=PANC"},
                                  {"GET", "/iwin/AK/state.html"}};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(hits[size_t(i)].method, expected[i][0]);
        EXPECT_EQ(hits[size_t(i)].target, expected[i][1]);
    }
    EXPECT_EQ(view.Count(), 2);
    EXPECT_EQ(record->temp, 16) << "-9 degrees Celsius in whole Fahrenheit";
    EXPECT_STREQ(
        record->GetForeStr(),
        forecast_of(forecast_page("AKZ101>125-230330-", ".TODAY...Snow."), "AKZ101").c_str());
}

TEST_F(UpdateCycle, AlertsOfAnotherHostAreAskedForBesideTheReport)
{
    std::atomic<bool> alertsAsked{false};
    FakeService alerts([&](const std::string&, const std::string&) {
        alertsAsked = true;
        Reply reply;
        reply.type = "application/geo+json";
        reply.body = R"({"type":"FeatureCollection","features":[]})";
        return reply;
    });
    // The report is answered only once the alerts have been asked for (or
    // after 5 s, which fails the test).
    std::atomic<bool> alertsFirst{false};
    auto seattle = serve(kSeattle, forecast_page(kSeattleZone, ".TODAY...Rain."));
    FakeService service([&](const std::string& method, const std::string& target) {
        if (target.find("mgetmetar") != std::string::npos)
            alertsFirst = eventually([&] { return alertsAsked.load(); }, 5000ms);
        return seattle(method, target);
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    copy_setting(
        prefs.opAlertServer,
        ("http://127.0.0.1:" + std::to_string(alerts.Port()) + "/alerts/{ZONE}.json").c_str());
    record->Update();
    Finish();
    EXPECT_TRUE(alertsFirst) << "the alerts waited for the report's host";
    EXPECT_EQ(record->status.alerts, WAlertCode::Current) << record->status.alertText;
    EXPECT_EQ(record->temp, 48);
    EXPECT_EQ(view.Count(), 3);
}

TEST_F(UpdateCycle, ThroughTinyproxy)
{
    peers::Tinyproxy proxy;
    ASSERT_TRUE(proxy.Error().empty()) << proxy.Error();
    FakeService service(serve(kSeattle, forecast_page(kSeattleZone, ".TODAY...Rain.")));
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    prefs.opUseProxy = true;
    copy_setting(prefs.opProxyServer, "127.0.0.1");
    prefs.opProxyPort = proxy.Port();

    record->Update();
    Finish();
    EXPECT_EQ(view.Count(), 2);
    EXPECT_EQ(record->temp, 48);
    EXPECT_STRNE(record->GetForeStr(), kForecastNotAvailable);
    std::vector<std::string> heads = service.Heads();
    ASSERT_EQ(heads.size(), 2u);
    for (const std::string& head : heads)
        EXPECT_NE(head.find("tinyproxy"), std::string::npos) << "not through the proxy:\n" << head;
}

TEST_F(UpdateCycle, DeadReportServiceIsRetriedAfterTwoThenFourSeconds)
{
    std::atomic<int> reports{0};
    FakeService service([&](const std::string&, const std::string& target) {
        Reply reply;
        if (target.find("mgetmetar") == std::string::npos) {
            reply.body = forecast_page(kSeattleZone, ".TODAY...Rain.");
        } else if (reports++ < 2) {
            reply.reset = true; // down: the connection is dropped unanswered
        } else {
            reply.body = metar_page(kSeattle);
        }
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");

    record->Update();
    Finish();
    std::vector<Hit> hits = service.Hits();
    ASSERT_GE(hits.size(), 3u);
    // On the machine's clock: the first pause 2 s, the next twice as long.
    const std::chrono::milliseconds least[] = {1900ms, 3900ms};
    const std::chrono::milliseconds most[] = {4000ms, 6000ms};
    for (size_t i = 1; i < 3; i++) {
        auto gap = hits[i].when - hits[i - 1].when;
        EXPECT_GE(gap, least[i - 1]) << "attempt " << i;
        EXPECT_LT(gap, most[i - 1]) << "attempt " << i;
    }
    EXPECT_EQ(record->temp, 48);
    // Without values yet, a message when each attempt fails and when the
    // next begins (the view shows the one or the other), then the two of
    // the update.
    EXPECT_EQ(view.Count(), 6);
}

TEST_F(UpdateCycle, ReplyWithoutTheStationKeepsTheValuesAndStillPosts)
{
    char earlier[] = "\nKSEA 221453Z 18010KT 10SM FEW020 12/05 A3001";
    parse_metar(record.get(), "KSEA", earlier);
    ASSERT_EQ(record->temp, 53);
    FakeService service(serve("KBFI 221553Z 19014KT 6SM OVC025 09/07 A2967",
                              forecast_page(kSeattleZone, ".TODAY...Rain.")));
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    record->Update();
    Finish();
    std::vector<Snapshot> seen = view.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].temp, 53);
    EXPECT_EQ(seen[0].sky, 4);
}

TEST_F(UpdateCycle, UnreachableForecastServiceGivesNotAvailableAfterOnePause)
{
    FakeService reports(serve(kSeattle, ""));
    FakeService pages([](const std::string&, const std::string&) {
        Reply reply;
        reply.reset = true;
        return reply;
    });
    use_service(prefs, reports.Port(), "KSEA", "WAZ558");
    copy_setting(prefs.opIwinServer, pages.Url("/iwin/").c_str());
    record->Update();
    Finish();
    std::vector<Snapshot> seen = view.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].fore, kForecastNotAvailable);
    auto pause = seen[1].when - seen[0].when;
    EXPECT_GE(pause, 1900ms);
    EXPECT_LT(pause, 4000ms);
    EXPECT_EQ(pages.Hits().size(), 1u) << "one attempt only";
}

TEST_F(UpdateCycle, EndTagStopsTheReading)
{
    // Both answers announce more than they send and keep the connection
    // open: only the end tag can end the reading.
    FakeService service([](const std::string&, const std::string& target) {
        Reply reply;
        reply.body = target.find("mgetmetar") != std::string::npos
                         ? metar_page(kSeattle)
                         : forecast_page(kSeattleZone, ".TODAY...Rain.");
        reply.length = std::to_string(reply.body.size() + 1000);
        reply.linger = true;
        return reply;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    record->Update();
    ASSERT_TRUE(eventually([&] { return view.Count() == 2; }, 5000ms))
        << "the reading went on past </html>";
    Finish();
    EXPECT_EQ(record->temp, 48);
    EXPECT_STRNE(record->GetForeStr(), kForecastNotAvailable);
}

TEST_F(UpdateCycle, AnnouncedPageSizeIsCapped)
{
    // Where the product sits in the page decides whether the reading, held
    // to its capacity, reaches it.
    struct Case {
        const char* length; // the announced Content-Length
        size_t filler;      // bytes before the product
        bool found;
    } cases[] = {
        {"2147483647", kMaxPageCapacity - 4096, true},
        {"2147483647", kMaxPageCapacity + 10, false},
        {"-5", 100, false}, // a malformed length: the reply is refused
        {"-5", 5000, false},
        {"none", 5000, false},
    };
    for (const Case& c : cases) {
        std::string page =
            std::string(c.filler, ' ') + forecast_page(kSeattleZone, ".TODAY...Rain.");
        // Nothing in it may end the reading early.
        page.erase(page.rfind("</html>"));
        FakeService service([&](const std::string&, const std::string& target) {
            Reply reply;
            reply.body =
                target.find("mgetmetar") != std::string::npos ? metar_page(kSeattle) : page;
            if (target.find("mgetmetar") == std::string::npos)
                reply.length = c.length;
            return reply;
        });
        use_service(prefs, service.Port(), "KSEA", "WAZ558");
        int before = view.Count();
        record->Update();
        ASSERT_TRUE(eventually([&] { return view.Count() == before + 2; }, 10000ms))
            << c.length << " " << c.filler;
        Finish();
        if (c.found)
            EXPECT_STRNE(record->GetForeStr(), kForecastNotAvailable)
                << c.length << " " << c.filler;
        else
            EXPECT_STREQ(record->GetForeStr(), kForecastNotAvailable)
                << c.length << " " << c.filler;
    }
}
