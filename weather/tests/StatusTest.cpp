// SPDX-License-Identifier: GPL-3.0-or-later
// The status of an update in words: failures, waits, ages, the status
// line and the forecast tab's note, on a clock of the test's own.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>

#include "http/HTTPError.h"
#include "settings/WPrefs.h"
#include "weather/WWeather.h"
#include "weather/tests/FakeClock.h"

using updatetest::FakeClock;

namespace
{

// The copy is made with new[] because the tests hand it to a std::unique_ptr<char[]>, which frees
// with delete[]; memory from malloc would not match that. The size counts the terminating zero, so
// memcpy brings it along.
char* strdup_text(const char* text)
{
    size_t size = strlen(text) + 1;
    char* copy = new char[size];
    memcpy(copy, text, size);
    return copy;
}

// Returns the error by value so that a table row can build its own in an initialiser. A status of
// 0 is left for failures that carry no HTTP code, such as a refused connection.
HTTPError error_of(HTTPFailure kind, const char* host, const char* detail, int32 status = 0)
{
    HTTPError error;
    set_http_error(&error, kind, host, detail, status);
    return error;
}

} // namespace

// One table drives both wordings. In most forecast sentences the report's reason follows "No
// forecast for WAZ558:" in lower case, but 404 and 204 read differently: they speak of the missing
// station or zone and do not blame the host. Among certificate failures, known OpenSSL reasons are
// shortened, while an unknown one ("some new reason") must come through unchanged.
TEST(StatusWords, EachFailureOfTheStream)
{
    const char* host = "tgftp.nws.noaa.gov";
    struct Case {
        HTTPError error;
        const char* report;
        // Null means that the forecast wording is not checked for this row, not that it should be
        // empty.
        const char* forecast;
    } cases[] = {
        {error_of(HTTPFailure::Refused, host, ""),
         "Cannot reach tgftp.nws.noaa.gov (connection refused)",
         "No forecast for WAZ558: cannot reach tgftp.nws.noaa.gov (connection refused)"},
        {error_of(HTTPFailure::Resolve, host, "Unknown host"),
         "Cannot reach tgftp.nws.noaa.gov (host name not found)",
         "No forecast for WAZ558: cannot reach tgftp.nws.noaa.gov (host name not found)"},
        {error_of(HTTPFailure::Unreachable, host, ""),
         "Cannot reach tgftp.nws.noaa.gov (network unreachable)", nullptr},
        {error_of(HTTPFailure::TimedOut, host, ""),
         "Cannot reach tgftp.nws.noaa.gov (no answer in time)", nullptr},
        {error_of(HTTPFailure::Interrupted, host, ""),
         "Cannot reach tgftp.nws.noaa.gov (interrupted)", nullptr},
        {error_of(HTTPFailure::Connection, host, "Connection reset by peer"),
         "Cannot reach tgftp.nws.noaa.gov (connection lost)", nullptr},
        // OpenSSL's words, shortened.
        {error_of(HTTPFailure::Certificate, host, "self-signed certificate"),
         "Certificate of tgftp.nws.noaa.gov not trusted (self-signed)",
         "No forecast for WAZ558: certificate of tgftp.nws.noaa.gov not trusted (self-signed)"},
        {error_of(HTTPFailure::Certificate, host, "self-signed certificate in certificate chain"),
         "Certificate of tgftp.nws.noaa.gov not trusted (self-signed)", nullptr},
        {error_of(HTTPFailure::Certificate, host, "certificate has expired"),
         "Certificate of tgftp.nws.noaa.gov not trusted (expired)", nullptr},
        {error_of(HTTPFailure::Certificate, host, "unable to get local issuer certificate"),
         "Certificate of tgftp.nws.noaa.gov not trusted (unknown issuer)", nullptr},
        {error_of(HTTPFailure::Certificate, host, "Hostname mismatch"),
         "Certificate of tgftp.nws.noaa.gov not trusted (issued for another name)", nullptr},
        {error_of(HTTPFailure::Certificate, host, "some new reason"),
         "Certificate of tgftp.nws.noaa.gov not trusted (some new reason)", nullptr},
        {error_of(HTTPFailure::TLS, host, "wrong version number"),
         "No secure connection to tgftp.nws.noaa.gov (wrong version number)", nullptr},
        {error_of(HTTPFailure::Proxy, "proxy.lan", "Proxy Authentication Required", 407),
         "The proxy proxy.lan refused the request (HTTP 407)", nullptr},
        {error_of(HTTPFailure::Proxy, "proxy.lan", "port 3128: Connection refused"),
         "Cannot reach the proxy proxy.lan (port 3128: Connection refused)", nullptr},
        {error_of(HTTPFailure::Status, host, "Not Found", 404),
         "No report for KXYZ at this service (HTTP 404)",
         "No forecast for WAZ558 at this service (HTTP 404)"},
        {error_of(HTTPFailure::Status, host, "Gone", 410),
         "No report for KXYZ at this service (HTTP 410)", nullptr},
        {error_of(HTTPFailure::NoData, host, "No Content", 204),
         "No report for KXYZ at this service (HTTP 204)",
         "No forecast for WAZ558 at this service (HTTP 204)"},
        {error_of(HTTPFailure::Status, host, "Forbidden", 403),
         "tgftp.nws.noaa.gov refused the request (HTTP 403)",
         "No forecast for WAZ558: tgftp.nws.noaa.gov refused the request (HTTP 403)"},
        {error_of(HTTPFailure::Status, host, "Too Many Requests", 429),
         "tgftp.nws.noaa.gov is busy (HTTP 429)", nullptr},
        {error_of(HTTPFailure::Status, host, "Service Unavailable", 503),
         "tgftp.nws.noaa.gov is busy (HTTP 503)", nullptr},
        {error_of(HTTPFailure::Status, host, "Internal Server Error", 500),
         "tgftp.nws.noaa.gov has a problem (HTTP 500)", nullptr},
        {error_of(HTTPFailure::Redirect, host, "more than 5 times"),
         "tgftp.nws.noaa.gov redirected the request (more than 5 times)", nullptr},
        {error_of(HTTPFailure::Protocol, host, "not an HTTP reply"),
         "tgftp.nws.noaa.gov sent a malformed reply (not an HTTP reply)", nullptr},
        {error_of(HTTPFailure::BadURL, "", ""), "The service address is not an http or https URL",
         nullptr},
        {error_of(HTTPFailure::Unsupported, host, "no TLS library (libssl.so.3)"),
         "Cannot talk to tgftp.nws.noaa.gov (no TLS library (libssl.so.3))", nullptr},
    };
    for (const Case& c : cases) {
        // One buffer serves both sentences, so the report's text has to be compared before the
        // forecast call overwrites it.
        char text[kStatusTextSize];
        describe_report_failure(c.error, "KXYZ", text, sizeof(text));
        EXPECT_STREQ(text, c.report);
        if (c.forecast != nullptr) {
            describe_forecast_failure(c.error, "WAZ558", text, sizeof(text));
            EXPECT_STREQ(text, c.forecast);
        }
    }
}

