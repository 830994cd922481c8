// SPDX-License-Identifier: GPL-3.0-or-later
// What the handlers of the AT-SPI interfaces share: finding the object of
// a request with its window locked, and answering with where an object is.
// On the accessibility bus's thread only.
#pragma once

#include <string>

#include "accessibility/AccessibleBus.h"

namespace accessibility::replies
{

constexpr char kUnknownObject[] = "org.freedesktop.DBus.Error.UnknownObject";
// What a reference to no object names.
constexpr char kNullPath[] = "/org/a11y/atspi/null";

using LockedNode = AccessibleBus::LockedNode;

inline AccessibleBus* bus_of(void* userdata)
{
    return static_cast<AccessibleBus*>(userdata);
}

inline const deskbar::SdBus& lib_of(void* userdata)
{
    return bus_of(userdata)->Library();
}

// The object of a request, or an error reply.
inline bool find(sd_bus_message* message, void* userdata, LockedNode* found, sd_bus_error* error,
                 int* result)
{
    const deskbar::SdBus& lib = lib_of(userdata);
    if (bus_of(userdata)->Find(lib.message_get_path(message), found))
        return true;
    *result = lib.error_set(error, kUnknownObject, "no such object (any more)");
    return false;
}

inline bool find_path(const char* path, void* userdata, LockedNode* found, sd_bus_error* error,
                      int* result)
{
    if (bus_of(userdata)->Find(path, found))
        return true;
    *result = lib_of(userdata).error_set(error, kUnknownObject, "no such object (any more)");
    return false;
}

// Runs `answer` with the object of a method call (or of a property's
// path) locked; an error reply when there is none (any more).
template <typename Answer>
int on_object(sd_bus_message* message, void* userdata, sd_bus_error* error, Answer answer)
{
    LockedNode locked;
    int result;
    if (!find(message, userdata, &locked, error, &result))
        return result;
    return answer(locked);
}

template <typename Answer>
int on_path(const char* path, void* userdata, sd_bus_error* error, Answer answer)
{
    LockedNode locked;
    int result;
    if (!find_path(path, userdata, &locked, error, &result))
        return result;
    return answer(locked);
}

// Where an object is: a bus name and a path.
struct Reference {
    std::string name;
    std::string path;
};

inline int reply_reference(void* userdata, sd_bus_message* message, const Reference& reference)
{
    return lib_of(userdata).reply_method_return(message, "(so)", reference.name.c_str(),
                                                reference.path.c_str());
}

// Ours, of a node.
inline Reference reference_of(AccessibleBus* bus, const Node& node)
{
    return {bus->UniqueName(), node_path(node)};
}

inline Reference null_reference(void* userdata)
{
    return {bus_of(userdata)->UniqueName(), kNullPath};
}

} // namespace accessibility::replies
