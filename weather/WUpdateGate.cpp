// SPDX-License-Identifier: GPL-3.0-or-later
#include "weather/WUpdateGate.h"

bool WUpdateGate::Take(const std::function<bool()>& cancelled)
{
    std::unique_lock lock(fMutex);
    for (;;) {
        if (cancelled())
            return false;
        if (fTaken < fTurns) {
            fTaken++;
            return true;
        }
        fFree.wait(lock);
    }
}

void WUpdateGate::Give()
{
    std::lock_guard lock(fMutex);
    if (fTaken > 0)
        fTaken--;
    // Every waiter looks again: one of them takes the turn, and a
    // cancelled one among them leaves.
    fFree.notify_all();
}

void WUpdateGate::Wake()
{
    std::lock_guard lock(fMutex);
    fFree.notify_all();
}

int32 WUpdateGate::Taken() const
{
    std::lock_guard lock(fMutex);
    return fTaken;
}

WUpdateGate& update_gate()
{
    // Left to the end of the process on purpose (see the header).
    static WUpdateGate* gate = new WUpdateGate(kUpdateTurns);
    return *gate;
}