TEST(StatusWords, RetryAfterInSecondsOrAsADate)
{
    // The reference time is in bigtime_t units, not seconds, like the delays it is compared with.
    // The LL suffix makes the product 64 bits wide; it would not fit in 32.
    const bigtime_t now = 1738016700LL * kSecond; // Mon, 27 Jan 2025 22:25:00 GMT
    const struct {
        const char* value;
        // The expected wait counted from now, even when the header names a date: 22:35:00 less
        // 22:25:00 gives 600 seconds. Zero covers a real "0", a date gone by, a negative number
        // and malformed text alike, so the result alone cannot tell these apart.
        bigtime_t delay;
    } cases[] = {
        {"120", 120 * kSecond},
        {" 30 ", 30 * kSecond},
        {"0", 0},
        {"Mon, 27 Jan 2025 22:35:00 GMT", 600 * kSecond},
        {"Mon, 27 Jan 2025 22:00:00 GMT", 0}, // in the past
        {"86400", kMaxRetryAfter},
        {"999999999999", kMaxRetryAfter}, // held to a day
        {"Tue, 01 Jan 2030 00:00:00 GMT", kMaxRetryAfter},
        {"-5", 0},
        {"12abc", 0},
        {"soon", 0},
        {"", 0},
    };
    // The quotes around the value keep the blanks of " 30 " and the empty text visible in a
    // failure message.
    for (const auto& c : cases)
        EXPECT_EQ(retry_after_delay(c.value, now), c.delay) << '"' << c.value << '"';
    // A null pointer has to give zero too, just like the unusable texts in the table.
    EXPECT_EQ(retry_after_delay(nullptr, now), 0);
    // HTTP's names are English even in a process whose times are German.
    ASSERT_NE(setlocale(LC_TIME, "de_DE.UTF-8"), nullptr);
    // The same date as in the table must give the same ten minutes, so the parser may not take day
    // and month names from LC_TIME.
    EXPECT_EQ(retry_after_delay("Mon, 27 Jan 2025 22:35:00 GMT", now), 600 * kSecond);
    // The locale belongs to the whole process, so it is put back for the tests that run later. The
    // assertion above can leave early only when setlocale failed, and then the locale has not
    // changed.
    setlocale(LC_TIME, "C");
}

