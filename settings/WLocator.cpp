// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WLocator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/Message.h"
#include "deskbar/BusThread.h"
#include "deskbar/SdBus.h"
#include "locale/Translate.h"
#include "support/Errors.h"

namespace
{

// Finds the user's position over D-Bus as a chain of asynchronous calls. Start posts Begin to the
// bus thread, and from there each reply moves Request on by one stage: OnReply looks at the stage
// to learn which call was answered, and sends the next one. The position itself is announced by a
// signal, which OnLocationUpdated either holds back until Start is answered or reads at once. A
// request ends in Located or Fail, and both go through Release, which returns the state to Idle
// before the answer is posted. Request's fields carry no lock, so once the thread runs they may be
// touched only there, until the destructor has stopped it.
constexpr char kService[] = "org.freedesktop.GeoClue2";
constexpr char kManagerPath[] = "/org/freedesktop/GeoClue2/Manager";
constexpr char kManager[] = "org.freedesktop.GeoClue2.Manager";
constexpr char kClient[] = "org.freedesktop.GeoClue2.Client";
constexpr char kLocation[] = "org.freedesktop.GeoClue2.Location";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

// The name of the .desktop file without its suffix.
constexpr char kDesktopId[] = "nimbolo";
// GClueAccuracyLevel's GCLUE_ACCURACY_LEVEL_CITY: a town is all a place
// needs, and an agent grants it more readily than an exact position.
constexpr uint32 kAccuracyCity = 4;

constexpr char kDefaultSystemBus[] = "unix:path=/run/dbus/system_bus_socket";

// The answers of the bus itself when nobody owns the name and none can be
// started for it.
constexpr const char* kNoServiceErrors[] = {
    "org.freedesktop.DBus.Error.ServiceUnknown",
    "org.freedesktop.DBus.Error.NameHasNoOwner",
    "org.freedesktop.DBus.Error.Spawn.ServiceNotFound",
    "org.freedesktop.DBus.Error.Spawn.ExecFailed",
    "org.freedesktop.DBus.Error.Spawn.ChildExited",
    "org.freedesktop.DBus.Error.Spawn.FileInvalid",
};
// A call not answered within its time-out.
constexpr char kNoReply[] = "org.freedesktop.DBus.Error.NoReply";

// A variable that is set but empty counts as unset, so the result is never an empty address.
const char* system_bus_address()
{
    const char* address = getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return address != nullptr && address[0] != '\0' ? address : kDefaultSystemBus;
}

} // namespace

std::string locate_failure_text(WLocateFailure reason, bigtime_t limit)
{
    // NoFix leaves the switch because its text has to be built; the other two reasons return fixed
    // words and ignore the limit.
    switch (reason) {
    case WLocateFailure::NoService:
        return _("No location service (GeoClue) is running");
    case WLocateFailure::Refused:
        return _("The location service refused to tell where you are");
    case WLocateFailure::NoFix:
        break;
    }
    // Rounds up to whole seconds, so that a short limit is not shown as 0: 10000000 gives 10,
    // 1500000 gives 2 and 1 gives 1.
    int seconds = int((limit + 999999) / 1000000);
    char text[160];
    snprintf(text, sizeof(text),
             P_("The location service found no position within %d second",
                "The location service found no position within %d seconds", seconds),
             seconds);
    return text;
}

// Everything of a request; lives on the locator's thread (the bus thread),
// where every callback runs.
struct WLocator::Request {
    // In order of progress. Client, DesktopId, Accuracy, Starting and Reading each name the call
    // whose reply is awaited; Waiting has no call out and waits for a signal; Idle means no
    // request.
    enum class Stage { Idle, Client, DesktopId, Accuracy, Starting, Waiting, Reading };

    BMessenger target;
    bigtime_t limit = kLocateTimeout;
    // Owned by the WLocator, and set by its Start before the first Begin is posted.
    deskbar::BusThread* thread = nullptr;

    const deskbar::SdBus* lib = nullptr; // once connected
    Stage stage = Stage::Idle;
    uint64 generation = 0; // a new one for each request: stale timers do nothing
    std::string client;    // the client object's path
    std::string service;   // the unique name of the connection that made it
    std::string location;  // a Location that came while Start was answered
    // The one call awaiting its reply. A single slot is enough because the next call is made only
    // after OnReply has given up the last one.
    sd_bus_slot* call = nullptr;
    sd_bus_slot* match = nullptr;

