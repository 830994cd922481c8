// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskbar/SdBus.h"

#include <dlfcn.h>

#include "kernel/SymbolLookup.h"

namespace deskbar
{

// Fills a table of function pointers once, on the first call, and hands the same pointer to later
// callers, so a failed load is not tried again. The other function builds the entry that starts an
// object vtable from the mark kept in that table.
const SdBus* sd_bus_library()
{
    static const SdBus* loaded =
        open_library<SdBus>("libsystemd.so.0", [](void* library, SdBus* bus) {
            bool complete = true;
#define NIMBOLO_SD_BUS_FIND(name)                                                                  \
    complete = complete && find_symbol(library, "sd_bus_" #name, &bus->name);
            NIMBOLO_SD_BUS_FUNCTIONS(NIMBOLO_SD_BUS_FIND)
#undef NIMBOLO_SD_BUS_FIND
            complete = complete && find_symbol(library, "sd_bus_new", &bus->new_);
            // The mark is data rather than a function, yet it is required just like the functions.
            bus->vtableFormat =
                static_cast<const unsigned*>(dlsym(library, "sd_bus_object_vtable_format"));
            return complete && bus->vtableFormat != nullptr;
        });
    return loaded;
}

sd_bus_vtable sd_bus_vtable_start(const SdBus& bus)
{
    sd_bus_vtable start{};
    start.type = _SD_BUS_VTABLE_START;
    start.x.start.element_size = sizeof(sd_bus_vtable);
    start.x.start.features = _SD_BUS_VTABLE_PARAM_NAMES;
    start.x.start.vtable_format_reference = bus.vtableFormat;
    return start;
}

} // namespace deskbar
