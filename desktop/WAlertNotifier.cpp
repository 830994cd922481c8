// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WAlertNotifier.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "data/icons/IconArt.h"
#include "kernel/OS.h"
#include "locale/DisplayTime.h"
#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "support/Errors.h"

namespace
{

constexpr char kAppName[] = "Nimbolo";
// The icon of the freedesktop icon theme for a severe weather alert, for
// the source as a whole; each notification names its own.
constexpr char kAppIcon[] = "weather-severe-alert";
constexpr char kDesktopEntry[] = "nimbolo";
// The picture sent with each notification, in pixels: servers scale it to
// their icon size (dunst's largest by default is 128, its smallest 32).
constexpr int kImageSize = 64;

// The user's clock to the hour or the minute: "10 am", "10:30 pm", and
// "noon", "midnight" where the clock is a 12-hour one; "10:00", "22:30",
// "12:00", "00:00" on a 24-hour clock.
std::string clock_time(const tm& parts)
{
    if (parts.tm_min == 0 && display_clock_has_day_halves()) {
        if (parts.tm_hour == 12)
            return C_("time of day", "noon");
        if (parts.tm_hour == 0)
            return C_("time of day", "midnight");
    }
    char text[32];
    display_clock(parts.tm_hour, parts.tm_min,
                  parts.tm_min == 0 ? ClockForm::Hour : ClockForm::Minute, text, sizeof(text));
    return text;
}

// "10 am today", "10 am Wednesday" within the week, "10 am Wed 14 Jan"
// beyond it: local time, as the user reads the clock, the names in the
// user's language.
std::string when_text(time_t when, time_t now)
{
    tm parts, today;
    if (localtime_r(&when, &parts) == nullptr || localtime_r(&now, &today) == nullptr)
        return "?";
    std::string text = clock_time(parts);
    char day[64];
    bool sameDay = parts.tm_year == today.tm_year && parts.tm_yday == today.tm_yday;
    if (sameDay)
        // TRANSLATORS: when an alert begins or ends; %s is a time of day
        // ("10 am", "noon").
        return format_text(_("%s today"), text.c_str());
    if (when > now && when - now < 6 * 24 * 3600)
        display_weekday(parts, day, sizeof(day));
    else
        display_date(parts, day, sizeof(day));
    // TRANSLATORS: when an alert begins or ends: the first %s is a time of
    // day ("10 am"), the second a weekday ("Wednesday") or a date ("Wed 14
    // Jan"); "%2$s %1$s" puts the day first.
    return format_text(C_("time and day", "%s %s"), text.c_str(), day);
}

AlertArt alert_art(WAlertSeverity severity)
{
    switch (severity) {
    case WAlertSeverity::Extreme:
    case WAlertSeverity::Severe:
        return AlertArt::Severe;
    case WAlertSeverity::Moderate:
        return AlertArt::Moderate;
    case WAlertSeverity::Minor:
    case WAlertSeverity::Unknown:
        break;
    }
    return AlertArt::Minor;
}

// The picture of the art as the image-data hint carries it (RGBA).
deskbar::NotificationImage alert_image(AlertArt art)
{
    std::vector<uint8_t> bgra = draw_alert_art(art, kImageSize);
    deskbar::NotificationImage image;
    image.width = image.height = kImageSize;
    image.rgba.resize(bgra.size());
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
        image.rgba[i] = bgra[i + 2];
        image.rgba[i + 1] = bgra[i + 1];
        image.rgba[i + 2] = bgra[i];
        image.rgba[i + 3] = bgra[i + 3];
    }
    return image;
}

} // namespace

deskbar::NotificationUrgency alert_urgency(WAlertSeverity severity)
{
    switch (severity) {
    case WAlertSeverity::Extreme:
    case WAlertSeverity::Severe:
        return deskbar::NotificationUrgency::Critical;
    case WAlertSeverity::Moderate:
        return deskbar::NotificationUrgency::Normal;
    case WAlertSeverity::Minor:
    case WAlertSeverity::Unknown:
        break;
    }
    return deskbar::NotificationUrgency::Low;
}

std::string alert_notification_body(const WAlert& alert, time_t now)
{
    std::string span;
    bool from = alert.onset > now;
    bool until = alert.until != 0;
    if (from && until)
        // TRANSLATORS: the time span of an alert in its notification; each
        // %s is a moment such as "10 am today" or "noon Tuesday".
        span = format_text(_("from %s until %s"), when_text(alert.onset, now).c_str(),
                           when_text(alert.until, now).c_str());
    else if (from)
        span = format_text(_("from %s"), when_text(alert.onset, now).c_str());
    else if (until)
        span = format_text(_("until %s"), when_text(alert.until, now).c_str());
    std::string body = alert.area;
    if (!span.empty())
        body += (body.empty() ? "" : ", ") + span;
    if (!alert.headline.empty() && alert.headline != alert.event)
        body += (body.empty() ? "" : "\n") + alert.headline;
    return body;
}

