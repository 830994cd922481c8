// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/AccessibleHooks.h"

#include <thread>

namespace BPrivate
{

std::atomic<AccessibleListener*> gAccessibleListener{nullptr};
std::atomic<int> gAccessibleCalls{0};

void set_accessible_listener(AccessibleListener* listener)
{
    gAccessibleListener.store(listener);
    // A call that read the old listener is brief (the listener never
    // blocks): it is waited out.
    while (gAccessibleCalls.load() != 0)
        std::this_thread::yield();
}

} // namespace BPrivate
