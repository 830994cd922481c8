// SPDX-License-Identifier: GPL-3.0-or-later
// The weather record: one decoded observation of the chosen station, the
// forecast text of its zone and the lock that guards them. The group
// decoders recognise their groups with the matchers of GroupShapes.h, so
// the record compiles no pattern.
//
// Ownership: the record owns its lock and its forecast text;
// `prefs` and `target` are borrowed and must outlive it.
//
// Threads: `sem` ("weather sem") guards every field. parse_metar and
// parse_iwin take it themselves; BlankInfo and the decoders take no lock,
// so callers that share the record hold `sem` around them. The display
// strings (GetTempStr ...) return text in a buffer that the next call on
// the same thread overwrites; copy each result before the next call, and
// make the calls under `sem`.
//
// Update and ChooseBitmap run on the view's thread. The update thread that
// Update starts fills the record under `sem` and posts 'wvhd' to `target`;
// the destructor stops that thread where it stands (WUpdate.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings/WPrefs.h"
#include "support/SupportDefs.h"
#include "support/WSem.h"
#include "weather/Units.h"
#include "weather/WAlerts.h"
#include "weather/WClock.h"
#include "weather/WConditional.h"
#include "weather/WOutlook.h"
#include "weather/WStatus.h"

class BBitmap;
class BHandler;
class HTTPConnectionPool;
class WPrefs;
class WUpdateControl;
class WUpdateGate;
struct httpThreadData;

// A measurement without value: 65021 in an integer field, 65021.0 in a
// real one. Codes (sky, cond, condQual, windDir) use 0 instead.
constexpr int32 kBlankValue = 65021;
constexpr double kBlankReal = 65021.0;

constexpr size_t kTimeStrSize = 256;
constexpr size_t kDisplayBufferSize = 256;

// The outlook of a place is asked for at most this often: the model runs
// hourly, and repeated asks spend the service's free quota.
constexpr bigtime_t kOutlookInterval = 30 * kMinuteTime;

// Stored when no product of the forecast page covers the zone.
extern const char kForecastNotAvailable[];

// A place as the preferences name it: the station, its forecast zone and
// the name the user chose it by.
struct WPlace {
    char code[kLocCodeSize];
    char zone[kLocZoneSize];
    char name[kLocNameSize];
};

class WWeather
{
public:
    WWeather(WPrefs* prefs, BHandler* target);
    // Waits until no thread holds `sem`, stops a running update thread of
    // this record (it touches nothing of the record and posts nothing once
    // this returns), then frees everything.
    ~WWeather();
    WWeather(const WWeather&) = delete;
    WWeather& operator=(const WWeather&) = delete;

    // Shuts the update thread out of the record and interrupts it until it
    // has ended or `timeout` has passed; the destructor then waits for it
    // no more. For an owner that lets several records go within one bound.
    // The record is not updated again. The view's thread only.
    void StopUpdate(bigtime_t timeout);

    // Sets every observation field and the forecast to its blank value and
    // drops the alerts; `updating` and the status are not touched, except
    // that the blanked values have no observation time and zone.
    void BlankInfo();

    // Replaces the forecast text; the previous one is released. No lock.
    void SetForecast(std::unique_ptr<char[]> text);

    // Display strings in the units of prefs->opMetric as it is now.
    // GetLocStr is the name of `place`; before the first Update, the
    // preferences' location name.
    const char* GetTempStr() const;
    const char* GetDewStr() const;
    const char* GetSkyStr() const;
    const char* GetCondStr() const;
    const char* GetWindStr() const;
    const char* GetVisStr() const;
    const char* GetPresStr() const;
    const char* GetHumStr() const;
    const char* GetTimeStr() const;
    // The stored texts themselves, not copies.
    const char* GetForeStr() const;
    const char* GetLocStr() const;