    void Begin();
    void Fail(WLocateFailure reason);
    void Release();
    bool Call(const char* path, const char* interface, const char* member,
              const std::function<bool(sd_bus_message*)>& append);
    bool SetProperty(const char* name, char type, const void* value);
    void ReadLocation(const std::string& path);
    void Located(sd_bus_message* properties);
    void Lost();

    static int OnReply(sd_bus_message* reply, void* self, sd_bus_error*);
    static int OnLocationUpdated(sd_bus_message* signal, void* self, sd_bus_error*);
};

void WLocator::Request::Begin()
{
    if (stage != Stage::Idle)
        return; // the request under way answers this one too
    // A connection left from an earlier request is used again; only a missing one is made.
    if (thread->Bus() == nullptr && thread->ConnectTo(system_bus_address()) != B_OK) {
        Fail(WLocateFailure::NoService);
        return;
    }
    lib = &thread->Library();
    // Release raises the number too, so a timer outlives its request harmlessly. If this request
    // is 1, its end makes the number 2 and the next request is 3; the timer that remembers 1 then
    // matches nothing.
    uint64 mine = ++generation;
    thread->PostAfter(limit, [this, mine] {
        if (generation == mine && stage != Stage::Idle)
            Fail(WLocateFailure::NoFix);
    });
    stage = Stage::Client;
    if (!Call(kManagerPath, kManager, "GetClient", nullptr))
        Fail(WLocateFailure::NoService);
}

// Sends one method call to GeoClue whose reply comes to OnReply, and returns whether it was sent.
// The caller sets the stage first, since OnReply goes by it, and turns false into a Fail. `append`
// adds the arguments and may be empty for a call without any.
bool WLocator::Request::Call(const char* path, const char* interface, const char* member,
                             const std::function<bool(sd_bus_message*)>& append)
{
    sd_bus* bus = thread->Bus();
    sd_bus_message* message = nullptr;
    // Each step runs only if the one before succeeded, so `append` never sees a message that was
    // not created. The limit is also the call's own time-out, in microseconds.
    bool sent =
        bus != nullptr &&
        lib->message_new_method_call(bus, &message, kService, path, interface, member) >= 0 &&
        (!append || append(message)) &&
        lib->call_async(bus, &call, message, OnReply, this, uint64(limit)) >= 0;
    // Gives up only this function's reference: a queued call keeps its own. The message is still
    // null when it could not be created, which sd-bus accepts here.
    lib->message_unref(message);
    if (!sent)
        call = nullptr;
    return sent;
}

bool WLocator::Request::SetProperty(const char* name, char type, const void* value)
{
    // The type serves twice, as the signature of the variant and as the type of the value inside
    // it. What `value` points to depends on it: for 's' it is the characters themselves, for 'u'
    // the address of the number.
    const char signature[2] = {type, '\0'};
    return Call(client.c_str(), kProperties, "Set", [&](sd_bus_message* message) {
        return lib->message_append(message, "ss", kClient, name) >= 0 &&
               lib->message_open_container(message, 'v', signature) >= 0 &&
               lib->message_append_basic(message, type, value) >= 0 &&
               lib->message_close_container(message) >= 0;
    });
}

void WLocator::Request::ReadLocation(const std::string& path)
{
    stage = Stage::Reading;
    if (!Call(path.c_str(), kProperties, "GetAll", [&](sd_bus_message* message) {
            return lib->message_append(message, "s", kLocation) >= 0;
        }))
        Fail(WLocateFailure::NoService);
}