TEST(StatusWords, ObservationTimeOfRealReports)
{
    // Mon, 27 Jan 2025 22:25:00 UTC, as the reports were gathered.
    const time_t now = 1738016700;
    // The group holds only day, hour and minute; month and year have to come from now. 272153Z is
    // 32 minutes before now, 1738016700 - 1920 = 1738014780. A 31st read on 27 January would lie
    // four days ahead, so it belongs to December, while 280010Z is only 1 h 45 min ahead and stays
    // in the future.
    const struct {
        const char* report; // after the station code
        // Zero stands for "no time known", whether the group is absent or its day or minute is out
        // of range.
        time_t observed;
    } cases[] = {
        {"272225Z 33006KT 4000 FU NSC 11/06 Q1011 NOSIG", 1738016700},
        {"272153Z 13002MPS 0100 0050NE FG VV000 00/00 Q1025", 1738014780},
        // The day before, and a day in the month before.
        {"261953Z AUTO 00000KT 1 1/2SM -SN OVC017 M20/M22 A2942", 1737921180},
        {"311200Z 19014G24KT 6SM -RA BR", 1735646400}, // 31 December 2024
        // Up to a day ahead is a clock behind the station's.
        {"280010Z 25004KT 3SM BR OVC003", 1738023000},
        // The first time group counts; a report without one has no time.
        {"AUTO 272220Z 272100Z 19002KT", 1738016400},
        {"19002KT 9999 SCT045 06/04 Q0994", 0},
        {"322220Z 19002KT", 0}, // no such day in any month
        {"272460Z 19002KT", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(metar_observation_time(c.report, now), c.observed) << c.report;

    // A 31st seen on the 1st of a 30-day month is the month before last.
    const time_t firstOfDecember = 1733011200; // Sun, 01 Dec 2024 00:00 UTC
    // December's 31st would be thirty days ahead, and November has none. Plain calendar arithmetic
    // would turn 31 November into 1 December 23:00, which is less than a day ahead and would pass
    // for a slow clock. The right answer is 30 days and 1 hour back.
    EXPECT_EQ(metar_observation_time("312300Z 00000KT", firstOfDecember), 1730415600)
        << "2024-10-31 23:00 UTC";
}

TEST(StatusWords, AgesAndWaits)
{
    // Ages are rounded down: 25 min 59 s is still "25 min". A negative age, from an observation
    // ahead of the clock, reads like a fresh one. Minutes are dropped when they are zero, and from
    // 48 hours on only whole days are given.
    const struct {
        time_t seconds;
        const char* text;
    } ages[] = {
        {-30, "under 1 min"},
        {0, "under 1 min"},
        {59, "under 1 min"},
        {60, "1 min"},
        {25 * 60 + 59, "25 min"},
        {3600, "1 h"},
        {2 * 3600 + 25 * 60, "2 h 25 min"},
        {47 * 3600 + 59 * 60, "47 h 59 min"},
        {48 * 3600, "2 days"},
        {10 * 86400 + 5, "10 days"},
    };
    for (const auto& a : ages) {
        char text[32];
        format_age(a.seconds, text, sizeof(text));
        EXPECT_STREQ(text, a.text) << a.seconds;
    }
    // Waits are rounded up, the opposite of ages, so the text does not promise an attempt too
    // early: 59 s and one tick become 60 s, shown as "1 min", and 3 min and one tick become "4
    // min". Even a wait of zero reads "1 s".
    const struct {
        bigtime_t wait;
        const char* text;
    } waits[] = {
        {0, "1 s"},
        {1, "1 s"},
        {2 * kSecond, "2 s"},
        {59 * kSecond + 1, "1 min"},
        {4 * kMinuteTime, "4 min"},
        {3 * kMinuteTime + 1, "4 min"},
        {60 * kMinuteTime, "1 h"},
        {65 * kMinuteTime, "1 h 5 min"},
    };
    for (const auto& w : waits) {
        char text[32];
        format_wait(w.wait, text, sizeof(text));
        EXPECT_STREQ(text, w.text) << w.wait;
    }
}

namespace
{

// A record on a fake clock; the tests set the fields an update would set.
class StatusLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The record is given the address of the fixture's prefs, so prefs must outlive it.
        record = std::make_unique<WWeather>(&prefs, nullptr);
        // The record and the fixture share one clock; advancing it in a test moves the time from
        // which the record works out ages and waits.
        record->SetClock(clock);
        record->updating = false;
    }

    // Observation times are compared with the wall clock in whole seconds, whereas retryAt is set
    // on the boot clock. That is why the tests advance both by the same amount.
    time_t Now() const { return time_t(clock->Now().wall / kSecond); }

    // An observation of `minutesAgo` as a decoded report leaves it.
    void Observe(int32 minutesAgo)
    {
        // This text is fixed and has no tie to minutesAgo. The status line prints it as it stands
        // and takes the age from status.observed, so "3:53 pm" appears with 25 minutes as well as
        // with 5.
        copy_setting(record->timeStr, "3:53 pm");
        record->temp = 9;
        record->status.code = WStatusCode::Observed;
        record->status.observed = Now() - minutesAgo * 60;
        // A successful report ends the run of failures, which IsStale() counts.
        record->status.failures = 0;
    }
    void Fail(const char* words, bigtime_t retryIn)
    {
        // Only the status fields change here. The time, temperature and observation of an earlier
        // Observe() stay, which is how a test gets a failure with old values still on screen.
        record->status.code = WStatusCode::Failed;
        copy_setting(record->status.text, words);
        record->status.failures++;
        // An absolute moment, not a duration, so the wait in the status line shrinks as the clock
        // advances.
        record->status.retryAt = clock->Now().boot + retryIn;
    }
    std::string Line() const
    {
        char text[kStatusLineSize];
        record->GetStatusStr(text, sizeof(text));
        return text;
    }
    std::string Note() const
    {
        char text[kStatusLineSize];
        // The return value tells whether there is a note at all; the marker keeps "no note"
        // distinct from an empty one.
        return record->GetForecastNote(text, sizeof(text)) ? text : "<none>";
    }

    // Declared before record, and therefore destroyed after it, since members go in reverse order
    // and the record was given a pointer to this object.
    WPrefs prefs{WPrefsStorage::MemoryOnly};
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(FakeClock::Mode::Hold);
    std::unique_ptr<WWeather> record;
};

// The same words that the failure table expects for a refused connection. These tests store them
// directly, so they check how the line is put together and not how the reason is worded.
const char kRefused[] = "Cannot reach tgftp.nws.noaa.gov (connection refused)";

} // namespace

