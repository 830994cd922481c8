// SPDX-License-Identifier: GPL-3.0-or-later
// Whether accessibility is on, as the session bus's org.a11y.Bus says, and
// the accessibility bus's connection while it is.
#include "accessibility/AccessibleBridge.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "accessibility/AccessibleBus.h"
#include "deskbar/BusThread.h"

namespace accessibility
{

namespace
{

// Follows the accessibility status published on the session bus and joins the accessibility bus
// when that status turns on. start_accessibility rules out the cases that need no connection, then
// keeps one StatusWatch in gWatch until stop_accessibility deletes it. The watch works on its bus
// thread: _Setup subscribes to changes and _Ask requests the status, _OnStatus reduces the reply
// to on or off, and _Apply acts when that differs from before. Turning on takes a second request,
// for the address, and _OnAddress connects with the reply.
constexpr char kA11yBus[] = "org.a11y.Bus";
constexpr char kA11yBusPath[] = "/org/a11y/bus";
constexpr char kStatus[] = "org.a11y.Status";
// The first rule reports changed status properties, the second a new or lost owner of the name.
// Without the second, a launcher that goes away or is replaced without a property signal would
// leave the old state standing.
constexpr const char* kStatusRules[] = {
    "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
    "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',arg0='org.a11y.Status'",
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.a11y.Bus'",
};

// The slots and calls carry a raw pointer to this object as their user data, so it must outlive
// them; the destructor releases them before the members go.
class StatusWatch
{
public:
    explicit StatusWatch(const char* applicationName)
        : fAccessible(applicationName)
    {
    }
    ~StatusWatch()
    {
        // Comes first because the slots, fCall and fOn belong to the bus thread, and the next
        // steps touch the slots from the caller's thread.
        fThread.Stop();
        _ReleaseSlots();
        fAccessible.Disconnect();
    }

    status_t Start()
    {
        // B_OK means that the thread started, not that a bus was reached: _Setup is posted and
        // connects later, and if that fails it returns with fOn still false.
        return fThread.StartUnconnected([this] { _Apply(false); }) != B_OK
                   ? B_ERROR
                   : (fThread.Post([this] { _Setup(); }), B_OK);
    }

private:
    void _Setup()
    {
        if (fThread.Connect() != B_OK)
            return;
        const deskbar::SdBus& lib = fThread.Library();
        for (const char* rule : kStatusRules) {
            sd_bus_slot* slot = nullptr;
            // A rule that can't be added is passed over and its slot isn't kept, so fSlots holds
            // only references that must be released.
            if (lib.add_match_async(fThread.Bus(), &slot, rule, _OnChange, nullptr, this) >= 0)
                fSlots.push_back(slot);
        }
        // Asked after subscribing, so that a change made while the answer is under way leads to a
        // new question instead of being missed.
        _Ask();
    }

    void _ReleaseSlots()
    {
        if (fThread.Bus() == nullptr && fSlots.empty() && fCall == nullptr)
            return;
        const deskbar::SdBus& lib = fThread.Library();
        for (sd_bus_slot* slot : fSlots)
            lib.slot_unref(slot);
        fSlots.clear();
        lib.slot_unref(fCall);
        fCall = nullptr;
    }

    void _Ask()
    {
        const deskbar::SdBus& lib = fThread.Library();
        // Releasing the slot of a status request still under way cancels it, so after several
        // quick changes the latest question is the one that gets answered. A null slot is
        // accepted.
        lib.slot_unref(fCall);
        fCall = nullptr;
        if (lib.call_method_async(fThread.Bus(), &fCall, kA11yBus, kA11yBusPath,
                                  "org.freedesktop.DBus.Properties", "GetAll", _OnStatus, this, "s",
                                  kStatus) < 0)
            fCall = nullptr;
    }

    static int _OnChange(sd_bus_message*, void* self, sd_bus_error*)
    {
        // The signal's contents aren't read; it serves as a cue to fetch the whole status again,
        // which works the same for both rules.
        static_cast<StatusWatch*>(self)->_Ask();
        return 0;
    }

