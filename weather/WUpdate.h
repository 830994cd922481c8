// SPDX-License-Identifier: GPL-3.0-or-later
// The update cycle: the request block that WWeather::Update hands to the
// update thread, the thread's body, and the control block that lets the
// record's destructor stop the thread wherever it stands.
//
// Ownership: the thread owns its request block, its stream and its buffers
// and releases them itself, also after the record is gone. The control
// block is shared by the record and the thread (std::shared_ptr), so
// whichever of the two lets go last frees it.
//
// The thread touches the record only between EnterRecord and LeaveRecord,
// and the view only inside PostToTarget; both refuse once the record has
// called Cancel. Cancel waits until the thread is out of the record, so
// that nothing of the record or the view is used after the destructor.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "kernel/OS.h"
#include "settings/WPrefs.h"
#include "weather/WClock.h"

class BHandler;
class HTTPConnectionPool;
class WUpdateGate;
class WWeather;
struct WPlace;

extern const char kUpdateThreadName[]; // "Nimbolo HTTP Update"
// The name a dropped update thread ends under, so that the name above
// always stands for the update of the place asked for (and the system's
// 15 characters of the two names differ).
extern const char kDroppedThreadName[]; // "Nimbolo dropped update"

// Posted to the view after the report, again after the forecast, and once
// more after the alerts when they are fetched.
constexpr uint32 kWeatherHasData = four_cc("wvhd");

constexpr size_t kUrlSize = 1025;             // 1024 characters and the terminator
constexpr size_t kReportCapacity = 4096;      // bytes of a METAR reply that are read
constexpr size_t kDefaultPageCapacity = 4096; // for a page of unknown size
// A page announced larger than this is read only this far, so that a
// server cannot make the thread allocate without bound.
constexpr size_t kMaxPageCapacity = 4 * 1024 * 1024;
// A page (report or forecast) must have come whole within this long of its
// request, redirects included, so that a server sending a byte now and then
// cannot hold the update for hours; the head alone has the library's 30 s.
constexpr bigtime_t kPageTimeLimit = 60000000;
// The first pause between two attempts to reach the report service; each
// further one is twice as long, up to the update frequency, or up to
// kRetryCapWithoutTimer when there are no timed updates.
constexpr bigtime_t kRetryPause = 2000000;
constexpr bigtime_t kRetryCapWithoutTimer = 5 * kMinuteTime;
// The zone of a location without a forecast zone: no forecast is fetched.
// How long the record's destructor keeps interrupting its update thread
// before it leaves the thread to end on its own (a host-name lookup, for
// one, cannot be interrupted).
constexpr bigtime_t kStopWait = 50000;

class WUpdateControl
{
public:
    // Where the thread is; for diagnostics and tests.
    enum class Stage : int32 {
        Starting,
        WaitingForTurn,   // for a turn of the update gate (WUpdateGate.h)
        Opening,          // resolving, connecting, the GET and its reply's head
        Pausing,          // between two attempts (Pause)
        Reading,          // the body
        WaitingForRecord, // for "weather sem"
        Posting,
        Finished,
    };

    WUpdateControl() = default;
    WUpdateControl(const WUpdateControl&) = delete;
    WUpdateControl& operator=(const WUpdateControl&) = delete;

    // The thread's side.
    bool IsCancelled() const;
    // True, and the thread counts as inside the record until LeaveRecord;
    // false once the record is being destroyed (do not touch it then).
    [[nodiscard]] bool EnterRecord();
    void LeaveRecord();
    // Posts `what` to the target's looper unless the record is being
    // destroyed; false when it is (the thread should stop). With a tag set
    // (SetTag), the message carries it as the int32 "record".
    [[nodiscard]] bool PostToTarget(BHandler* target, uint32 what);
    void SetStage(Stage stage);
    // Waits for a turn of the gate (at once without one); false when the
    // record is being destroyed meanwhile (the thread should stop).
    [[nodiscard]] bool TakeTurn();
    // Waits `duration` on the clock (WClock.h: over when either of its
    // clocks says so), or less when RetryNow is called; the turn is given
    // up meanwhile and taken again after. False when the record is being
    // destroyed (the thread should stop).
    [[nodiscard]] bool Pause(WClock& clock, bigtime_t duration);
    // The thread has released everything it owns, its turn included; it
    // touches nothing more but this block, which it may still free.
    void Finish();

