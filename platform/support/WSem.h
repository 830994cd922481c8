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