    static int _OnStatus(sd_bus_message* reply, void* self, sd_bus_error*)
    {
        auto* watch = static_cast<StatusWatch*>(self);
        const deskbar::SdBus& lib = watch->fThread.Library();
        // Taken out of fCall before _Apply runs, since _Apply releases fCall and may store the
        // address request there. Left in place, this slot would be released twice.
        sd_bus_slot* done = watch->fCall;
        watch->fCall = nullptr;
        // No launcher on the bus (an error) means off.
        bool on = false;
        if (lib.message_is_method_error(reply, nullptr) == 0 &&
            lib.message_enter_container(reply, 'a', "{sv}") > 0) {
            // The reply is an array of name and variant pairs. Each value has to be read or
            // skipped before its entry can be left, or the next entry couldn't be entered.
            while (lib.message_enter_container(reply, 'e', "sv") > 0) {
                const char* key = nullptr;
                int value = 0;
                if (lib.message_read_basic(reply, 's', &key) < 0)
                    break;
                if (strcmp(key, "IsEnabled") == 0 || strcmp(key, "ScreenReaderEnabled") == 0) {
                    if (lib.message_read(reply, "v", "b", &value) < 0)
                        break;
                    // Either property is enough: IsEnabled false with ScreenReaderEnabled true
                    // gives on, in whichever order they arrive.
                    on = on || value != 0;
                } else if (lib.message_skip(reply, "v") < 0) {
                    break;
                }
                lib.message_exit_container(reply);
            }
        }
        lib.slot_unref(done);
        watch->_Apply(on);
        return 0;
    }

    // Acts only on a change, so a repeated status neither reconnects nor asks for the address
    // again. fOn is set before the address is known; each failure on the way to a connection sets
    // it back to false, which lets a later "on" try again.
    void _Apply(bool on)
    {
        if (on == fOn)
            return;
        fOn = on;
        if (!on) {
            fAccessible.Disconnect();
            return;
        }
        const deskbar::SdBus& lib = fThread.Library();
        lib.slot_unref(fCall);
        fCall = nullptr;
        if (lib.call_method_async(fThread.Bus(), &fCall, kA11yBus, kA11yBusPath, kA11yBus,
                                  "GetAddress", _OnAddress, this, "") < 0) {
            fCall = nullptr;
            fOn = false;
        }
    }

    static int _OnAddress(sd_bus_message* reply, void* self, sd_bus_error*)
    {
        auto* watch = static_cast<StatusWatch*>(self);
        const deskbar::SdBus& lib = watch->fThread.Library();
        sd_bus_slot* done = watch->fCall;
        watch->fCall = nullptr;
        const char* address = nullptr;
        if (lib.message_is_method_error(reply, nullptr) == 0 &&
            lib.message_read(reply, "s", &address) >= 0 && address != nullptr &&
            address[0] != '\0') {
            // The address points into the reply message and is valid only as long as that message
            // is.
            if (watch->fAccessible.Connect(address) != B_OK)
                watch->fOn = false;
        } else {
            watch->fOn = false;
        }
        lib.slot_unref(done);
        return 0;
    }

    AccessibleBus fAccessible;
    deskbar::BusThread fThread;
    std::vector<sd_bus_slot*> fSlots; // bus thread
    sd_bus_slot* fCall = nullptr;     // bus thread
    bool fOn = false;                 // bus thread
};

// Owns the running watch; null means none. It is read and written without a lock, so starting and
// stopping must not overlap.
StatusWatch* gWatch = nullptr;

// Whether an accessibility bus runs for this session, by a look that loads
// nothing: the address in the environment, or the socket that
// at-spi-bus-launcher makes in the runtime directory ("at-spi/bus", or
// "at-spi/bus_<display>").
bool accessibility_bus_present()
{
    const char* address = getenv("AT_SPI_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0')
        return true;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0')
        return false;
    std::string folder = std::string(runtime) + "/at-spi";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        // Takes both "bus" and names such as "bus_0". The stat below then leaves out anything that
        // isn't a socket, but it doesn't connect, so a socket that nobody listens on counts as
        // well.
        if (strncmp(entry->d_name, "bus", 3) != 0)
            continue;
        struct stat info;
        std::string path = folder + "/" + entry->d_name;
        if (stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

status_t start_accessibility(const char* applicationName)
{
    if (gWatch != nullptr)
        return B_OK;
    // The desktops' way to keep a program off the accessibility bus.
    const char* off = getenv("NO_AT_BRIDGE");
    // Only the exact value "1" turns the bridge off; "0", "true" or an empty value don't.
    if (off != nullptr && strcmp(off, "1") == 0)
        return B_OK;
    // Without an accessibility bus there is nobody to ask, and libsystemd
    // stays unloaded.
    if (!deskbar::session_bus_named() || !accessibility_bus_present())
        return B_OK;
    auto watch = std::make_unique<StatusWatch>(applicationName);
    if (watch->Start() != B_OK)
        return B_ERROR;
    // Stored only once the thread has started. After a failure the unique_ptr deletes the watch
    // and gWatch stays null, so a later call can try again.
    gWatch = watch.release();
    return B_OK;
}

void stop_accessibility()
{
    // Deleting null does nothing, so stopping twice or without a start is allowed. Clearing the
    // pointer lets start_accessibility create a new watch afterwards.
    delete gWatch;
    gWatch = nullptr;
}

} // namespace accessibility
