// SPDX-License-Identifier: GPL-3.0-or-later
// The alerts stage of the update cycle against an alert service on
// loopback: what each reply leaves in the record and in the status line.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "http/tests/Compress.h"
#include "weather/tests/AlertPayloads.h"
#include "weather/tests/UpdateTestSupport.h"

using namespace updatetest;
using namespace alerttest;
using namespace std::chrono_literals;

namespace
{

class AlertsUpdate : public RecordTest
{
protected:
    void SetUp() override { Start(); }

    // Holds the record's semaphore while the list is read. It uses EXPECT because an ASSERT cannot
    // stand in a function that returns a value.
    std::string Shown()
    {
        EXPECT_EQ(record->sem.get(), B_OK);
        std::string list;
        for (const WAlert& a : record->ShownAlerts())
            list += (list.empty() ? "" : ", ") + a.event;
        record->sem.rel();
        return list;
    }

    std::string StatusLine()
    {
        EXPECT_EQ(record->sem.get(), B_OK);
        char text[kStatusLineSize];
        record->GetStatusStr(text, sizeof(text));
        record->sem.rel();
        // What follows "Observed 3:53 pm, 5 min ago. ".
        std::string line = text;
        // Cuts at the first ". ", so "Observed 3:53 pm, 5 min ago. Cannot read the alerts" gives
        // "Cannot read the alerts". A line with the observation alone has no such break and gives
        // an empty string.
        size_t dot = line.find(". ");
        return dot == std::string::npos ? "" : line.substr(dot + 2);
    }
};

Reply alert_reply(const std::string& body, const std::string& type = "application/geo+json")
{
    Reply reply;
    reply.body = body;
    reply.type = type;
    return reply;
}

// The reply with its body in gzip.
Reply gzipped(Reply reply)
{
    std::string out = zlib_compress(reply.body, 15 + 16);
    reply.body = out;
    reply.headers += "Content-Encoding: gzip\r\n";
    return reply;
}

} // namespace

TEST_F(AlertsUpdate, EachReplyLeavesItsAlertsAndStatus)
{
    const Feature kEarlier{"urn:oid:1", "Winter Storm Watch", "Moderate"};
    struct Case {
        const char* name;
        Reply reply;
        const char* shown;
        WAlertCode code;
        const char* status; // what the status line adds after the observation
    } cases[] = {
        {"none", alert_reply(collection({})), "", WAlertCode::Current, ""},
        {"one severe", alert_reply(collection({{"urn:oid:2", "Winter Storm Warning"}})),
         "Winter Storm Warning", WAlertCode::Current, ""},
        {"an expired one",
         alert_reply(
             collection({{"urn:oid:2", "Wind Advisory", "Minor", "Actual", "Alert", -9, -1}})),
         "", WAlertCode::Current, ""},
        {"a test", alert_reply(collection({{"urn:oid:2", "Test Message", "Unknown", "Test"}})), "",
         WAlertCode::Current, ""},
        {"a cancel of the earlier one",
         alert_reply(collection({kEarlier,
                                 {"urn:oid:2", "Winter Storm Watch", "Moderate", "Actual", "Cancel",
                                  -1, 12, false, 6, "urn:oid:1"}})),
         "", WAlertCode::Current, ""},
        {"ends null",
         alert_reply(collection(
             {{"urn:oid:2", "Gale Warning", "Severe", "Actual", "Alert", -1, 0, true, 3}})),
         "Gale Warning", WAlertCode::Current, ""},
        // Failures: the alerts of the update before stay.
        {"malformed JSON", alert_reply("{\"features\": [{]"), "Winter Storm Watch",
         WAlertCode::Failed,
         "Cannot read the alerts for WAZ558: the reply is not JSON (Missing a name for object "
         "member. at byte 15)"},
        {"3 MiB", alert_reply(collection({}) + std::string(3 << 20, ' ')), "Winter Storm Watch",
         WAlertCode::Failed, "Cannot read the alerts for WAZ558: the reply is larger than 2 MiB"},
        {"gzip", gzipped(alert_reply(collection({{"urn:oid:2", "Winter Storm Warning"}}))),
         "Winter Storm Warning", WAlertCode::Current, ""},
        // 10 MiB inflated from some 10 KiB: the limit is on the inflated bytes.
        {"a gzip bomb", gzipped(alert_reply(collection({}) + std::string(10 << 20, ' '))),
         "Winter Storm Watch", WAlertCode::Failed,
         "Cannot read the alerts for WAZ558: the reply is larger than 2 MiB"},
        {"wrong content type", alert_reply("<html>Maintenance</html>", "text/html"),
         "Winter Storm Watch", WAlertCode::Failed,
         "Cannot read the alerts for WAZ558: the reply is text/html, not JSON"},
        {"403",
         [] {
             Reply r = alert_reply("{\"title\": \"Forbidden\"}", "application/problem+json");
             r.status = 403;
             return r;
         }(),
         "Winter Storm Watch", WAlertCode::Failed,
         "Cannot read the alerts for WAZ558: 127.0.0.1 refused the request (HTTP 403)"},
    };
    for (const Case& c : cases) {
        std::atomic<bool> first{true};
        FakeService service([&](const std::string&, const std::string& target) {
            if (target.find("/alerts/") != 0)
                return seattle_reply(target);
            if (first)
                return alert_reply(collection({kEarlier}));
            return c.reply;
        });
        use_service(prefs, service.Port(), "KSEA", "WAZ558");
        copy_setting(prefs.opAlertServer, service.Url("/alerts/active?zone={ZONE}").c_str());
        RunUpdate();
        ASSERT_EQ(Shown(), "Winter Storm Watch") << c.name;
        first = false;
        RunUpdate();
        EXPECT_EQ(Shown(), c.shown) << c.name;
        ASSERT_EQ(record->sem.get(), B_OK);
        EXPECT_EQ(record->status.alerts, c.code) << c.name;
        EXPECT_STREQ(record->status.alertZone, "WAZ558") << c.name;
        record->sem.rel();
        EXPECT_EQ(StatusLine(), c.status) << c.name;

        // Each fetch asks for GeoJSON and names the program.
        std::vector<std::string> heads = service.Heads();
        ASSERT_FALSE(heads.empty());
        const std::string& last = heads.back();
        EXPECT_EQ(last.find("/alerts/active?zone=WAZ558 HTTP/1.1"), last.find(' ') + 1) << last;
        EXPECT_NE(last.find("\r\nAccept: application/geo+json\r\n"), std::string::npos) << last;
        EXPECT_NE(last.find("\r\nUser-Agent: Nimbolo/"), std::string::npos) << last;
        record->BlankInfo();
    }
}