int WLocator::Request::OnReply(sd_bus_message* reply, void* self, sd_bus_error*)
{
    Request* r = static_cast<Request*>(self);
    r->lib->slot_unref(r->call); // sd-bus keeps it until the callback returns
    // Cleared before anything else happens, because the next Call stores its slot here and Release
    // would otherwise unref this one a second time.
    r->call = nullptr;
    // A null name matches any error. The reason starts as Refused and changes only for the names
    // known to mean something else, so an AccessDenied stays Refused, while a time-out becomes
    // NoFix.
    if (r->lib->message_is_method_error(reply, nullptr) != 0) {
        WLocateFailure reason = WLocateFailure::Refused;
        for (const char* name : kNoServiceErrors) {
            if (r->lib->message_is_method_error(reply, name) != 0)
                reason = WLocateFailure::NoService;
        }
        if (r->lib->message_is_method_error(reply, kNoReply) != 0)
            reason = WLocateFailure::NoFix;
        r->Fail(reason);
        return 0;
    }
    bool sent = true;
    switch (r->stage) {
    case Stage::Client: {
        const char* path = nullptr;
        if (r->lib->message_read(reply, "o", &path) < 0 || path == nullptr) {
            r->Fail(WLocateFailure::Refused);
            return 0;
        }
        // The path read points into the reply, which does not outlive the callback, so it is
        // copied; the later calls and the match rule need it.
        r->client = path;
        // Only the service that made the client speaks for it: its
        // signals are taken from its own connection, no other.
        const char* sender = r->lib->message_get_sender(reply);
        r->service = sender != nullptr ? sender : "";
        r->stage = Stage::DesktopId;
        sent = r->SetProperty("DesktopId", 's', kDesktopId);
        break;
    }
    case Stage::DesktopId:
        r->stage = Stage::Accuracy;
        sent = r->SetProperty("RequestedAccuracyLevel", 'u', &kAccuracyCity);
        break;
    case Stage::Accuracy: {
        // The match is on its way to the bus before Start is: no update
        // can come before it is in place.
        std::string rule = "type='signal',interface='" + std::string(kClient) +
                           "',member='LocationUpdated',path='" + r->client + "'";
        if (!r->service.empty())
            rule += ",sender='" + r->service + "'";
        r->lib->slot_unref(r->match);
        if (r->lib->add_match_async(r->thread->Bus(), &r->match, rule.c_str(), OnLocationUpdated,
                                    nullptr, r) < 0) {
            r->match = nullptr;
            sent = false;
            break;
        }
        r->stage = Stage::Starting;
        sent = r->Call(r->client.c_str(), kClient, "Start", nullptr);
        break;
    }
    // The signal may overtake the reply to Start. If it did, its path was kept and is read now; if
    // not, the request waits for OnLocationUpdated.
    case Stage::Starting:
        r->stage = Stage::Waiting;
        if (!r->location.empty())
            r->ReadLocation(r->location);
        return 0;
    case Stage::Reading:
        r->Located(reply);
        return 0;
    case Stage::Idle:
    case Stage::Waiting:
        return 0;
    }
    if (!sent)
        r->Fail(WLocateFailure::NoService);
    return 0;
}

int WLocator::Request::OnLocationUpdated(sd_bus_message* signal, void* self, sd_bus_error*)
{
    Request* r = static_cast<Request*>(self);
    const char* before = nullptr;
    const char* after = nullptr;
    // The path "/" is taken as no location, and the request goes on waiting.
    if (r->lib->message_read(signal, "oo", &before, &after) < 0 || after == nullptr ||
        strcmp(after, "/") == 0)
        return 0;
    if (r->stage == Stage::Starting)
        r->location = after; // read once Start is answered
    else if (r->stage == Stage::Waiting)
        r->ReadLocation(after);
    return 0;
}

