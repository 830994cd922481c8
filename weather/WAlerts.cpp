// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the alert service's GeoJSON with RapidJSON: parsed in place (the
// reply buffer holds the strings), iteratively (a hostile nesting depth
// costs heap, not stack), every value's type checked before it is read.

#include "weather/WAlerts.h"
#include "locale/Translate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unordered_set>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace
{

using Value = rapidjson::Value;

// A null buffer or a size of zero means that no reason is wanted. A longer text is cut to fit and
// still terminated.
void say(char* reason, size_t size, const char* text)
{
    if (reason != nullptr && size > 0)
        snprintf(reason, size, "%s", text);
}

// The string member `name` of an object, empty when it is missing, null or
// not a string; cut to kMaxAlertText bytes, NULs dropped.
std::string text_of(const Value& object, const char* name)
{
    Value::ConstMemberIterator member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString())
        return {};
    size_t length = std::min<size_t>(member->value.GetStringLength(), kMaxAlertText);
    std::string text(member->value.GetString(), length);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// The comparison is exact, case included; a missing member or one that is not a string matches
// nothing.
bool is(const Value& object, const char* name, const char* value)
{
    Value::ConstMemberIterator member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsString() &&
           strcmp(member->value.GetString(), value) == 0;
}

// Zero stands for no time: the member is missing, is not a string or does not parse.
// parse_alerts() relies on this to go on to its next choice of member.
time_t time_of(const Value& object, const char* name)
{
    Value::ConstMemberIterator member = object.FindMember(name);
    time_t when = 0;
    if (member == object.MemberEnd() || !member->value.IsString() ||
        !parse_iso8601(member->value.GetString(), &when))
        return 0;
    return when;
}

// The identifiers a Cancel or an Update refers to; an Update's first ones
// go to `updates` too.
void add_references(const Value& properties, std::unordered_set<std::string>* ended,
                    std::vector<std::string>* updates)
{
    Value::ConstMemberIterator member = properties.FindMember("references");
    if (member == properties.MemberEnd() || !member->value.IsArray())
        return;
    for (const Value& reference : member->value.GetArray()) {
        std::string id;
        // A reference is either an object with an "identifier" or the identifier itself as a
        // string; other kinds leave `id` empty and are passed over.
        if (reference.IsObject())
            id = text_of(reference, "identifier");
        else if (reference.IsString())
            id = reference.GetString();
        if (id.empty())
            continue;
        // The limit holds for `updates` only. Every identifier still goes into `ended`, or an
        // alert replaced by a long Update would stay in the list. The copy is made before `id` is
        // moved from.
        if (updates != nullptr && updates->size() < kMaxAlertUpdates)
            updates->push_back(id);
        ended->insert(std::move(id));
    }
}

// The order for the list: greater severity values first, then known onsets before unknown, then
// the earlier onset. It relies on WAlertSeverity growing with severity, as most_severe() does, and
// gives false for equals, which the sort requires.
bool earlier(const WAlert& a, const WAlert& b)
{
    if (a.severity != b.severity)
        return a.severity > b.severity;
    // An alert without a known onset goes after those with one.
    if ((a.onset == 0) != (b.onset == 0))
        return a.onset != 0;
    return a.onset < b.onset;
}

// Reads `digits` decimal digits at `p`; false when any is not a digit.
bool read_number(const char*& p, int digits, int* value)
{
    *value = 0;
    // A text that ends early fails on its terminating zero, which is not a digit, so nothing past
    // the end is read. `p` may have moved when this returns false.
    for (int i = 0; i < digits; i++, p++) {
        if (*p < '0' || *p > '9')
            return false;
        *value = *value * 10 + (*p - '0');
    }
    return true;
}

// `p` moves only on a match, so a caller can ignore the result to make a character optional.
bool read_char(const char*& p, char c)
{
    if (*p != c)
        return false;
    p++;
    return true;
}

} // namespace