TEST_F(StatusLine, WhenAllIsWell)
{
    Observe(25);
    EXPECT_EQ(Line(), "Observed 3:53 pm, 25 min ago");
    EXPECT_FALSE(record->IsStale());
    EXPECT_FALSE(record->ShowsNoValue());
    // Time passes without an update: the age grows, and past two hours the
    // values are out of date.
    clock->Advance(95 * kMinuteTime, 95 * kMinuteTime);
    // 25 + 95 is exactly 120 minutes, and the zero minutes are left out of "2 h". The limit is
    // strict: this moment still passes, and one more minute does not.
    EXPECT_EQ(Line(), "Observed 3:53 pm, 2 h ago");
    EXPECT_FALSE(record->IsStale()) << "exactly two hours is not older";
    clock->Advance(kMinuteTime, kMinuteTime);
    EXPECT_EQ(Line(), "Observed 3:53 pm, 2 h 1 min ago (out of date)");
    EXPECT_TRUE(record->IsStale());
}

TEST_F(StatusLine, FailuresSayWhatHappensNext)
{
    // No Observe() has run yet, so this is a failure on a record without values.
    Fail(kRefused, 4 * kMinuteTime);
    EXPECT_EQ(Line(),
              "Cannot reach tgftp.nws.noaa.gov (connection refused); trying again in 4 min");
    EXPECT_TRUE(record->ShowsNoValue()) << "no values, no attempt under way: a plain ?";
    EXPECT_FALSE(record->IsStale()) << "nothing on screen to be out of date";
    // 3 min 52 s of the 4 minutes pass, which leaves 8 s.
    clock->Advance(3 * kMinuteTime + 52 * kSecond, 3 * kMinuteTime + 52 * kSecond);
    EXPECT_EQ(Line(), "Cannot reach tgftp.nws.noaa.gov (connection refused); trying again in 8 s");
    // A running attempt takes the place of the countdown, although retryAt is still 8 s away.
    record->status.attempting = true;
    EXPECT_EQ(Line(), "Cannot reach tgftp.nws.noaa.gov (connection refused); trying again now");
    EXPECT_FALSE(record->ShowsNoValue());

    // With values from before, the line says how old they are; three
    // failures in a row make them out of date.
    record->status.attempting = false;
    // Besides supplying values, this sets the failure count from the start of the test back to
    // zero. Without it the second Fail() below would already be the third in a row and the record
    // would be stale too soon.
    Observe(25);
    Fail(kRefused, 2 * kSecond);
    EXPECT_EQ(Line(), std::string(kRefused) +
                          "; trying again in 2 s. Last report observed 3:53 pm, 25 min ago");
    Fail(kRefused, 4 * kSecond);
    EXPECT_FALSE(record->IsStale());
    Fail(kRefused, 8 * kSecond);
    EXPECT_TRUE(record->IsStale());
    EXPECT_EQ(Line(), std::string(kRefused) + "; trying again in 8 s. Last report observed 3:53 "
                                              "pm, 25 min ago (out of date)");
}

