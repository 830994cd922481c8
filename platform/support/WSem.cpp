// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/WSem.h"

// Wraps one kernel semaphore, created with count 0 and released once so that it starts free.
WSem::WSem(const char* name)
    : fSem(create_sem(0, name))
{
    release_sem(fSem);
}

WSem::~WSem()
{
    delete_sem(fSem);
}

status_t WSem::get()
{
    return acquire_sem(fSem);
}

status_t WSem::rel()
{
    return release_sem(fSem);
}
