// SPDX-License-Identifier: GPL-3.0-or-later
// GeoJSON replies of the alert service for tests, in the form the NWS
// sends them, with times relative to now.
#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace alerttest
{

// "2026-01-15T10:00:00-08:00": `hoursFromNow` from now, written in the
// Pacific offset the Seattle office uses.
inline std::string iso_time(double hoursFromNow)
{
    // The eight hours come off first, so that gmtime_r yields the wall clock of the -08:00 offset
    // written below: 18:00 UTC becomes 10:00-08:00, the same instant. The time zone of the machine
    // plays no part. Fractions of an hour are cut to whole seconds.
    time_t when = time(nullptr) + time_t(hoursFromNow * 3600) - 8 * 3600;
    tm parts;
    gmtime_r(&when, &parts);
    char text[40];
    strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S-08:00", &parts);
    return text;
}

// The defaults describe an alert in force: begun an hour ago, ending in 12 hours and expiring in
// 6. As the two ends differ, a test can tell which of them was used. Tests fill it by position, so
// the order of the constructor's parameters must stay as it is.
struct Feature {
    Feature(std::string id_, std::string event_, std::string severity_ = "Severe",
            std::string status_ = "Actual", std::string messageType_ = "Alert",
            double onset = -1, double ends = 12, bool endsIsNull = false, double expires = 6,
            std::string references_ = "")
        : id(std::move(id_))
        , event(std::move(event_))
        , severity(std::move(severity_))
        , status(std::move(status_))
        , messageType(std::move(messageType_))
        , onsetHours(onset)
        , endsHours(ends)
        , endsNull(endsIsNull)
        , expiresHours(expires)
        , references(std::move(references_))
    {
    }
    std::string id;
    std::string event;
    std::string severity;
    std::string status;
    std::string messageType;
    double onsetHours; // from now
    double endsHours;
    // When set, endsHours is not written at all.
    bool endsNull; // `ends` is null
    double expiresHours;
    std::string references; // the identifier referred to, or empty
};

// Adds the quotes and escapes nothing, so the text must hold no quote, backslash or control
// character.
inline std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The identifier goes out in two forms: inside a URL for the outer id and @id, and bare as the id
// of the properties, which is the form references name as identifier.
inline std::string feature_json(const Feature& f)
{
    std::string refs = "[]";
    if (!f.references.empty())
        refs = "[{\"@id\": \"https://api.weather.gov/alerts/" + f.references +
               "\", \"identifier\": " + quoted(f.references) +
               ", \"sender\": \"w-nws.webmaster@noaa.gov\", \"sent\": " + quoted(iso_time(-3)) +
               "}]";
    // The doubled backslashes leave \n escapes in the JSON, which become line breaks once parsed.
    return "{\"id\": \"https://api.weather.gov/alerts/" + f.id +
           "\", \"type\": \"Feature\", \"geometry\": null, \"properties\": {"
           "\"@id\": \"https://api.weather.gov/alerts/" +
           f.id + "\", \"@type\": \"wx:Alert\", \"id\": " + quoted(f.id) +
           ", \"areaDesc\": \"Seattle and Vicinity\", \"geocode\": {\"UGC\": [\"WAZ558\"]}, "
           "\"references\": " +
           refs + ", \"sent\": " + quoted(iso_time(-2)) +
           ", \"effective\": " + quoted(iso_time(-2)) +
           ", \"onset\": " + quoted(iso_time(f.onsetHours)) +
           ", \"expires\": " + quoted(iso_time(f.expiresHours)) +
           ", \"ends\": " + (f.endsNull ? std::string("null") : quoted(iso_time(f.endsHours))) +
           ", \"status\": " + quoted(f.status) + ", \"messageType\": " + quoted(f.messageType) +
           ", \"category\": \"Met\", \"severity\": " + quoted(f.severity) +
           ", \"certainty\": \"Likely\", \"urgency\": \"Expected\", \"event\": " + quoted(f.event) +
           ", \"sender\": \"w-nws.webmaster@noaa.gov\", \"senderName\": \"NWS Seattle WA\", "
           "\"headline\": " +
           quoted(f.event + " issued by NWS Seattle WA") +
           ", \"description\": \"* WHAT...Heavy snow.\\n\\n* WHERE...Seattle.\", "
           "\"instruction\": null, \"response\": \"Prepare\", \"parameters\": {}}}";
}

// Joins the features in the order given, with a comma before each but the first. No features give
// an empty list, which is still a whole reply.
inline std::string collection(const std::vector<Feature>& features)
{
    std::string json = "{\"@context\": [\"https://geojson.org/geojson-ld/geojson-context.jsonld\", "
                       "{\"@version\": \"1.1\"}], \"type\": \"FeatureCollection\", \"features\": [";
    for (size_t i = 0; i < features.size(); i++)
        json += (i > 0 ? ", " : "") + feature_json(features[i]);
    return json +
           "], \"title\": \"Current watches, warnings, and advisories for Seattle\", "
           "\"updated\": " +
           quoted(iso_time(0)) + "}";
}

} // namespace alerttest
