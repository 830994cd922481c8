// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/OS.h"

// With 5 and -1 this stores 4 but returns 5, so a countdown has reached zero when 1 comes back.
int32 atomic_add(int32* value, int32 addValue)
{
    return __atomic_fetch_add(value, addValue, __ATOMIC_SEQ_CST);
}

int32 atomic_or(int32* value, int32 orValue)
{
    return __atomic_fetch_or(value, orValue, __ATOMIC_SEQ_CST);
}

int32 atomic_and(int32* value, int32 andValue)
{
    return __atomic_fetch_and(value, andValue, __ATOMIC_SEQ_CST);
}

int32 atomic_get(int32* value)
{
    return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}

int32 atomic_set(int32* value, int32 newValue)
{
    // An exchange, since a plain store could not hand back the old value.
    return __atomic_exchange_n(value, newValue, __ATOMIC_SEQ_CST);
}