TEST_F(StatusLine, TheOtherStates)
{
    // One record walks through the states in turn, and each step sets only the fields it needs, so
    // the order of the steps matters.
    record->status.code = WStatusCode::NoLocation;
    EXPECT_EQ(Line(), "No location chosen: pick one in the preferences");
    EXPECT_EQ(Note(), "No location chosen: pick one in the preferences");
    // The name "None" counts as no choice, unlike a real town's name under the same status code.
    copy_setting(record->place.name, "None");
    EXPECT_EQ(Line(), "No location chosen: pick one in the preferences");
    // A town far from any station has a name but no station.
    copy_setting(record->place.name, "Kabul");
    EXPECT_EQ(Line(), "No weather station within 100 km of Kabul");
    record->place.name[0] = '\0';
    record->status.code = WStatusCode::BadSettings;
    copy_setting(record->status.text, "Unknown placeholder {STATON} in the report service address");
    // In this state the line is status.text word for word, with no retry time added.
    EXPECT_EQ(Line(), "Unknown placeholder {STATON} in the report service address");
    record->status.code = WStatusCode::Fetching;
    copy_setting(record->status.text, "Fetching the report from tgftp.nws.noaa.gov");
    record->status.attempting = true;
    EXPECT_EQ(Line(), "Fetching the report from tgftp.nws.noaa.gov");
    EXPECT_EQ(Note(), "<none>") << "the forecast follows the report";
    // The attempt is over once a reply has been judged, so the flag is cleared before the next
    // state is set.
    record->status.attempting = false;
    record->status.code = WStatusCode::NoReport;
    copy_setting(record->status.text, "No report for KXYZ in the reply of tgftp.nws.noaa.gov");
    EXPECT_EQ(Line(), "No report for KXYZ in the reply of tgftp.nws.noaa.gov");
}

TEST_F(StatusLine, TheForecastSaysWhyItIsEmpty)
{
    Observe(5);
    // The forecast has a status and a text of its own beside those of the report, so a good
    // observation and a missing forecast can appear in one line.
    record->status.forecast = WForecastCode::NotCovered;
    copy_setting(record->status.forecastText, "No forecast for WAZ558");
    // Ownership of the new[] copy passes to the record.
    record->SetForecast(std::unique_ptr<char[]>(strdup_text(kForecastNotAvailable)));
    EXPECT_EQ(Line(), "Observed 3:53 pm, 5 min ago. No forecast for WAZ558");
    EXPECT_EQ(Note(), std::string("No forecast for WAZ558.\n\n") + kForecastNotAvailable);

    record->status.forecast = WForecastCode::Failed;
    copy_setting(record->status.forecastText,
                 "No forecast for WAZ558: cannot reach tgftp.nws.noaa.gov (connection refused)");
    // The record still holds the not-available text from the step above, yet the note ends with
    // the promise of another try: after a failure, nothing is known about whether the zone is
    // covered.
    EXPECT_EQ(Note(), "No forecast for WAZ558: cannot reach tgftp.nws.noaa.gov (connection "
                      "refused).\n\nThe forecast is asked for again with the next update.");
    // A forecast of an earlier update is shown as it is.
    record->SetForecast(std::unique_ptr<char[]>(strdup_text("Tonight: Rain.")));
    // The status is still Failed here; having a real forecast text is enough to suppress the note.
    EXPECT_EQ(Note(), "<none>");

    record->status.forecast = WForecastCode::Current;
    EXPECT_EQ(Note(), "<none>");
    // forecastText still contains the words of the failure. They must not show once the code says
    // Current, so the code decides and not whether the text is empty.
    EXPECT_EQ(Line(), "Observed 3:53 pm, 5 min ago");
    // A location without a zone has the not-available text, and no line.
    record->status.forecast = WForecastCode::NoZone;
    EXPECT_EQ(Note(), "<none>");
    EXPECT_EQ(Line(), "Observed 3:53 pm, 5 min ago");
}
