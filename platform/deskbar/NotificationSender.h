// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications: org.freedesktop.Notifications.Notify on the
// session bus, the way every desktop's notification server (GNOME Shell,
// KDE Plasma, XFCE's xfce4-notifyd, dunst, mako ...) shows them.
//
// The sender has a BusThread of its own, started unconnected: it loads
// libsystemd and connects only when the first notification is to go out,
// and every call is asynchronous with a bounded time-out, so that neither
// the caller nor the destructor ever waits for a notification server (the
// destructor abandons what is still unanswered). Before the first
// notification to a server it asks the server's capabilities once: the
// body is sent with &, < and > escaped to a server that reads markup in
// bodies, as it is to one that does not (nor tells in time).
//
// Each Send is answered once, by `done` on the sender's thread, with what
// became of it. A notification the server was sent counts as shown unless
// the server refused it with an error: servers show a notification before
// they answer, so one that answers late, or oddly, has shown it. A server that takes the name
// org.freedesktop.Notifications (a first one, or another after it) is announced through
// `serverCame`, on that thread too, once the bus is connected.
//
// Threads: Send, Post, PostAfter, Stop and the destructor may be called from any thread, one
// at a time; the callbacks run on the sender's thread, like work given to
// Post, one at a time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "support/SupportDefs.h"

namespace deskbar
{

class BusThread;

// A call the server has not answered within this is given up.
constexpr bigtime_t kNotifyTimeout = 5000000;

enum class NotificationUrgency : uint8 { Low = 0, Normal = 1, Critical = 2 };

// A picture sent with a notification (the "image-data" hint): RGBA, 8
// bits a channel, straight alpha, rows top to bottom without padding.
struct NotificationImage {
    int32 width = 0;
    int32 height = 0;
    std::vector<uint8> rgba; // width * height * 4 bytes
};

// Texts of any bytes: what is not UTF-8 is mended on the way (TextFor).
struct Notification {
    std::string summary;
    std::string body; // plain text
    NotificationUrgency urgency = NotificationUrgency::Normal;
    // The server's id of a notification this one takes the place of; 0 for
    // a new one.
    uint32 replacesId = 0;
    // A themed icon name for this one; empty for the source's.
    std::string icon;
    // Shown in place of the icon by servers that take pictures; none when
    // empty (or not width * height * 4 bytes).
    NotificationImage image;
};

enum class NotifyOutcome {
    Shown, // sent to the server, and not refused (its id comes with it when it answered with one)
    NoServer, // not sent: no session bus (or it went away), no libsystemd, or no server on the bus
    Refused,  // the server answered with an error
};

// Who sends: the application's name as the server shows it, a themed icon
// name (empty for none) and the desktop entry (the .desktop file's name
// without the suffix; empty for none), by which servers group and
// configure an application's notifications.
struct NotificationSource {
    std::string appName;
    std::string appIcon;
    std::string desktopEntry;
};

class NotificationSender
{
public:
    using Done = std::function<void(uint64 ticket, NotifyOutcome outcome, uint32 serverId)>;

    NotificationSender(NotificationSource source, Done done, std::function<void()> serverCame,
                       bigtime_t timeout = kNotifyTimeout);
    ~NotificationSender();
    NotificationSender(const NotificationSender&) = delete;
    NotificationSender& operator=(const NotificationSender&) = delete;

    // B_OK once the sender's thread runs; B_ERROR when it cannot start
    // (Send and Post then do nothing).
    [[nodiscard]] status_t Start();
    // Sends `notification`; `done` answers it under `ticket`.
    void Send(uint64 ticket, Notification notification);
    // Runs `work` on the sender's thread.
    void Post(std::function<void()> work);
    // Runs `work` on the sender's thread once `delay` microseconds have
    // passed.
    void PostAfter(bigtime_t delay, std::function<void()> work);
    // Ends the sender's thread at once, abandoning the calls unanswered:
    // nothing of the callbacks runs any more. The destructor calls it.
    void Stop();
    // After Stop: whether the notification of `ticket` had been sent to a
    // server that had not answered yet (one that had not been sent is not).
    bool WasSentUnanswered(uint64 ticket) const { return fAbandoned.count(ticket) != 0; }

    // A text as the bus carries it: valid UTF-8 (a malformed sequence
    // becomes U+FFFD), without NULs.
    static std::string TextFor(const std::string& text);
    // The body as it goes to a server that reads markup, or not.
    static std::string BodyFor(const std::string& body, bool markup);

private:
    // Everything below runs on the sender's thread.
    struct Call {
        NotificationSender* sender = nullptr;
        uint64 ticket = 0;
        sd_bus_slot* slot = nullptr;
    };
    enum class Capabilities { Unknown, Asking, Known };

    void _Send(uint64 ticket, Notification notification);
    bool _Connect();
    void _AskCapabilities();
    void _SendQueued();
    void _Notify(uint64 ticket, const Notification& notification);
    static bool _AppendImage(const struct SdBus& lib, sd_bus_message* message,
                             const NotificationImage& image);
    void _Answer(uint64 ticket, NotifyOutcome outcome, uint32 serverId = 0);
    void _FailQueued(NotifyOutcome outcome);
    void _Lost();
    static NotifyOutcome _ErrorOutcome(const struct SdBus& lib, sd_bus_message* reply);
    static int _OnCapabilities(sd_bus_message* reply, void* self, sd_bus_error*);
    static int _OnNotifyReply(sd_bus_message* reply, void* call, sd_bus_error*);
    static int _OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*);

    NotificationSource fSource;
    Done fDone;
    std::function<void()> fServerCame;
    bigtime_t fTimeout;
    std::unique_ptr<BusThread> fThread;

    // Sender's thread only.
    bool fConnected = false;
    Capabilities fCapabilities = Capabilities::Unknown;
    bool fMarkup = false;
    sd_bus_slot* fCapabilitiesCall = nullptr;
    sd_bus_slot* fOwnerMatch = nullptr;
    // Waiting for the capabilities.
    std::vector<std::pair<uint64, Notification>> fQueued;
    // Sent, not answered yet; by ticket (the map keeps each Call in place
    // for the callback that points to it).
    std::map<uint64, Call> fCalls;
    // The tickets of fCalls when the thread was stopped.
    std::set<uint64> fAbandoned;
};

} // namespace deskbar
