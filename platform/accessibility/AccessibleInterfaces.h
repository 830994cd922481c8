// SPDX-License-Identifier: GPL-3.0-or-later
// The vtables of the interfaces in AccessibleContent.cpp, each beginning
// with `start` (the library's mark; see deskbar/SdBus.h), for
// add_accessible_objects to register.
#pragma once

#include <vector>

#include "deskbar/SdBus.h"

namespace accessibility
{

std::vector<sd_bus_vtable> action_vtable(const sd_bus_vtable& start);
std::vector<sd_bus_vtable> text_vtable(const sd_bus_vtable& start);
std::vector<sd_bus_vtable> editable_text_vtable(const sd_bus_vtable& start);
std::vector<sd_bus_vtable> value_vtable(const sd_bus_vtable& start);
std::vector<sd_bus_vtable> selection_vtable(const sd_bus_vtable& start);

} // namespace accessibility
