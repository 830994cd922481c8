// SPDX-License-Identifier: GPL-3.0-or-later
// The alerts' GET on a thread of its own, while the update thread fetches
// the report and the forecast from another host: the pages of different
// hosts are then in flight at once, and the update takes as long as its
// slowest host instead of the sum of them.
//
// The helper thread only talks to the network, with a stream of its own
// over the record's kept connections; it never touches the record or the
// view. The update thread takes the reply with Wait and installs it as
// before. While the record is being destroyed, Wait (and the destructor)
// interrupt the helper's blocking calls until it has ended, so that the
// update thread ends as soon as its own work would.
//
// Made, started, waited for and destroyed by the update thread alone.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "http/HTTPError.h"
#include "kernel/OS.h"
#include "weather/WConditional.h"

class HTTPConnectionPool;
class HTTP_Io;
class WUpdateControl;

extern const char kAlertsThreadName[]; // "Nimbolo HTTP Alerts"

// What the alerts' GET brought.
struct WAlertsReply {
    bool opened = false;      // a 2xx reply came
    bool notModified = false; // a 304 to the conditional request
    char type[256] = "";
    bool tooLarge = false; // announced larger than the limit; not read
    std::unique_ptr<char[]> body;
    size_t length = 0;
    HTTPError error; // of the request or of the reading
    WPageValidators validators;
};

class WAlertsPrefetch
{
public:
    using Work = std::function<void(HTTP_Io& stream, WAlertsReply* reply)>;

    explicit WAlertsPrefetch(std::shared_ptr<WUpdateControl> control);
    ~WAlertsPrefetch();
    WAlertsPrefetch(const WAlertsPrefetch&) = delete;
    WAlertsPrefetch& operator=(const WAlertsPrefetch&) = delete;

    // Runs `work` on the helper thread with a stream over `pool` that asks
    // for compressed replies. False when no thread could be started (the
    // caller then does the work itself).
    [[nodiscard]] bool Start(Work work, std::shared_ptr<HTTPConnectionPool> pool);
    // Waits for the work to end and moves its reply out; false when the
    // record is being destroyed (the reply is then not to be used).
    [[nodiscard]] bool Wait(WAlertsReply* reply);

private:
    static int32 Run(void* data);
    // Waits until the helper is done, interrupting it meanwhile once the
    // record is being destroyed.
    void WaitDone();

    std::shared_ptr<WUpdateControl> fControl;
    std::shared_ptr<HTTPConnectionPool> fPool;
    Work fWork;
    WAlertsReply fReply;
    thread_id fThread = -1;
    std::mutex fMutex;
    std::condition_variable fDone;
    bool fFinished = false;
};