// Starts with an update that does bring an alert, so the empty lists afterwards show that alerts
// already held are dropped.
TEST_F(AlertsUpdate, NothingIsAskedWithoutServiceOrZone)
{
    FakeService service([&](const std::string&, const std::string& target) {
        if (target.find("/alerts/") == 0)
            return alert_reply(collection({{"urn:oid:2", "Winter Storm Warning"}}));
        return seattle_reply(target);
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    copy_setting(prefs.opAlertServer, service.Url("/alerts/active?zone={ZONE}").c_str());
    RunUpdate();
    EXPECT_EQ(Shown(), "Winter Storm Warning");
    EXPECT_EQ(view.Count(), 3) << "after the report, the forecast and the alerts";

    // The first row has no service address, the second has one but no zone to put in it. Each gets
    // its own code, and neither counts as a failure.
    const struct {
        const char* server;
        const char* zone;
        WAlertCode code;
    } cases[] = {
        {"", "WAZ558", WAlertCode::Off},
        {"/alerts/active?zone={ZONE}", "------", WAlertCode::NoZone},
    };
    for (const auto& c : cases) {
        // Hits from earlier updates stay in the list, so only those from this index on belong to
        // the update being checked.
        size_t before = service.Hits().size();
        copy_setting(prefs.opAlertServer, c.server[0] != '\0' ? service.Url(c.server).c_str() : "");
        copy_setting(prefs.opLocZone, c.zone);
        RunUpdate();
        EXPECT_EQ(Shown(), "") << "the alerts held go";
        ASSERT_EQ(record->sem.get(), B_OK);
        EXPECT_EQ(record->status.alerts, c.code);
        record->sem.rel();
        for (size_t i = before; i < service.Hits().size(); i++)
            EXPECT_EQ(service.Hits()[i].target.find("/alerts/"), std::string::npos);
    }
}

// A failure keeps the alerts held only while they belong to the zone asked for. After a change
// from WAZ558 to WAZ555 they would warn about the wrong area.
TEST_F(AlertsUpdate, AFailureForAnotherZoneDropsTheAlertsHeld)
{
    std::atomic<bool> fail{false};
    FakeService service([&](const std::string&, const std::string& target) {
        if (target.find("/alerts/") != 0)
            return seattle_reply(target);
        Reply r = alert_reply(collection({{"urn:oid:2", "Winter Storm Warning"}}));
        // The body still holds a readable alert, so an empty list also shows that the body of a
        // 503 reply is not used.
        if (fail)
            r.status = 503;
        return r;
    });
    use_service(prefs, service.Port(), "KSEA", "WAZ558");
    copy_setting(prefs.opAlertServer, service.Url("/alerts/active?zone={ZONE}").c_str());
    RunUpdate();
    EXPECT_EQ(Shown(), "Winter Storm Warning");
    fail = true;
    copy_setting(prefs.opLocZone, "WAZ555");
    RunUpdate();
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(StatusLine(), "Cannot read the alerts for WAZ555: 127.0.0.1 is busy (HTTP 503)");
}
