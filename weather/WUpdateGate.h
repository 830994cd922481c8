// SPDX-License-Identifier: GPL-3.0-or-later
// The turns of the update threads: however many places the applet keeps,
// at most a few of their update threads fetch at once; the others wait
// for a turn before they open a connection, and give theirs up while they
// pause between two attempts.
//
// Threads: any. A wait for a turn ends when a turn is free or when the
// thread's update is cancelled (WUpdateControl::Cancel wakes the gate), so
// that a record's destructor is never held up by the gate.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "support/SupportDefs.h"

// How many update threads of one process fetch at once.
constexpr int32 kUpdateTurns = 3;

class WUpdateGate
{
public:
    explicit WUpdateGate(int32 turns)
        : fTurns(turns)
    {
    }
    WUpdateGate(const WUpdateGate&) = delete;
    WUpdateGate& operator=(const WUpdateGate&) = delete;

    // Waits until a turn is free and takes it: true. False, without a
    // turn, once `cancelled` says so (checked under the gate's lock, so a
    // Wake after the cancellation is never missed).
    [[nodiscard]] bool Take(const std::function<bool()>& cancelled);
    void Give();
    // Makes every waiting Take look at its cancellation again.
    void Wake();

    // Turns taken now; for tests and diagnostics.
    int32 Taken() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fFree;
    const int32 fTurns;
    int32 fTaken = 0;
};

// The gate every record of the process shares. It is never destroyed: an
// update thread that outlives its record may still give its turn back.
WUpdateGate& update_gate();
