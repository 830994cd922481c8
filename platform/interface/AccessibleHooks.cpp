// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/AccessibleHooks.h"

namespace BPrivate
{

std::atomic<AccessibleListener*> gAccessibleListener{nullptr};

void set_accessible_listener(AccessibleListener* listener)
{
    gAccessibleListener.store(listener, std::memory_order_release);
}

} // namespace BPrivate
