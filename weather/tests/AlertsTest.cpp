// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "weather/WAlerts.h"
#include "weather/tests/AlertPayloads.h"

using namespace alerttest;

namespace
{

struct Parsed {
    WAlertsParse result;
    std::vector<WAlert> alerts;
    std::string reason;
};

// Takes the payload by value because it is changed here and its buffer goes to parse_alerts as
// writable memory. The current time is handed over, which suits payloads whose times are relative
// to now.
Parsed parse(std::string payload)
{
    Parsed out;
    // Measured before the terminator is added, so the terminator is not counted. A zero byte of
    // the payload itself is counted, which the zero byte case needs.
    size_t length = payload.size();
    payload.push_back('\0');
    char reason[256] = "";
    out.result =
        parse_alerts(payload.data(), length, time(nullptr), &out.alerts, reason, sizeof(reason));
    out.reason = reason;
    return out;
}

// Joins the event names in list order, so one comparison checks both the choice and the sorting.
// No alerts give an empty string.
std::string events(const std::vector<WAlert>& alerts)
{
    std::string list;
    for (const WAlert& a : alerts)
        list += (list.empty() ? "" : ", ") + a.event;
    return list;
}

} // namespace

// A cancel takes away the alert it refers to and is not shown itself. In the sorting case the
// Extreme alert leads although its onset is two hours ahead; of the two Severe ones, the onset two
// hours ago comes before the one an hour ahead; Unknown follows Minor.
TEST(Alerts, WhatIsShownAndInWhichOrder)
{
    struct Case {
        const char* name;
        // In the expired case ends is an hour ago while expires keeps its default of six hours
        // ahead, so ends is what drops the alert.
        std::vector<Feature> features;
        const char* shown;
    } cases[] = {
        {"none", {}, ""},
        {"one severe", {{"a1", "Winter Storm Warning"}}, "Winter Storm Warning"},
        {"an expired one", {{"a1", "Wind Advisory", "Minor", "Actual", "Alert", -8, -1}}, ""},
        {"a test", {{"a1", "Test Message", "Unknown", "Test"}}, ""},
        {"an exercise and a draft",
         {{"a1", "Exercise", "Severe", "Exercise"}, {"a2", "Draft", "Severe", "Draft"}},
         ""},
        {"a cancel of an earlier one",
         {{"a1", "Flood Watch", "Moderate"},
          {"a2", "Flood Watch", "Moderate", "Actual", "Cancel", -1, 12, false, 6, "a1"},
          {"a3", "Wind Advisory", "Minor"}},
         "Wind Advisory"},
        {"an update replaces what it refers to",
         {{"a1", "Flood Watch", "Moderate"},
          {"a2", "Flood Warning", "Severe", "Actual", "Update", -1, 12, false, 6, "a1"}},
         "Flood Warning"},
        // With `ends` null, `expires` decides.
        {"ends null, not expired",
         {{"a1", "Gale Warning", "Severe", "Actual", "Alert", -1, 0, true, 3}},
         "Gale Warning"},
        {"ends null, expired",
         {{"a1", "Gale Warning", "Severe", "Actual", "Alert", -5, 0, true, -1}},
         ""},
        // `ends` wins over an earlier `expires`.
        {"expires passed, ends not",
         {{"a1", "Heat Advisory", "Moderate", "Actual", "Alert", -5, 4, false, -1}},
         "Heat Advisory"},
        {"by severity, then onset",
         {{"a1", "Wind Advisory", "Minor", "Actual", "Alert", -3},
          {"a2", "Blizzard Warning", "Extreme", "Actual", "Alert", 2},
          {"a3", "Flood Watch", "Moderate", "Actual", "Alert", 1},
          {"a4", "Winter Storm Warning", "Severe", "Actual", "Alert", 1},
          {"a5", "Ice Storm Warning", "Severe", "Actual", "Alert", -2},
          {"a6", "Special Statement", "Unknown", "Actual", "Alert", -4}},
         "Blizzard Warning, Ice Storm Warning, Winter Storm Warning, Flood Watch, Wind Advisory, "
         "Special Statement"},
        {"the same alert twice",
         {{"a1", "Wind Advisory", "Minor"}, {"a1", "Wind Advisory", "Minor"}},
         "Wind Advisory"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(collection(c.features));
        // A reply whose alerts are all dropped still counts as read.
        ASSERT_EQ(p.result, WAlertsParse::Read) << c.name << ": " << p.reason;
        EXPECT_EQ(events(p.alerts), c.shown) << c.name;
    }
}

TEST(Alerts, TheFieldsOfAnAlert)
{
    Parsed p = parse(collection({{"urn:oid:2.49.0.1.840.0.1", "Winter Storm Warning"}}));
    ASSERT_EQ(p.alerts.size(), 1u);
    const WAlert& a = p.alerts[0];
    EXPECT_EQ(a.id, "urn:oid:2.49.0.1.840.0.1");
    EXPECT_EQ(a.headline, "Winter Storm Warning issued by NWS Seattle WA");
    EXPECT_EQ(a.area, "Seattle and Vicinity");
    EXPECT_EQ(a.sender, "NWS Seattle WA");
    EXPECT_EQ(a.description, "* WHAT...Heavy snow.\n\n* WHERE...Seattle.");
    EXPECT_EQ(a.instruction, "");
    EXPECT_EQ(a.severity, WAlertSeverity::Severe);
    // The clock is read anew here, after the payload was built, hence the two seconds of
    // tolerance.
    EXPECT_NEAR(double(a.onset), double(time(nullptr) - 3600), 2);
    // Twelve hours is the payload's ends; its expires would give six.
    EXPECT_NEAR(double(a.until), double(time(nullptr) + 12 * 3600), 2);
}

TEST(Alerts, AnUpdateNamesTheAlertsItUpdates)
{
    Parsed p = parse(
        collection({{"a1", "Flood Watch", "Moderate"},
                    {"a2", "Flood Warning", "Severe", "Actual", "Update", -1, 12, false, 6, "a1"},
                    {"a3", "Wind Advisory", "Minor"}}));
    // The update has taken the place of a1 and, being Severe, sorts before the Minor a3; the
    // indexes below rest on that.
    ASSERT_EQ(p.alerts.size(), 2u);
    EXPECT_EQ(p.alerts[0].updates, std::vector<std::string>{"a1"});
    EXPECT_TRUE(p.alerts[1].updates.empty());

    // Of a long chain of earlier versions the first ones are kept.
    std::string references;
    // Forty references, v0 to v39; the size check below can hold as long as kMaxAlertUpdates is at
    // most 40.
    for (int i = 0; i < 40; i++)
        references +=
            std::string(i == 0 ? "" : ", ") + "{\"identifier\": \"v" + std::to_string(i) + "\"}";
    // Written by hand because Feature carries a single reference. With no event, severity or times
    // the alert is still kept.
    Parsed chain = parse("{\"features\": [{\"properties\": {\"id\": \"v40\", \"status\": "
                         "\"Actual\", \"messageType\": \"Update\", \"references\": [" +
                         references + "]}}]}");
    ASSERT_EQ(chain.alerts.size(), 1u);
    ASSERT_EQ(chain.alerts[0].updates.size(), kMaxAlertUpdates);
    EXPECT_EQ(chain.alerts[0].updates.front(), "v0");
}

TEST(Alerts, BadRepliesAreRefusedWithAReason)
{
    struct Case {
        const char* name;
        // A std::string, since a C string would end at the zero byte one case carries.
        std::string payload;
        WAlertsParse result;
        const char* reason;
    } cases[] = {
        {"malformed", "{\"features\": [", WAlertsParse::NotJson,
         "the reply is not JSON (Invalid value. at byte 14)"},
        {"html", "<html>Service Unavailable</html>", WAlertsParse::NotJson,
         "the reply is not JSON (Invalid value. at byte 0)"},
        {"empty", "", WAlertsParse::NotJson,
         "the reply is not JSON (The document is empty. at byte 0)"},
        {"trailing garbage", "{\"features\": []} x", WAlertsParse::NotJson,
         "the reply is not JSON (The document root must not be followed by other values. at byte "
         "17)"},
        {"zero byte", std::string("{\"features\": []}\0", 17), WAlertsParse::NotJson,
         "the reply is not JSON (it holds a zero byte)"},
        {"no features", "{\"type\": \"FeatureCollection\"}", WAlertsParse::NoFeatures,
         "the reply has no features"},
        {"features not a list", "{\"features\": {}}", WAlertsParse::NoFeatures,
         "the reply has no features"},
        {"an array", "[]", WAlertsParse::NoFeatures, "the reply has no features"},
        {"3 MiB", collection({{"a1", "Wind Advisory", "Minor"}}) + std::string(3 << 20, ' '),
         WAlertsParse::TooLarge, "the reply is larger than 2 MiB"},
    };
    // The 3 MiB case is a valid reply followed by spaces, so its size alone gets it refused.
    for (const Case& c : cases) {
        Parsed p = parse(c.payload);
        EXPECT_EQ(p.result, c.result) << c.name;
        EXPECT_EQ(p.reason, c.reason) << c.name;
        // Refusal leaves no alerts behind, even in the 3 MiB case, whose payload holds a valid
        // one.
        EXPECT_TRUE(p.alerts.empty()) << c.name;
    }
}

TEST(Alerts, OddValuesAreSkippedNotTrusted)
{
    // Wrong types anywhere: a feature that is no object, properties that
    // are a list, numbers for texts, references that are no list.
    Parsed p = parse("{\"features\": [1, null, {\"properties\": []}, {\"properties\": "
                     "{\"status\": \"Actual\", \"messageType\": \"Alert\", \"event\": 7, "
                     "\"severity\": {}, \"ends\": 12, \"references\": 3}}, "
                     "{\"properties\": {\"status\": \"Actual\", \"messageType\": \"Cancel\", "
                     "\"references\": [5, \"x\", {\"identifier\": 9}]}}]}");
    ASSERT_EQ(p.result, WAlertsParse::Read);
    // Of five entries the fourth is kept: the first three have no properties object, and the
    // cancel is not shown and names nothing it could remove.
    ASSERT_EQ(p.alerts.size(), 1u);
    EXPECT_EQ(p.alerts[0].event, "");
    EXPECT_EQ(p.alerts[0].severity, WAlertSeverity::Unknown);
    // Zero means no end is known, so the number given as ends does not make the alert expired.
    EXPECT_EQ(p.alerts[0].until, 0);
    // Deep nesting costs no stack.
    Parsed deep = parse("{\"features\": []," + std::string(200000, '[') + "}");
    EXPECT_EQ(deep.result, WAlertsParse::NotJson);
}

// The first five texts name one instant: 10:00 plus eight hours and 23:30 less five and a half are
// both 18:00 UTC, and the quarter second is dropped.
TEST(Alerts, IsoTimesWithTheirOffset)
{
    struct Case {
        const char* text;
        bool valid;
        time_t when;
    } cases[] = {
        {"2026-01-15T10:00:00-08:00", true, 1768500000},
        {"2026-01-15T18:00:00Z", true, 1768500000},
        {"2026-01-15T18:00:00+00:00", true, 1768500000},
        {"2026-01-15T23:30:00+0530", true, 1768500000},
        {"2026-01-15T18:00:00.250Z", true, 1768500000},
        {"2024-02-29T00:00:00Z", true, 1709164800},
        {"2026-01-15T18:00:00", false, 0}, // no offset
        {"2026-02-30T00:00:00Z", false, 0},
        {"2026-13-01T00:00:00Z", false, 0},
        {"2026-01-15 18:00:00Z", false, 0},
        {"2026-01-15T18:00:00+25:00", false, 0},
        {"2026-01-15T18:00:00Zjunk", false, 0},
        {"2026-01-15T18:00", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        time_t when = 0;
        EXPECT_EQ(parse_iso8601(c.text, &when), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(when, c.when) << c.text;
        }
    }
}

// Case and parameters after the semicolon do not matter, and an empty type passes as JSON. A +json
// ending needs a subtype before it, and text/json is not accepted.
TEST(Alerts, JsonMediaTypes)
{
    const struct {
        const char* type;
        bool json;
    } cases[] = {
        {"application/geo+json", true},
        {"application/json; charset=utf-8", true},
        {"Application/GEO+JSON", true},
        {"application/ld+json", true},
        {"", true},
        {"text/html", false},
        {"application/atom+xml", false},
        {"application/jsonx", false},
        {"text/json", false},
        {"application/+json", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_json_media_type(c.type), c.json) << c.type;
}

TEST(Alerts, InForceAndMostSevere)
{
    std::vector<WAlert> alerts(3);
    alerts[0].severity = WAlertSeverity::Minor;
    alerts[0].until = 100;
    alerts[1].severity = WAlertSeverity::Moderate;
    alerts[1].until = 0; // no end known
    alerts[2].severity = WAlertSeverity::Extreme;
    alerts[2].until = 50;
    WAlertSeverity severity;
    // An empty list has no most severe alert: the result is false, and severity is not looked at.
    EXPECT_FALSE(most_severe({}, &severity));
    ASSERT_TRUE(most_severe(alerts, &severity));
    EXPECT_EQ(severity, WAlertSeverity::Extreme);
    // At time 60 the end at 100 is still ahead, the end at 50 has passed and 0 sets no end, so
    // Minor and Moderate remain and the most severe falls from Extreme to Moderate.
    std::vector<WAlert> shown = alerts_in_force(alerts, 60);
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_TRUE(most_severe(shown, &severity));
    EXPECT_EQ(severity, WAlertSeverity::Moderate);
    EXPECT_STREQ(alert_severity_name(WAlertSeverity::Severe), "Severe");
    EXPECT_EQ(alert_severity_from("Extreme"), WAlertSeverity::Extreme);
    // Names match by exact case; this spelling gives Unknown.
    EXPECT_EQ(alert_severity_from("severe"), WAlertSeverity::Unknown);
}
