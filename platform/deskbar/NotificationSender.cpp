// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskbar/NotificationSender.h"

#include <algorithm>
#include <string_view>

#include "deskbar/BusThread.h"
#include "deskbar/SdBus.h"
#include "server/Utf8.h"
#include "support/Errors.h"

namespace deskbar
{

namespace
{

constexpr char kServer[] = "org.freedesktop.Notifications";
constexpr char kServerPath[] = "/org/freedesktop/Notifications";

// A server that takes the name, or hands it to another.
constexpr char kOwnerRule[] =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.freedesktop.Notifications'";

// The answers of the bus itself when nobody owns the name (and none can be
// started for it).
constexpr const char* kNoServerErrors[] = {
    "org.freedesktop.DBus.Error.ServiceUnknown",
    "org.freedesktop.DBus.Error.NameHasNoOwner",
};

// A call not answered in time (sd-bus's own, or the bus daemon's).
constexpr char kNoReply[] = "org.freedesktop.DBus.Error.NoReply";

NotificationSender* sender_of(void* self)
{
    return static_cast<NotificationSender*>(self);
}

} // namespace

NotificationSender::NotificationSender(NotificationSource source, Done done,
                                       std::function<void()> serverCame, bigtime_t timeout)
    : fSource(std::move(source))
    , fDone(std::move(done))
    , fServerCame(std::move(serverCame))
    , fTimeout(timeout)
{
}

NotificationSender::~NotificationSender()
{
    Stop();
}

void NotificationSender::Stop()
{
    if (fThread == nullptr)
        return;
    fThread->Stop();
    // The thread has ended: calls still unanswered are dropped with their
    // slots, before the bus goes.
    if (fConnected) {
        const SdBus& lib = fThread->Library();
        for (auto& [ticket, call] : fCalls) {
            lib.slot_unref(call.slot);
            fAbandoned.insert(ticket);
        }
        lib.slot_unref(fCapabilitiesCall);
        lib.slot_unref(fOwnerMatch);
    }
    fCalls.clear();
    fThread.reset();
}

status_t NotificationSender::Start()
{
    // Connecting is left to the first _Send, so a bus that cannot be reached shows up there as
    // NoServer for the ticket, not as an error here.
    fThread = std::make_unique<BusThread>();
    status_t status = fThread->StartUnconnected([this] { _Lost(); });
    if (status != B_OK)
        fThread.reset();
    return status;
}

void NotificationSender::Send(uint64 ticket, Notification notification)
{
    Post(
        [this, ticket, one = std::move(notification)]() mutable { _Send(ticket, std::move(one)); });
}

void NotificationSender::Post(std::function<void()> work)
{
    if (fThread != nullptr)
        fThread->Post(std::move(work));
}

void NotificationSender::PostAfter(bigtime_t delay, std::function<void()> work)
{
    if (fThread != nullptr)
        fThread->PostAfter(delay, std::move(work));
}

// sd-bus refuses strings that are not valid UTF-8, so the text is decoded and encoded afresh, one
// code point at a time.
std::string NotificationSender::TextFor(const std::string& text)
{
    std::string valid;
    valid.reserve(text.size());
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        uint32 code = display::next_code_point(&p, end);
        // A zero is left out because _Notify passes the text on as a C string, which would end at
        // that byte.
        if (code == 0)
            continue;
        char bytes[4];
        valid.append(bytes, size_t(display::encode_utf8(code, bytes)));
    }
    return valid;
}