    // The record's side.
    void SetThread(thread_id thread);
    // The gate whose turns the thread waits for; none (the default): the
    // thread never waits. Set before the thread starts; the gate outlives it.
    void SetGate(WUpdateGate* gate) { fGate = gate; }
    // Which record the posts are of, for a target that is told by several
    // (0, the default: the posts carry nothing). Set before the thread starts.
    void SetTag(int32 tag) { fTag = tag; }
    // Ends a Pause under way at once; false when the thread is not pausing.
    bool RetryNow();
    // From now on the thread may not touch the record or post; waits until
    // it has left the record (which takes as long as "weather sem" is held
    // elsewhere).
    void Cancel();
    // Cancel, and the thread, unless it has ended, goes on under the name
    // kDroppedThreadName: the record has started or will start another.
    void Drop();
    // Interrupts the thread's blocking calls until it has finished or
    // `timeout` has passed; true when it has finished.
    bool StopThread(bigtime_t timeout);

    Stage CurrentStage() const;
    bool IsFinished() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fChanged;
    bool fCancelled = false;
    bool fInRecord = false;
    bool fFinished = false;
    bool fRetryNow = false;
    Stage fStage = Stage::Starting;
    thread_id fThread = -1;
    WUpdateGate* fGate = nullptr;
    int32 fTag = 0;
    bool fHasTurn = false; // the thread's side only

    void _GiveTurn();
};

// The request block: what the thread needs of the preferences, copied under
// "prefs sem" by Update, so that the thread never reads the preferences
// record, which may be gone before the thread ends.
struct httpThreadData {
    char metarUrl[kUrlSize];
    char iwinUrl[kUrlSize];
    // Empty when no alerts are fetched (no alert service, or no zone).
    char alertUrl[kUrlSize];
    // Empty when no outlook is fetched: no forecast service, or
    // `outlookNoCoordinates` (the station is not placed).
    char outlookUrl[kUrlSize];
    bool outlookNoCoordinates;
    // The place has no station near (opLocCode "----", a town of the list
    // far from every station): no report is fetched, only its forecasts.
    bool noStation;
    // The coordinates {LAT} and {LON} stand for are known: the station's,
    // or those of a place with no station.
    bool placed;
    char station[kLocCodeSize];
    char zone[kLocZoneSize];
    // Only the alerts stage runs (WWeather::UpdateAlerts).
    bool alertsOnly;
    // opUpdateSpeed in microseconds; 0 for no timed updates.
    bigtime_t updateInterval;
    WWeather* weather;
    BHandler* target;
    bool useProxy;
    char proxyServer[kProxyServerSize];
    uint16 proxyPort;
    std::shared_ptr<WUpdateControl> control;
    std::shared_ptr<WClock> clock;
    // The record's kept connections (ConnectionPool.h).
    std::shared_ptr<HTTPConnectionPool> pool;
};

// Fills the request block from the preferences (the caller holds their
// lock). The service settings are URL templates: {STATION} and {station}
// stand for the station code in upper and lower case, {ZONE} and {zone}
// for the forecast zone (WAZ558, waz558), {ST} and {st} for the zone's
// state (WA, wa), {page} for "zone" with detailed forecasts and "state"
// without. A setting without "{" keeps the older rule: the station code is
// appended to opMetarServer, the state code and "/zone.html" or
// "/state.html" to opIwinServer. opAlertServer takes the same templates
// (a value without one is used as it is); it gives no URL when it is empty
// or the zone is "------". {LAT} and {LON} stand for the station's
// latitude and longitude in decimal degrees (at most four decimals, from
// StationCoordinates.h), or, for a place with no station, for the place's
// own (the place shown of opPlaces, WPlaces.h); opForecastServer takes the same templates and
// gives no URL when it is empty or, using {LAT} or {LON}, the station has
// no coordinates (outlookNoCoordinates is then set).
//
// False when a URL would be longer than 1024 characters or a template
// holds an unknown placeholder; `problem` (when given) then says which in
// words for the user.
[[nodiscard]] bool fill_request(httpThreadData* block, const WPrefs& prefs, char* problem = nullptr,
                                size_t problemSize = 0);
// The same for `place` instead of the location of the preferences (a
// place of the list that is not shown). A place with no station near is
// forecast for the coordinates the list holds for it.
[[nodiscard]] bool fill_request_for(httpThreadData* block, const WPrefs& prefs,
                                    const WPlace& place, char* problem = nullptr,
                                    size_t problemSize = 0);

// True when the two requests fetch the same: the same station and zone
// from the same addresses, by the same way (proxy or not). The update
// frequency and the stages do not count.
[[nodiscard]] bool same_request(const httpThreadData& a, const httpThreadData& b);

// The host of a URL ("tgftp.nws.noaa.gov"), empty when it has none.
void url_host(const char* url, char* host, size_t size);

// The update thread's body; `data` is an httpThreadData the thread takes
// over. Returns 1.
int32 httpThreadFunc(void* data);
