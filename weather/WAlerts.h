// SPDX-License-Identifier: GPL-3.0-or-later
// The active alerts of a forecast zone, as the NWS alert service sends them
// (GeoJSON: a FeatureCollection whose features carry the alert in their
// `properties`), read into the alerts the applet shows.
//
// Shown are the alerts whose `status` is Actual and whose `messageType` is
// Alert or Update, that have not ended (`ends`, or `expires` when `ends` is
// null) and that no Cancel or Update of the same reply refers to (through
// its `references`); they are sorted by severity, the most severe first,
// then by onset. The texts are copies: nothing refers into the reply.
//
// Plain functions and values: no lock, no ownership beyond the vectors.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "support/SupportDefs.h"

// A reply larger than this is refused unread.
constexpr size_t kMaxAlertsReply = 2 * 1024 * 1024;
// At most so many alerts are kept, the most severe ones.
constexpr size_t kMaxShownAlerts = 64;
// Each text of an alert is cut to this many bytes.
constexpr size_t kMaxAlertText = 16 * 1024;
// An Update keeps at most so many of the ids it refers to.
constexpr size_t kMaxAlertUpdates = 16;

enum class WAlertSeverity : int32 { Unknown, Minor, Moderate, Severe, Extreme };

struct WAlert {
    std::string id; // "urn:oid:2.49.0.1.840.0...."
    std::string event;
    std::string headline;
    std::string area;
    std::string sender;
    std::string description;
    std::string instruction; // empty when the alert has none
    // For an Update: the ids of the alerts it updates, as it lists them.
    std::vector<std::string> updates;
    WAlertSeverity severity = WAlertSeverity::Unknown;
    // The onset (else the effective time, else the time sent) and the end
    // (`ends`, else `expires`): seconds since the epoch, 0 when unknown.
    time_t onset = 0;
    time_t until = 0;
    // The place of the applet's list the alert is shown for, named in its
    // notification; empty while the list has one place. Not from the service.
    std::string place;
};

enum class WAlertsParse { Read, TooLarge, NotJson, NoFeatures };

// Reads the reply `payload[0, length)`, which it changes (the parser works
// in place); payload[length] must be writable and is set to zero. `now` is
// the wall clock in seconds. On Read, `alerts` holds the alerts to show; on
// any other result it is untouched and `reason` (when given) says what was
// wrong, in words that go on in a sentence ("the reply is not JSON").
[[nodiscard]] WAlertsParse parse_alerts(char* payload, size_t length, time_t now,
                                        std::vector<WAlert>* alerts, char* reason = nullptr,
                                        size_t reasonSize = 0);

// True for a media type the alert service's JSON may come as:
// application/json, application/geo+json or another application/...+json,
// parameters and case aside. An empty type is not refused either.
bool is_json_media_type(const char* contentType);

// An ISO 8601 date and time with its offset ("2026-01-15T10:00:00-08:00",
// "...Z", fractions of a second allowed) as seconds since the epoch; false
// for anything else, a time without offset included.
[[nodiscard]] bool parse_iso8601(const char* text, time_t* when);

// "Severe", by the value's name; Unknown for any other text.
WAlertSeverity alert_severity_from(const char* text);
const char* alert_severity_name(WAlertSeverity severity);

// The alerts of `alerts` not ended at `now`, in their order.
std::vector<WAlert> alerts_in_force(const std::vector<WAlert>& alerts, time_t now);
// The highest severity among `alerts`; false when there is none.
bool most_severe(const std::vector<WAlert>& alerts, WAlertSeverity* severity);