std::string NotificationSender::BodyFor(const std::string& body, bool markup)
{
    std::string valid = TextFor(body);
    if (!markup)
        return valid;
    std::string escaped;
    escaped.reserve(valid.size());
    // One pass over the source, so the ampersand of an escape is not escaped again: "a<b & c"
    // becomes "a&lt;b &amp; c". Without markup the text went out unescaped above, since such a
    // server would show the escapes literally.
    for (char c : valid) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

bool NotificationSender::_Connect()
{
    if (fConnected && fThread->Bus() != nullptr)
        return true;
    if (fThread->Connect() != B_OK)
        return false;
    fConnected = true;
    const SdBus& lib = fThread->Library();
    lib.slot_unref(fOwnerMatch);
    fOwnerMatch = nullptr;
    // A failed match is tolerated: sending works without it, only the signal about a change of
    // server is missed.
    if (lib.add_match_async(fThread->Bus(), &fOwnerMatch, kOwnerRule, _OnOwnerChanged, nullptr,
                            this) < 0)
        fOwnerMatch = nullptr;
    return true;
}

void NotificationSender::_Send(uint64 ticket, Notification notification)
{
    if (!_Connect()) {
        _Answer(ticket, NotifyOutcome::NoServer);
        return;
    }
    if (fCapabilities == Capabilities::Known) {
        _Notify(ticket, notification);
        return;
    }
    // Queued before the question goes out, so that if asking fails, _FailQueued answers this
    // ticket too. While the state is Asking, notifications just collect here and one call serves
    // them all.
    fQueued.emplace_back(ticket, std::move(notification));
    if (fCapabilities == Capabilities::Unknown)
        _AskCapabilities();
}

void NotificationSender::_AskCapabilities()
{
    const SdBus& lib = fThread->Library();
    sd_bus_message* call = nullptr;
    fCapabilities = Capabilities::Asking;
    if (lib.message_new_method_call(fThread->Bus(), &call, kServer, kServerPath, kServer,
                                    "GetCapabilities") < 0 ||
        lib.call_async(fThread->Bus(), &fCapabilitiesCall, call, _OnCapabilities, this,
                       uint64(fTimeout)) < 0) {
        fCapabilitiesCall = nullptr;
        fCapabilities = Capabilities::Unknown;
        _FailQueued(NotifyOutcome::NoServer);
    }
    // Gives up our own reference; a call that was sent keeps one of its own until it is done.
    lib.message_unref(call);
}

int NotificationSender::_OnCapabilities(sd_bus_message* reply, void* self, sd_bus_error*)
{
    NotificationSender* sender = sender_of(self);
    const SdBus& lib = sender->fThread->Library();
    sd_bus_slot* done = sender->fCapabilitiesCall;
    sender->fCapabilitiesCall = nullptr;
    lib.slot_unref(done); // sd-bus holds it until the callback returns
    if (lib.message_is_method_error(reply, nullptr) != 0) {
        if (_ErrorOutcome(lib, reply) == NotifyOutcome::NoServer) {
            // No server: what waits is not sent, and the next notification
            // asks again.
            sender->fCapabilities = Capabilities::Unknown;
            sender->_FailQueued(NotifyOutcome::NoServer);
            return 0;
        }
        // A server that cannot tell, or does not tell in time (a busy one
        // still shows what it is sent), gets plain text, which every
        // server shows as it is.
        sender->fMarkup = false;
    } else {
        bool markup = false;
        if (lib.message_enter_container(reply, 'a', "s") > 0) {
            const char* capability = nullptr;
            while (lib.message_read_basic(reply, 's', &capability) > 0)
                markup = markup || std::string_view(capability) == "body-markup";
            (void)lib.message_exit_container(reply);
        }
        sender->fMarkup = markup;
    }
    sender->fCapabilities = Capabilities::Known;
    sender->_SendQueued();
    return 0;
}

void NotificationSender::_SendQueued()
{
    std::vector<std::pair<uint64, Notification>> queued;
    // Swapped out first, so the loop walks a list that nothing called from it can change, and
    // fQueued is empty for later entries.
    queued.swap(fQueued);
    for (const auto& [ticket, notification] : queued)
        _Notify(ticket, notification);
}

void NotificationSender::_FailQueued(NotifyOutcome outcome)
{
    std::vector<std::pair<uint64, Notification>> queued;
    queued.swap(fQueued);
    for (const auto& entry : queued)
        _Answer(entry.first, outcome);
}

void NotificationSender::_Notify(uint64 ticket, const Notification& notification)
{
    const SdBus& lib = fThread->Library();
    sd_bus* bus = fThread->Bus();
    std::string summary = TextFor(notification.summary);
    std::string body = BodyFor(notification.body, fMarkup);
    sd_bus_message* message = nullptr;
    Call& call = fCalls[ticket];
    call.sender = this;
    call.ticket = ticket;
    uint8 urgency = uint8(notification.urgency);
    const std::string& icon = notification.icon.empty() ? fSource.appIcon : notification.icon;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout): no actions, the urgency (the desktop entry, the
    // picture) as hints, and the server's own time-out (-1).
    bool sent =
        bus != nullptr &&
        lib.message_new_method_call(bus, &message, kServer, kServerPath, kServer, "Notify") >= 0 &&
        lib.message_append(message, "susss", fSource.appName.c_str(), notification.replacesId,
                           icon.c_str(), summary.c_str(), body.c_str()) >= 0 &&
        lib.message_append(message, "as", 0) >= 0 &&
        lib.message_open_container(message, 'a', "{sv}") >= 0 &&
        lib.message_append(message, "{sv}", "urgency", "y", urgency) >= 0 &&
        (fSource.desktopEntry.empty() || lib.message_append(message, "{sv}", "desktop-entry", "s",
                                                            fSource.desktopEntry.c_str()) >= 0) &&
        _AppendImage(lib, message, notification.image) &&
        lib.message_close_container(message) >= 0 &&
        lib.message_append(message, "i", int32(-1)) >= 0 &&
        lib.call_async(bus, &call.slot, message, _OnNotifyReply, &call, uint64(fTimeout)) >= 0;
    lib.message_unref(message);
    if (!sent) {
        // Not sent at all: the connection is going (its end is on its
        // way), so no server was reached; tried again with the next Send.
        fCalls.erase(ticket);
        _Answer(ticket, NotifyOutcome::NoServer);
    }
}

bool NotificationSender::_AppendImage(const SdBus& lib, sd_bus_message* message,
                                      const NotificationImage& image)
{
    size_t bytes = size_t(std::max(image.width, 0)) * size_t(std::max(image.height, 0)) * 4;
    if (bytes == 0 || image.rgba.size() != bytes)
        return true; // none to send
    // "image-data": (width, height, rowstride, has_alpha, bits_per_sample,
    // channels, data).
    return lib.message_open_container(message, 'e', "sv") >= 0 &&
           lib.message_append(message, "s", "image-data") >= 0 &&
           lib.message_open_container(message, 'v', "(iiibiiay)") >= 0 &&
           lib.message_open_container(message, 'r', "iiibiiay") >= 0 &&
           lib.message_append(message, "iiibii", image.width, image.height, image.width * 4, 1, 8,
                              4) >= 0 &&
           lib.message_append_array(message, 'y', image.rgba.data(), image.rgba.size()) >= 0 &&
           lib.message_close_container(message) >= 0 && lib.message_close_container(message) >= 0 &&
           lib.message_close_container(message) >= 0;
}

int NotificationSender::_OnNotifyReply(sd_bus_message* reply, void* data, sd_bus_error*)
{
    Call* call = static_cast<Call*>(data);
    NotificationSender* sender = call->sender;
    uint64 ticket = call->ticket;
    const SdBus& lib = sender->fThread->Library();
    lib.slot_unref(call->slot);
    sender->fCalls.erase(ticket);
    uint32 id = 0;
    if (lib.message_is_method_error(reply, kNoReply) != 0) {
        // Sent and not refused: a server answers only once it has shown
        // the notification, and a slow one shows it all the same.
        sender->_Answer(ticket, NotifyOutcome::Shown);
    } else if (lib.message_is_method_error(reply, nullptr) != 0) {
        NotifyOutcome outcome = _ErrorOutcome(lib, reply);
        if (outcome == NotifyOutcome::NoServer)
            sender->fCapabilities = Capabilities::Unknown;
        sender->_Answer(ticket, outcome);
    } else {
        // An answer that is no id is still no refusal; only the id to
        // replace the notification by is missing.
        if (lib.message_read(reply, "u", &id) < 0)
            id = 0;
        sender->_Answer(ticket, NotifyOutcome::Shown, id);
    }
    return 0;
}

NotifyOutcome NotificationSender::_ErrorOutcome(const SdBus& lib, sd_bus_message* reply)
{
    for (const char* name : kNoServerErrors) {
        if (lib.message_is_method_error(reply, name) != 0)
            return NotifyOutcome::NoServer;
    }
    return NotifyOutcome::Refused;
}

// The state is left alone while it is Asking. Setting it to Unknown then would let the next _Send
// start a second question and overwrite the slot of the first.
int NotificationSender::_OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*)
{
    NotificationSender* sender = sender_of(self);
    const SdBus& lib = sender->fThread->Library();
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (lib.message_read(signal, "sss", &name, &before, &after) < 0)
        return 0;
    // Another server may read markup differently.
    if (sender->fCapabilities == Capabilities::Known)
        sender->fCapabilities = Capabilities::Unknown;
    // An empty new owner means the name was given up, so fServerCame runs only when some server
    // holds the name, whether it is the first or takes over from another.
    if (after != nullptr && after[0] != '\0' && sender->fServerCame)
        sender->fServerCame();
    return 0;
}