deskbar::Notification alert_notification(const WAlert& alert, time_t now)
{
    deskbar::Notification notification;
    // An alert of the service always has its event; the rest falls back
    // on what there is.
    notification.summary = !alert.event.empty() ? alert.event : _("Weather alert");
    if (!alert.place.empty())
        // TRANSLATORS: a notification's title with several places: the
        // alert's event, then the place ("Winter Storm Warning for Boston Logan").
        notification.summary =
            format_text(_("%s for %s"), notification.summary.c_str(), alert.place.c_str());
    notification.body = alert_notification_body(alert, now);
    notification.urgency = alert_urgency(alert.severity);
    AlertArt art = alert_art(alert.severity);
    notification.icon = alert_art_name(art);
    notification.image = alert_image(art);
    return notification;
}

WAlertNotifier::WAlertNotifier(std::string path, WNotifyPacing pacing)
    : fFile(std::move(path))
    , fPacing(pacing)
    , fRetryPause(pacing.firstRetry)
{
    fSender = std::make_unique<deskbar::NotificationSender>(
        deskbar::NotificationSource{kAppName, kAppIcon, kDesktopEntry},
        [this](uint64 ticket, deskbar::NotifyOutcome outcome, uint32 serverId) {
            _Done(ticket, outcome, serverId);
        },
        [this] { _Retry(); }, pacing.timeout);
}

WAlertNotifier::~WAlertNotifier()
{
    // Ends the sender's thread, which uses fSender itself, before the
    // sender goes; what it held is this thread's from now on.
    fSender->Stop();
    // A notification sent and unanswered counts as shown (a server answers
    // once it has shown it); one that was not sent yet gives its claim up,
    // for the next start to send it.
    std::set<std::string> unsent;
    for (const auto& [ticket, id] : fInFlight) {
        if (!fSender->WasSentUnanswered(ticket))
            unsent.insert(id);
    }
    if (!unsent.empty())
        _Release([&](const std::string& id) { return unsent.count(id) != 0; });
}

void WAlertNotifier::_Release(const std::function<bool(const std::string&)>& released)
{
    std::string problem;
    status_t status = fFile.Change(
        [&](std::vector<WNotifiedAlert>* notified) {
            return std::erase_if(*notified,
                                 [&](const WNotifiedAlert& one) { return released(one.id); }) != 0;
        },
        &problem);
    _Complain(status, problem);
}

void WAlertNotifier::_Complain(status_t status, const std::string& problem)
{
    if (status == B_OK || fComplained)
        return;
    fComplained = true;
    if (fFile.Path().empty())
        (void)fprintf(stderr, "%s",
                      _("nimbolo: without a settings directory notifications cannot be "
                        "remembered\n"));
    else
        // TRANSLATORS: the first %s is a file's path, the second what is
        // wrong with it ("is not a regular file").
        (void)fprintf(stderr, _("nimbolo: %s %s: notifications cannot be remembered\n"),
                      fFile.Path().c_str(), problem.c_str());
}

status_t WAlertNotifier::Start()
{
    return fSender->Start();
}

void WAlertNotifier::Consider(std::vector<WAlert> shown, time_t now)
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fLatest = std::move(shown);
        fLatestNow = now;
        fBusy++;
    }
    // Only the latest list counts: one handed over before the thread took
    // the one before replaces it (the later run finds nothing new).
    fSender->Post([this] { _Consider(); });
}

bool WAlertNotifier::WaitSettled(bigtime_t timeout)
{
    std::unique_lock<std::mutex> lock(fLock);
    return fSettled.wait_for(lock, std::chrono::microseconds(timeout),
                             [this] { return fBusy == 0; });
}

void WAlertNotifier::_Settle()
{
    bool settled;
    {
        std::lock_guard<std::mutex> lock(fLock);
        fBusy--;
        settled = fBusy == 0;
    }
    if (settled)
        fSettled.notify_all();
}

void WAlertNotifier::_Consider()
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fShown = fLatest;
        fNow = fLatestNow;
    }
    _Send(_Fresh());
    // What could not be sent before (no server then), or was refused, is
    // tried again with a new list.
    _Retry();
    _Forget();
    _Settle();
}

