// SPDX-License-Identifier: GPL-3.0-or-later
// sd-bus (libsystemd), opened at run time by the tray host when it looks
// for a StatusNotifierItem watcher, and by the desktop notifications when
// there is one to send. The program's window needs the session bus for
// nothing else: linking libsystemd would map it and the six libraries it
// pulls in (about a megabyte, most of a millisecond) into every start.
//
// sd_bus_library() opens the library once and keeps it for the life of the
// process; any thread may call it. The functions themselves follow sd-bus's
// rule: one bus object is used by one thread.
#pragma once

#include <systemd/sd-bus.h>

namespace deskbar
{

// Every function of libsystemd the tray, the notifications and the
// accessibility bridge use, by its
// name without the "sd_bus_" prefix.
#define NIMBOLO_SD_BUS_FUNCTIONS(X)                                                                \
    X(open_user)                                                                                   \
    X(set_address)                                                                                 \
    X(set_bus_client)                                                                              \
    X(start)                                                                                       \
    X(unref)                                                                                       \
    X(add_fallback_vtable)                                                                         \
    X(flush_close_unref)                                                                           \
    X(get_fd)                                                                                      \
    X(get_events)                                                                                  \
    X(get_timeout)                                                                                 \
    X(process)                                                                                     \
    X(flush)                                                                                       \
    X(get_unique_name)                                                                             \
    X(request_name_async)                                                                          \
    X(add_object_vtable)                                                                           \
    X(add_match_async)                                                                             \
    X(call_method_async)                                                                           \
    X(call_async)                                                                                  \
    X(message_new_method_call)                                                                     \
    X(emit_signal)                                                                                 \
    X(slot_unref)                                                                                  \
    X(message_read)                                                                                \
    X(message_read_basic)                                                                          \
    X(message_get_path)                                                                            \
    X(message_get_sender)                                                                          \
    X(message_skip)                                                                                \
    X(message_enter_container)                                                                     \
    X(message_exit_container)                                                                      \
    X(message_peek_type)                                                                           \
    X(message_append)                                                                              \
    X(message_append_basic)                                                                        \
    X(message_append_array)                                                                        \
    X(message_open_container)                                                                      \
    X(message_close_container)                                                                     \
    X(message_is_method_error)                                                                     \
    X(message_new_method_return)                                                                   \
    X(send)                                                                                        \
    X(message_unref)                                                                               \
    X(reply_method_return)                                                                         \
    X(error_set)

struct SdBus {
#define NIMBOLO_SD_BUS_MEMBER(name) decltype(&sd_bus_##name) name = nullptr;
    NIMBOLO_SD_BUS_FUNCTIONS(NIMBOLO_SD_BUS_MEMBER)
#undef NIMBOLO_SD_BUS_MEMBER
    // sd_bus_new, whose short name is a keyword.
    decltype(&sd_bus_new) new_ = nullptr;
    // The library's own vtable format mark, which the first entry of every
    // object vtable points to (SD_BUS_VTABLE_START would link it).
    const unsigned* vtableFormat = nullptr;
};

// The library, or nullptr when it (or one of its functions) is missing.
const SdBus* sd_bus_library();

// The first entry of an object vtable, made with the library's mark.
sd_bus_vtable sd_bus_vtable_start(const SdBus& bus);

} // namespace deskbar