// Takes a full date and time with a zone, which is required, and nothing after it. `*when` is
// written only on success.
bool parse_iso8601(const char* text, time_t* when)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    int year, month, day, hour, minute, second;
    if (!read_number(p, 4, &year) || !read_char(p, '-') || !read_number(p, 2, &month) ||
        !read_char(p, '-') || !read_number(p, 2, &day) || (*p != 'T' && *p != 't'))
        return false;
    p++;
    if (!read_number(p, 2, &hour) || !read_char(p, ':') || !read_number(p, 2, &minute) ||
        !read_char(p, ':') || !read_number(p, 2, &second))
        return false;
    // A fraction of a second needs at least one digit and is dropped, not rounded.
    if (*p == '.' || *p == ',') {
        p++;
        if (*p < '0' || *p > '9')
            return false;
        while (*p >= '0' && *p <= '9')
            p++;
    }
    int offset = 0;
    if (*p == 'Z' || *p == 'z') {
        p++;
    } else if (*p == '+' || *p == '-') {
        int sign = *p == '-' ? -1 : 1;
        p++;
        int offsetHours, offsetMinutes;
        if (!read_number(p, 2, &offsetHours))
            return false;
        (void)read_char(p, ':');
        // The colon is optional, so +05:30 and +0530 both give 19800 seconds.
        if (!read_number(p, 2, &offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return false;
        // The offset is how far local time is ahead of UTC, so it is subtracted at the end:
        // 12:30:00-05:00 has offset -18000 and becomes 17:30:00 UTC.
        offset = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        return false;
    }
    if (*p != '\0' || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60)
        return false;
    tm parts = {};
    // A tm counts its years from 1900 and its months from 0.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    time_t utc = timegm(&parts);
    // timegm carries a day the month lacks into the next month.
    if (utc == time_t(-1) || parts.tm_mday != day)
        return false;
    *when = utc - offset;
    return true;
}

// Names match exactly, case included; null and any other word give Unknown.
WAlertSeverity alert_severity_from(const char* text)
{
    static const struct {
        const char* name;
        WAlertSeverity severity;
    } kNames[] = {
        {"Extreme", WAlertSeverity::Extreme},
        {"Severe", WAlertSeverity::Severe},
        {"Moderate", WAlertSeverity::Moderate},
        {"Minor", WAlertSeverity::Minor},
    };
    for (const auto& entry : kNames) {
        if (text != nullptr && strcmp(text, entry.name) == 0)
            return entry.severity;
    }
    return WAlertSeverity::Unknown;
}

// The inverse of alert_severity_from(), with the same untranslated words, so a name written from
// here reads back as the same severity.
const char* alert_severity_name(WAlertSeverity severity)
{
    switch (severity) {
    case WAlertSeverity::Extreme:
        return "Extreme";
    case WAlertSeverity::Severe:
        return "Severe";
    case WAlertSeverity::Moderate:
        return "Moderate";
    case WAlertSeverity::Minor:
        return "Minor";
    case WAlertSeverity::Unknown:
        break;
    }
    return "Unknown";
}

// A missing or empty type passes, which leaves the decision to the parser. Otherwise the type must
// be application/json or an application type ending in +json, in any case of letters.
bool is_json_media_type(const char* contentType)
{
    if (contentType == nullptr)
        return true;
    while (*contentType == ' ' || *contentType == '\t')
        contentType++;
    size_t length = strcspn(contentType, "; \t");
    if (length == 0)
        return true;
    constexpr char kApplication[] = "application/";
    constexpr size_t kApplicationLength = sizeof(kApplication) - 1;
    if (length <= kApplicationLength ||
        strncasecmp(contentType, kApplication, kApplicationLength) != 0)
        return false;
    // In "application/geo+json; charset=utf-8" the length stops at the semicolon, at 20; the
    // subtype is the 8 characters "geo+json", whose last five match.
    const char* subtype = contentType + kApplicationLength;
    size_t subtypeLength = length - kApplicationLength;
    if (subtypeLength == 4 && strncasecmp(subtype, "json", 4) == 0)
        return true;
    return subtypeLength > 5 && strncasecmp(subtype + subtypeLength - 5, "+json", 5) == 0;
}

// `payload` is overwritten by the parse and cannot be parsed again. `*alerts` is replaced only
// when the result is Read; on a failure it keeps its earlier list and `reason` says why.
WAlertsParse parse_alerts(char* payload, size_t length, time_t now, std::vector<WAlert>* alerts,
                          char* reason, size_t reasonSize)
{
    if (length > kMaxAlertsReply) {
        say(reason, reasonSize, _("the reply is larger than 2 MiB"));
        return WAlertsParse::TooLarge;
    }
    // The in-place parser needs a terminated text, so the buffer must have room for length + 1
    // bytes.
    payload[length] = '\0';
    // The parser stops at a zero byte; JSON text holds none.
    if (memchr(payload, '\0', length) != nullptr) {
        say(reason, reasonSize, _("the reply is not JSON (it holds a zero byte)"));
        return WAlertsParse::NotJson;
    }
    rapidjson::Document document;
    // The document's strings point into `payload`. What is kept of them is copied by text_of() or
    // into a std::string, so the alerts do not depend on the buffer afterwards.
    document.ParseInsitu<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(payload);
    if (document.HasParseError()) {
        if (reason != nullptr && reasonSize > 0)
            snprintf(reason, reasonSize, _("the reply is not JSON (%s at byte %zu)"),
                     rapidjson::GetParseError_En(document.GetParseError()),
                     document.GetErrorOffset());
        return WAlertsParse::NotJson;
    }
    const Value* list = nullptr;
    if (document.IsObject()) {
        Value::ConstMemberIterator member = document.FindMember("features");
        if (member != document.MemberEnd() && member->value.IsArray())
            list = &member->value;
    }
    // An empty array passes this test: no alerts is a good reply and clears the caller's list.
    if (list == nullptr) {
        say(reason, reasonSize, _("the reply has no features"));
        return WAlertsParse::NoFeatures;
    }

    std::vector<WAlert> found;
    std::unordered_set<std::string> ended; // referred to by a Cancel or an Update
    std::unordered_set<std::string> seen;
    // A malformed feature is passed over by itself and does not spoil the rest of the reply.
    for (const Value& feature : list->GetArray()) {
        if (!feature.IsObject())
            continue;
        Value::ConstMemberIterator member = feature.FindMember("properties");
        if (member == feature.MemberEnd() || !member->value.IsObject())
            continue;
        const Value& properties = member->value;
        // This stands before the references are read, so a Cancel whose status is not Actual ends
        // no alert.
        if (!is(properties, "status", "Actual"))
            continue;
        bool cancel = is(properties, "messageType", "Cancel");
        bool update = is(properties, "messageType", "Update");
        WAlert alert;
        // The references are gathered before the checks on time and duplicates: an Update that has
        // itself run out still ends the alerts it replaced.
        if (cancel || update)
            add_references(properties, &ended, update ? &alert.updates : nullptr);
        if (cancel || !(update || is(properties, "messageType", "Alert")))
            continue;
        alert.id = text_of(properties, "id");
        alert.until = time_of(properties, "ends");
        // "expires" counts only when "ends" gives no time. With neither, `until` stays 0 and the
        // alert is never dropped for its age.
        if (alert.until == 0)
            alert.until = time_of(properties, "expires");
        if (alert.until != 0 && alert.until <= now)
            continue;
        // Alerts without an identifier cannot be compared, so each is kept. Of the others the
        // first stays; one already over was skipped above and does not claim its identifier.
        if (!alert.id.empty() && !seen.insert(alert.id).second)
            continue; // the same alert twice
        alert.event = text_of(properties, "event");
        alert.headline = text_of(properties, "headline");
        alert.area = text_of(properties, "areaDesc");
        alert.sender = text_of(properties, "senderName");
        alert.description = text_of(properties, "description");
        alert.instruction = text_of(properties, "instruction");
        std::string severity = text_of(properties, "severity");
        alert.severity = alert_severity_from(severity.c_str());
        // The first of the three that gives a time is taken; when none does, onset stays 0 and
        // earlier() puts the alert after those of its severity with a time.
        for (const char* name : {"onset", "effective", "sent"}) {
            if ((alert.onset = time_of(properties, name)) != 0)
                break;
        }
        found.push_back(std::move(alert));
    }
    // This waits for the end of the loop because a Cancel or an Update may come before or after
    // the alert it refers to. An Update that a later one replaces goes as well.
    found.erase(std::remove_if(found.begin(), found.end(),
                               [&](const WAlert& a) { return ended.count(a.id) != 0; }),
                found.end());
    // A stable sort leaves equal alerts in the order of the reply. It must precede the cut to
    // kMaxShownAlerts, so that what falls off is the end of the order.
    std::stable_sort(found.begin(), found.end(), earlier);
    if (found.size() > kMaxShownAlerts)
        found.resize(kMaxShownAlerts);
    alerts->swap(found);
    return WAlertsParse::Read;
}

// Repeats the time test of parse_alerts() for a list read earlier: an alert is over at the very
// second of `until`, and 0 means no known end. The order is kept.
std::vector<WAlert> alerts_in_force(const std::vector<WAlert>& alerts, time_t now)
{
    std::vector<WAlert> shown;
    for (const WAlert& alert : alerts) {
        if (alert.until == 0 || alert.until > now)
            shown.push_back(alert);
    }
    return shown;
}

// False means an empty list, with `*severity` untouched. A list whose alerts are all Unknown gives
// true and Unknown.
bool most_severe(const std::vector<WAlert>& alerts, WAlertSeverity* severity)
{
    if (alerts.empty())
        return false;
    WAlertSeverity highest = WAlertSeverity::Unknown;
    for (const WAlert& alert : alerts)
        highest = std::max(highest, alert.severity);
    *severity = highest;
    return true;
}