    // True when the values are to be shown in metric units.
    bool IsMetric() const;
    // The units of the preferences as they are now (Units.h).
    WUnits Units() const;
    // How the wind's direction varies: "variable" (VRB), "from 240° to
    // 300°" (240V300), or the empty text; " " while updating.
    const char* GetWindVaryingStr() const;
    // The wind row with how its direction varies, for the tray tooltip:
    // "4 knots, variable, gusts 11", "15 kph West, gusts 25, from 240° to
    // 300°"; otherwise the row itself.
    const char* GetWindLineStr() const;

    // Starts the update thread "Nimbolo HTTP Update" for the location of
    // the preferences, unless such a thread runs already or no location is
    // chosen. A thread of this record that fetches what the preferences ask
    // for now, and is pausing between two attempts, is made to try again at
    // once instead; one that fetches anything else (another place, other
    // services) is dropped: it changes nothing of the record from then on,
    // and the new request starts at once with the first pause. When the
    // location differs from `place`, the record drops the values, forecast,
    // alerts and status it holds before it names the new place. Returns at
    // once (after at most kStopWait, the time a dropped thread is given to
    // let go of its connection). Takes "prefs sem" and then "weather sem"
    // (never both at once): call it without holding either.
    void Update();
    // Update, when the update frequency (opUpdateSpeed minutes, as the last
    // Update read it) has passed since the last Update on the boot clock or
    // on the wall clock: so that after a suspend, or a jump of the wall
    // clock, an update that was due does not wait for a timer that stood
    // still. True when it called Update.
    bool UpdateIfDue();
    // Update with the alerts stage alone: for the zone of the preferences,
    // whether or not a station is chosen (nimbolo-cli alerts).
    void UpdateAlerts();
    // The place this record fetches from now on, instead of the location
    // of the preferences (nullptr: that location again). The next Update
    // names it; a record of one place of a list is made with it. The
    // view's thread only.
    void SetAskedPlace(const WPlace* place);
    // The place set by SetAskedPlace, or nullptr.
    const WPlace* AskedPlace() const { return fAsked.get(); }
    // Tags the update posts of this record (WUpdateControl::SetTag); 0
    // for none. Takes effect at the next update started.
    void SetTag(int32 tag) { fTag = tag; }
    int32 Tag() const { return fTag; }
    // The kept connections the updates use (ConnectionPool.h), shared with
    // other records (those of the places of one list): a record shuts only
    // the pool it made itself when it goes. Before the first Update.
    void SetPool(std::shared_ptr<HTTPConnectionPool> pool);
    // The gate whose turns the update threads wait for (WUpdateGate.h):
    // the process's own unless a test sets another; nullptr for none.
    void SetGate(WUpdateGate* gate) { fGate = gate; }
    // The clocks of the update cycle (WClock.h); the machine's unless a
    // test sets its own before the first Update.
    void SetClock(std::shared_ptr<WClock> clock);
    const std::shared_ptr<WClock>& Clock() const { return fClock; }

    // The status, read under `sem` like the rest of the record.
    // The record holds decoded values (a report since the last BlankInfo).
    bool HasObservation() const;
    // The values shown are out of date: the observation is older than two
    // hours, or the last three attempts failed.
    bool IsStale() const;
    // No values, but some on their way: an attempt is under way, or the
    // view asked for an update that has not reported yet.
    bool AwaitsValues() const;
    // No value to show and none on its way: the view shows a plain "?".
    bool ShowsNoValue() const;
    // The status line of the information window: "Observed 3:53 pm, 25
    // min ago", or what went wrong and what happens next.
    void GetStatusStr(char* text, size_t size) const;
    // Why the forecast tab has no forecast to show; false (text empty)
    // when the forecast text is to be shown as it is.
    bool GetForecastNote(char* text, size_t size) const;
    // The alerts held that have not ended by the record's clock. Under `sem`.
    std::vector<WAlert> ShownAlerts() const;
    // The link to the update thread last started (null before the first):
    // its stage, and whether it has finished. For diagnostics and tests.
    std::shared_ptr<WUpdateControl> UpdateControl() const { return fUpdate; }

