// SPDX-License-Identifier: GPL-3.0-or-later
// A named lock over a counting semaphore. It starts free; get() waits until
// it is free and takes it, rel() gives it back. Not re-entrant: a thread
// that calls get() twice without rel() waits for ever.
#pragma once

#include "kernel/OS.h"

class WSem
{
public:
    explicit WSem(const char* name);
    // Deletes the semaphore, held or not; a thread still waiting in get()
    // wakes with B_BAD_SEM_ID.
    ~WSem();
    WSem(const WSem&) = delete;
    WSem& operator=(const WSem&) = delete;

    // B_OK once taken; B_BAD_SEM_ID when the lock was destroyed meanwhile.
    status_t get();
    status_t rel();

private:
    sem_id fSem;
};

// Holds a WSem for the rest of a scope: takes it when made, gives it back
// when it goes (or at Release), so that no path out of the scope forgets
// rel(). IsHeld is false when the lock was destroyed while waiting for it.
class WSemHolder
{
public:
    explicit WSemHolder(WSem& sem)
        : fSem(&sem)
        , fHeld(sem.get() == B_OK)
    {
    }
    ~WSemHolder() { Release(); }
    WSemHolder(const WSemHolder&) = delete;
    WSemHolder& operator=(const WSemHolder&) = delete;

    [[nodiscard]] bool IsHeld() const { return fHeld; }
    void Release()
    {
        if (fHeld)
            fSem->rel();
        fHeld = false;
    }

private:
    WSem* fSem;
    bool fHeld;
};