void WAlertNotifier::_Forget()
{
    // What this run remembers stays small however long it runs: beyond the
    // bound, only what the last list shows (the file remembers the rest).
    auto notShown = [this](const std::string& id) {
        return std::none_of(fShown.begin(), fShown.end(),
                            [&](const WAlert& alert) { return alert.id == id; });
    };
    if (fNotified.size() > kMaxNotifiedAlerts)
        std::erase_if(fNotified, notShown);
    if (fFailed.size() > kMaxNotifiedAlerts)
        std::erase_if(fFailed, notShown);
    if (fServerIds.size() > kMaxNotifiedAlerts)
        std::erase_if(fServerIds, [&](const auto& entry) { return notShown(entry.first); });
}

std::vector<WAlert> WAlertNotifier::_Fresh() const
{
    std::vector<WAlert> fresh;
    for (const WAlert& alert : fShown) {
        bool sending = std::any_of(fInFlight.begin(), fInFlight.end(),
                                   [&](const auto& entry) { return entry.second == alert.id; });
        if (!alert.id.empty() && fNotified.count(alert.id) == 0 && fFailed.count(alert.id) == 0 &&
            !sending)
            fresh.push_back(alert);
    }
    return fresh;
}

void WAlertNotifier::_Send(const std::vector<WAlert>& alerts)
{
    if (alerts.empty())
        return;
    // Claimed in the file first: what is there already (from another
    // start, or another copy) is not sent.
    std::vector<WAlert> claimed;
    std::string problem;
    status_t status = fFile.Change(
        [&](std::vector<WNotifiedAlert>* notified) {
            for (const WAlert& alert : alerts) {
                bool known =
                    std::any_of(notified->begin(), notified->end(),
                                [&](const WNotifiedAlert& one) { return one.id == alert.id; });
                if (known) {
                    fNotified.insert(alert.id);
                } else {
                    notified->push_back({alert.id, notified_forget_time(alert, fNow)});
                    claimed.push_back(alert);
                }
            }
            prune_notified_alerts(notified, fShown, fNow);
            return !claimed.empty();
        },
        &problem);
    // Without the file (none can be written, or something else stands
    // there) the alerts are notified all the same, once in this run.
    _Complain(status, problem);
    for (const WAlert& alert : claimed) {
        deskbar::Notification notification = alert_notification(alert, fNow);
        for (const std::string& earlier : alert.updates) {
            auto known = fServerIds.find(earlier);
            if (known != fServerIds.end()) {
                notification.replacesId = known->second;
                break;
            }
        }
        uint64 ticket = fNextTicket++;
        fInFlight[ticket] = alert.id;
        {
            std::lock_guard<std::mutex> lock(fLock);
            fBusy++;
        }
        fSender->Send(ticket, std::move(notification));
    }
}

void WAlertNotifier::_Done(uint64 ticket, deskbar::NotifyOutcome outcome, uint32 serverId)
{
    auto entry = fInFlight.find(ticket);
    if (entry == fInFlight.end())
        return;
    std::string id = entry->second;
    fInFlight.erase(entry);
    if (outcome == deskbar::NotifyOutcome::Shown) {
        fNotified.insert(id);
        if (serverId != 0)
            fServerIds[id] = serverId;
        fRetryPause = fPacing.firstRetry;
    } else {
        // Not shown: the claim goes, for this copy or another to send it
        // later, after a pause. The failures of one round (they come
        // within moments) start one pause, not one each.
        fFailed.insert(id);
        _Release([&](const std::string& one) { return one == id; });
        bigtime_t now = system_time();
        if (now >= fRetryAt) {
            fRetryAt = now + fRetryPause;
            fRetryPause = std::min(fRetryPause * 2, fPacing.lastRetry);
        }
        // A server that came while this call was out is still a chance.
        if (fRetryWhenFailed)
            _Retry();
    }
    _Settle();
}

void WAlertNotifier::_Retry()
{
    bool waiting = std::any_of(fShown.begin(), fShown.end(), [this](const WAlert& alert) {
        return fFailed.count(alert.id) != 0;
    });
    if (!waiting) {
        fRetryWhenFailed = !fInFlight.empty();
        return;
    }
    fRetryWhenFailed = false;
    bigtime_t now = system_time();
    if (now < fRetryAt) {
        // Once the pause is over; whatever else asks meanwhile is
        // answered by that one try.
        if (!fRetryPosted) {
            fRetryPosted = true;
            fSender->PostAfter(fRetryAt - now, [this] {
                fRetryPosted = false;
                _Retry();
            });
        }
        return;
    }
    fFailed.clear();
    _Send(_Fresh());
}
