// SPDX-License-Identifier: GPL-3.0-or-later
// "Use my location": the coordinates of the user's machine, asked of
// GeoClue2 on the system bus, posted as a message to a BMessenger.
//
// A request goes: org.freedesktop.GeoClue2.Manager.GetClient, the client's
// DesktopId ("nimbolo", the name of the .desktop file, by which GeoClue's
// agent asks the user and remembers the answer) and RequestedAccuracyLevel
// (city) set, Start, then the first LocationUpdated signal, whose new
// Location object gives Latitude, Longitude and Accuracy; the client is
// stopped again at once. The system bus is the one DBUS_SYSTEM_BUS_ADDRESS
// names, else the standard one.
//
// Wiring it to a button (a window or view that owns the locator; the
// button's own message code, here kMsgUseMyLocation, is the window's):
//
//   fLocator = std::make_unique<WLocator>(BMessenger(this));  // once
//   case kMsgUseMyLocation: (void)fLocator->Start(); break;    // the button
//   case kMsgLocated:       // "latitude", "longitude", "accuracy" (doubles)
//       ... WTownSearch::Nearest, station_for, place_of_town, as a town found
//           by its name is added ...
//   case kMsgLocateFailed:  // "text": the words to show; "reason": WLocateFailure
//       ... show "text" beside the button; nothing else changes ...
//
// Exactly one of the two messages answers each request, from the locator's
// own thread; a Start while a request is under way joins it (one answer).
// The locator never blocks the caller: Start returns at once, and nothing
// is loaded or connected before the first Start (libsystemd is opened
// then). No GeoClue on the bus (or no system bus), an error reply (GeoClue
// refuses, e.g. AccessDenied), and no fix within the time limit are each
// answered by kMsgLocateFailed with words for the user.
//
// Threads: the constructor, Start and the destructor belong to the owner's
// thread (any one thread). The destructor returns at once: a request under
// way is abandoned and nothing is posted after it.
#pragma once

#include <memory>
#include <string>

#include "app/Messenger.h"
#include "support/SupportDefs.h"

namespace deskbar
{
class BusThread;
}

// A fix: double "latitude", double "longitude" (degrees, WGS 84) and
// double "accuracy" (metres, as GeoClue estimates it; negative when it
// gives none).
constexpr uint32 kMsgLocated = four_cc("wlfx");
// No fix: string "text" (translated words for the user, such as "No
// location service (GeoClue) is running") and int32 "reason" (a
// WLocateFailure).
constexpr uint32 kMsgLocateFailed = four_cc("wlno");

enum class WLocateFailure : int32 {
    NoService = 1, // no system bus, no libsystemd, or nobody owns GeoClue's name
    Refused = 2,   // GeoClue answered with an error (the user or its agent said no)
    NoFix = 3,     // no position came within the time limit
};

// How long a request may take, from Start to the position.
constexpr bigtime_t kLocateTimeout = 10000000;

// The words of a failure, as kMsgLocateFailed carries them, in the user's
// language; `limit` is the request's time limit, which NoFix names.
[[nodiscard]] std::string locate_failure_text(WLocateFailure reason, bigtime_t limit);

class WLocator
{
public:
    // Answers go to `target`; `limit` is the time a request may take
    // (kLocateTimeout for the program; tests give less).
    explicit WLocator(BMessenger target, bigtime_t limit = kLocateTimeout);
    ~WLocator();
    WLocator(const WLocator&) = delete;
    WLocator& operator=(const WLocator&) = delete;

    // Asks for the position. B_OK, or B_ERROR when the locator's thread
    // cannot start (then nothing is posted).
    [[nodiscard]] status_t Start();

private:
    struct Request;
    std::unique_ptr<Request> fRequest;
    std::unique_ptr<deskbar::BusThread> fThread;
};