void WLocator::Request::Located(sd_bus_message* properties)
{
    // NAN marks a value that was not received, which the checks below rely on.
    double latitude = NAN, longitude = NAN, accuracy = NAN;
    if (lib->message_enter_container(properties, 'a', "{sv}") > 0) {
        while (lib->message_enter_container(properties, 'e', "sv") > 0) {
            const char* name = nullptr;
            if (lib->message_read_basic(properties, 's', &name) < 0 || name == nullptr)
                break;
            // Chooses where the value goes. A property of another name is skipped as a whole
            // variant, so that the read position stays right for the next entry.
            double* value = strcmp(name, "Latitude") == 0    ? &latitude
                            : strcmp(name, "Longitude") == 0 ? &longitude
                            : strcmp(name, "Accuracy") == 0  ? &accuracy
                                                             : nullptr;
            int read = value != nullptr ? lib->message_read(properties, "v", "d", value)
                                        : lib->message_skip(properties, "v");
            if (read < 0 || lib->message_exit_container(properties) < 0)
                break;
        }
        (void)lib->message_exit_container(properties);
    }
    // Written as a negated "within range" because every comparison with NAN is false: a missing
    // latitude or longitude is turned away here together with one such as 91, while exactly 90 or
    // 180 passes.
    if (!(std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0)) {
        // Not a position: the next update may bring one, within the limit.
        stage = Stage::Waiting;
        location.clear();
        return;
    }
    BMessage fix(kMsgLocated);
    (void)fix.AddDouble("latitude", latitude);
    (void)fix.AddDouble("longitude", longitude);
    (void)fix.AddDouble("accuracy", std::isfinite(accuracy) ? accuracy : -1.0);
    Release();
    (void)target.SendMessage(&fix);
}

// Ends the request with a failure message. It may be called at any stage, even from Begin before
// there is a connection.
void WLocator::Request::Fail(WLocateFailure reason)
{
    BMessage failure(kMsgLocateFailed);
    (void)failure.AddString("text", locate_failure_text(reason, limit));
    (void)failure.AddInt32("reason", int32(reason));
    Release();
    (void)target.SendMessage(&failure);
}

void WLocator::Request::Release()
{
    // Worked out before the stage is reset below. Stop is sent only to a client for which the
    // Start stage was reached.
    bool started = stage == Stage::Starting || stage == Stage::Waiting || stage == Stage::Reading;
    // The library is still null when the first attempt to connect failed; there are no slots to
    // give up then.
    if (lib != nullptr) {
        lib->slot_unref(call);
        lib->slot_unref(match);
        sd_bus* bus = thread->Bus();
        sd_bus_message* stop = nullptr;
        // The client stops looking (its reply, if any, is not waited for).
        if (started && bus != nullptr &&
            lib->message_new_method_call(bus, &stop, kService, client.c_str(), kClient, "Stop") >=
                0)
            (void)lib->send(bus, stop, nullptr);
        lib->message_unref(stop);
    }
    call = match = nullptr;
    stage = Stage::Idle;
    client.clear();
    service.clear();
    location.clear();
    // Makes the timer of the request just ended stale.
    generation++;
}

void WLocator::Request::Lost()
{
    // The connection went with every call and match; the next Start
    // connects anew.
    if (stage != Stage::Idle)
        Fail(WLocateFailure::NoService);
}

WLocator::WLocator(BMessenger target, bigtime_t limit)
    : fRequest(std::make_unique<Request>())
{
    fRequest->target = std::move(target);
    // A limit of zero or less falls back to the default; Call casts the limit to unsigned, where a
    // negative one would become enormous.
    fRequest->limit = limit > 0 ? limit : kLocateTimeout;
}

WLocator::~WLocator()
{
    // Without a successful Start there is no thread, and so no library, call or match to give up.
    if (fThread == nullptr)
        return;
    // Has to come first: the posted functions and the sd-bus callbacks hold a plain pointer to the
    // Request, which is destroyed after this body.
    fThread->Stop();
    // The thread has ended: what is still unanswered is dropped with its
    // slots, before the bus goes.
    if (fRequest->lib != nullptr) {
        fRequest->lib->slot_unref(fRequest->call);
        fRequest->lib->slot_unref(fRequest->match);
    }
    fThread.reset();
}

// Makes the thread on the first call and keeps it for later ones. B_OK says only that Begin was
// posted; a failure to connect arrives as a message.
status_t WLocator::Start()
{
    if (fThread == nullptr) {
        auto thread = std::make_unique<deskbar::BusThread>();
        Request* request = fRequest.get();
        if (thread->StartUnconnected([request] { request->Lost(); }) != B_OK)
            return B_ERROR;
        // Kept only once it runs, so after a failure the next Start tries again with a new thread.
        fThread = std::move(thread);
        fRequest->thread = fThread.get();
    }
    Request* request = fRequest.get();
    fThread->Post([request] { request->Begin(); });
    return B_OK;
}