void NotificationSender::_Answer(uint64 ticket, NotifyOutcome outcome, uint32 serverId)
{
    if (fDone)
        fDone(ticket, outcome, serverId);
}

void NotificationSender::_Lost()
{
    // The bus dropped every call and match with the connection; they are
    // answered here, and the next Send connects anew.
    const SdBus& lib = fThread->Library();
    // The tickets are copied out and all state is reset before anyone is answered, so fDone runs
    // when the sender is already marked as disconnected. Setting the two slots to null keeps them
    // from being released twice.
    std::vector<uint64> tickets;
    for (auto& [ticket, call] : fCalls) {
        lib.slot_unref(call.slot);
        tickets.push_back(ticket);
    }
    fCalls.clear();
    lib.slot_unref(fCapabilitiesCall);
    lib.slot_unref(fOwnerMatch);
    fCapabilitiesCall = fOwnerMatch = nullptr;
    fConnected = false;
    fCapabilities = Capabilities::Unknown;
    // Like a bus without a server: tried again with the next Send.
    for (uint64 ticket : tickets)
        _Answer(ticket, NotifyOutcome::NoServer);
    // Notifications still waiting for the capabilities have no entry in fCalls, so they are not
    // among the tickets above and need their own answer.
    _FailQueued(NotifyOutcome::NoServer);
}

} // namespace deskbar
