// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications of severe-weather alerts: each alert the applet
// shows is notified once, through the desktop's notification server
// (deskbar::NotificationSender), with the alert's event as the summary,
// the area and the time span as the body's first line ("Coastal York,
// until 10 am Wednesday") and the headline after it (for the servers that
// show long bodies), an urgency from its severity, and a picture of its
// own, milder for a minor or moderate alert than for a severe one: named
// from the icon theme (the pictures the build installs there) and sent
// with it, for servers that do not find it.
//
// An alert counts as notified once its notification was sent to the
// server and not refused (however late the server answers); the ids
// notified are kept in the settings directory (WNotifiedAlerts.h), so that
// another start does not notify them again. Before it is sent an alert is
// claimed in that file, so that two copies of the applet on the same
// settings do not both send it; a notification that could not be sent or
// that the server refused gives its claim up again, and the alert is sent
// anew with the next list of alerts that holds it or when a notification
// server comes onto the bus, but never sooner than a pause after the last
// try that failed, a pause that doubles with each try that fails again (a
// server that keeps coming and going is not flooded). Without a session
// bus or a server nothing is shown beyond the applet's own badge. Where
// the file cannot keep them (something else stands at its path, or it
// cannot be written) the alerts are notified once in each run, and one
// line on standard error says so, once.
//
// An Update of an alert is a new message with an id of its own and is
// notified as such; it takes the place of the notification of the alert
// it updates when that one was notified in this run (its server id is
// known only then).
//
// Threads: the constructor, Start, Consider, WaitSettled and the
// destructor may be called from any thread, one at a time, and never wait
// for the bus; the decisions, the file and the bus are handled on the
// sender's thread. The destructor returns at once, abandoning calls that
// are unanswered (a notification sent keeps its claim, one not sent yet
// gives it up).
#pragma once

#include <condition_variable>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "deskbar/NotificationSender.h"
#include "desktop/WNotifiedAlerts.h"
#include "weather/WAlerts.h"

// The notification of `alert`, at the wall clock `now` (seconds; the time
// span is told in local time from it). An alert of one place of several
// names it in the summary ("Winter Storm Warning for Lyon").
deskbar::Notification alert_notification(const WAlert& alert, time_t now);
std::string alert_notification_body(const WAlert& alert, time_t now);
deskbar::NotificationUrgency alert_urgency(WAlertSeverity severity);

// After a round of notifications that were not shown, the next try waits
// this long, twice as long after each round that fails again, up to the
// last pause.
constexpr bigtime_t kNotifyFirstRetry = 1000000;
constexpr bigtime_t kNotifyLastRetry = 5 * 60 * 1000000LL;

// How the notifier paces its calls (tests make it quicker).
struct WNotifyPacing {
    bigtime_t timeout = deskbar::kNotifyTimeout; // each call to the server
    bigtime_t firstRetry = kNotifyFirstRetry;
    bigtime_t lastRetry = kNotifyLastRetry;
};

class WAlertNotifier
{
public:
    // `path`: the file of the alerts notified (kNotifiedAlertsFile in the
    // settings directory).
    explicit WAlertNotifier(std::string path, WNotifyPacing pacing = {});
    ~WAlertNotifier();
    WAlertNotifier(const WAlertNotifier&) = delete;
    WAlertNotifier& operator=(const WAlertNotifier&) = delete;

    // Starts the sender's thread (it connects to the bus only when an
    // alert is to be sent). B_OK, or B_ERROR.
    [[nodiscard]] status_t Start();
    // The alerts shown now, the most severe first, at the wall clock `now`
    // (seconds): those not notified yet are sent.
    void Consider(std::vector<WAlert> shown, time_t now);
    // Waits (at most `timeout` microseconds) until every list handed to
    // Consider has been looked at and every notification sent has been
    // answered; false when that did not happen in time.
    bool WaitSettled(bigtime_t timeout);

private:
    // The sender's thread.
    void _Consider();
    // The alerts of the last list not notified, not being sent, and not
    // refused by the server.
    std::vector<WAlert> _Fresh() const;
    void _Send(const std::vector<WAlert>& alerts);
    void _Forget();
    void _Done(uint64 ticket, deskbar::NotifyOutcome outcome, uint32 serverId);
    // Sends again what was not shown, when its pause is over, else once
    // it is.
    void _Retry();
    // One run of _Consider or one answer less to wait for.
    void _Settle();
    // Gives up the claims of the alerts `released` picks.
    void _Release(const std::function<bool(const std::string&)>& released);
    // Says once, on standard error, that the file cannot keep what was
    // notified (`status` of a change of it, `problem` its words).
    void _Complain(status_t status, const std::string& problem);

    WNotifiedFile fFile;
    std::unique_ptr<deskbar::NotificationSender> fSender;

    // Handed over by Consider, under fLock.
    std::mutex fLock;
    std::condition_variable fSettled;
    std::vector<WAlert> fLatest;
    time_t fLatestNow = 0;
    int32 fBusy = 0; // runs of _Consider to come plus calls not answered

    // The sender's thread only.
    std::vector<WAlert> fShown; // the last list looked at
    time_t fNow = 0;
    std::set<std::string> fNotified;          // by this copy, or found in the file
    std::map<uint64, std::string> fInFlight;  // ticket -> alert id
    std::set<std::string> fFailed;            // not sent, or refused: sent again by _Retry
    std::map<std::string, uint32> fServerIds; // alert id -> the server's id of its notification
    uint64 fNextTicket = 1;
    WNotifyPacing fPacing;
    bigtime_t fRetryAt = 0;    // system_time() before which nothing is sent again
    bigtime_t fRetryPause = 0; // the pause after the next failure
    bool fRetryPosted = false; // a _Retry waits for fRetryAt
    // A server came while calls were out: one that fails is retried.
    bool fRetryWhenFailed = false;
    bool fComplained = false;
};