    // The condition picture for the record as it is now: a new bitmap the
    // caller deletes. An empty bitmap (and, when the program file cannot be
    // opened, the alert "Cannot load icons") when the picture is missing.
    // Takes `sem` to read the record: call it without holding it.
    BBitmap* ChooseBitmap();
    // The resource id of that picture: even for the window, odd (the small
    // picture) when prefs->opInDeskbar is set. The sun and partly cloudy
    // pictures (4, 6) give way to their night forms (16, 18) when the sun
    // had set at the station of `place` at the report's observation time. No lock: the caller holds
    // `sem` or has the record to itself.
    int32 ChooseBitmapId() const;

    bool updating;
    WSem sem;
    WPrefs* prefs;
    BHandler* target;
    char timeStr[kTimeStrSize];
    int32 temp;      // degrees Celsius, or Fahrenheit in imperial units
    int32 dew;       // as temp
    int32 sky;       // 0 none, 1 CLR, 2 BKN, 3 SCT, 4 FEW, 5 OVC
    int32 cond;      // phenomenon 0..23, the row of cond_str
    int32 condQual;  // qualifier 0..12, the column of cond_str
    int32 windDir;   // 0 none (unknown, or calm), 1 variable, 2..17 compass points
    int32 windSpeed; // in the wind's unit (Units.h); 0 calm, blank unknown
    bool windAbove;  // the speed is the least of "more than" (P99KT)
    int32 windGust;  // the gusts in the wind's unit; blank when none were reported
    bool gustAbove;  // as windAbove, of the gusts (GP99KT)
    // The directions between which the wind varies (240V300), in degrees;
    // blank when the report gave no such group.
    int32 windFrom;
    int32 windTo;
    double vis;  // in the visibility's unit
    double pres; // in the pressure's unit
    int32 hum;   // relative humidity in whole percent
    // The temperature (degrees Celsius) and the wind speed (knots) as the
    // report gave them, blank when not known: how warm the air feels
    // (FeelsLike.h) is worked out from these, the same in both unit systems.
    int32 tempCelsius;
    int32 windKnots;
    // The rest as the report gave them, converted from for display
    // (Units.h): the dew point, the gusts in knots, the visibility in
    // statute miles, and the pressure in the unit of its group.
    int32 dewCelsius;
    int32 gustKnots;
    double visMiles;
    double presReported;
    PressureGroup presGroup;
    std::unique_ptr<char[]> fore;
    // The alerts of the zone from the last update that read them, in the
    // order shown (WAlerts.h); ShownAlerts leaves out those ended since.
    std::vector<WAlert> alerts;
    WUpdateStatus status;
    // The hourly and daily forecast of the place, null before the first
    // was read. Replaced whole, never changed in place: a reader may keep
    // a copy of the pointer, taken under `sem`, and draw from it without
    // the lock. BlankInfo leaves it (it is asked for at most every
    // kOutlookInterval); a change of place drops it.
    std::shared_ptr<const WOutlook> outlook;
    // When the update thread last asked for the outlook (the record's
    // clock, {0, 0} for never) and the address it asked.
    WClockReading outlookAsked{0, 0};
    std::string outlookAskedUrl;
    // The place everything above is of (set by Update): the update thread
    // installs a reply only for this place, from the request last started.
    WPlace place;
    // What identified each page installed, for the next update's
    // conditional request (WConditional.h).
    WPageValidators pages[int32(WPage::Count)];

private:
    // The link to the update thread last started, shared with it, and a
    // copy of that thread's request block. The view's thread only.
    std::shared_ptr<WUpdateControl> fUpdate;
    std::unique_ptr<httpThreadData> fRequest;
    std::shared_ptr<WClock> fClock;
    // The connections kept between the pages of the updates; shared with
    // the update thread, shut when the record goes.
    std::shared_ptr<HTTPConnectionPool> fPool;
    bool fOwnPool = true;
    // StopUpdate has run.
    bool fStopped = false;
    // When Update last started or woke an update, and the frequency it
    // read then (0: no timed updates). The view's thread only.
    WClockReading fLastUpdate{0, 0};
    bigtime_t fInterval = 0;
    std::unique_ptr<WPlace> fAsked;
    int32 fTag = 0;
    WUpdateGate* fGate = nullptr;

    enum class UpdateStages { All, AlertsOnly };
    void Start(UpdateStages stages);
    // Names `asked` as the record's place; a place other than the one
    // named before loses what the record held. The caller holds `sem`.
    void SetPlace(const WPlace& asked);

    const char* FormatDegrees(int32 value) const;
    enum class WindText { Row, Line };
    const char* FormatWind(WindText text) const;
    const char* FormatTenths(double value, const char* unit) const;

    // One buffer per thread, so that two records in one process (two
    // replicants, say) read under their own locks without sharing it.
    static thread_local char _buf[kDisplayBufferSize];
};

// Lets the records go: their update threads are stopped together, within
// kStopWait for all of them (WUpdate.h), and the records are freed. The
// view's thread.
void free_records(std::vector<std::unique_ptr<WWeather>>* records);

// Finds the report of `station` in a reply of the METAR service, decodes
// its groups into the record under `sem`, derives the humidity and
// converts the units. The remarks and the trend (from RMK, BECMG, TEMPO or
// NOSIG on) are not decoded; of the visibility and present-weather groups
// the first is kept, of the sky groups the last. The reply is cut and
// split in place. A reply without the station changes nothing and takes no
// lock. Groups that no decoder takes are written to stdout, one line each
// (UnknownGroup.h).
void parse_metar(WWeather* weather, const char* station, char* reply);

// The two halves of parse_metar. metar_find_report gives the report of
// `station` within the reply, or nullptr; it touches no record. The report
// is the first occurrence of the code that begins the reply, follows a line
// feed or follows "METAR " or "SPECI ", and it is cut at its first blank
// line or where a line starting with METAR or SPECI follows.
// metar_decode_report decodes such a report into the record; the caller
// holds `sem`.
char* metar_find_report(const char* station, char* reply);
void metar_decode_report(WWeather* weather, char* report);

// The group decoders: true when the group (one zero-terminated group, which
// they may change) was theirs and has been stored. They take no lock.
bool metar_tok_time(WWeather* weather, char* group);
bool metar_tok_temp(WWeather* weather, char* group);
bool metar_tok_sky(WWeather* weather, char* group);
bool metar_tok_cond(WWeather* weather, char* group);
bool metar_tok_wind(WWeather* weather, char* group);
// The range of directions (240V300) of the wind decoded before it.
bool metar_tok_wind_var(WWeather* weather, char* group);
bool metar_tok_vis(WWeather* weather, char* group);
bool metar_tok_pres(WWeather* weather, char* group);

// Cuts the first product of the forecast page that covers `zone` (such as
// "AKZ020") out of the page, cleans it into mixed-case paragraphs and
// installs it as the record's forecast under `sem`; the not-available
// message when no product covers the zone. The page is not changed.
void parse_iwin(WWeather* weather, const char* zone, char* page);

// The cleaned forecast that parse_iwin would install, or the not-available
// message. Reads nothing of the record and takes no lock.
std::unique_ptr<char[]> iwin_extract(const WWeather* weather, const char* zone, const char* page);

// True when the zone line starting at `line` covers `zone`. Reads nothing
// past the line's end (its first space, tab, CR, LF or terminator).
bool iwin_range_match(const char* line, const char* zone);

// How a product writes its letters: the services of old sent upper-case
// teletype text, today's products are in mixed case.
enum class ForecastCase { Upper, Mixed };

// Mixed when text[0, length) holds a lower-case ASCII letter outside markup
// tags ("<pre>", a "<" closed by ">" on its line).
[[nodiscard]] ForecastCase forecast_case(const char* text, size_t length);

// The cleaning of an extracted product, in place: `text[0, length)`
// becomes its cleaned form, whose length is returned (never longer).
// Upper: the teletype text becomes mixed-case paragraphs. Mixed: the
// letters stay as written except the period names, which get the labels'
// case of the upper-case rules ("Tonight: "), and bare line feeds count as
// line ends. Linear in the length.
size_t clean_forecast(char* text, size_t length, ForecastCase letters = ForecastCase::Upper);
