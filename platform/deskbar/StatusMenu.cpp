// SPDX-License-Identifier: GPL-3.0-or-later
// The item's menu on the bus: a com.canonical.dbusmenu object at /MenuBar,
// which hosts read to show the menu themselves (on Wayland an item cannot
// place a pop-up of its own). Its root (id 0) holds the entries of the
// content's menu as ids 1, 2, ...; "clicked" on one reaches the owner as
// kMsgStatusMenuClicked with the entry's index.
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "deskbar/BusThread.h"
#include "deskbar/StatusNotifierItem.h"

namespace deskbar
{

namespace
{

// Serves the menu straight from fContent, so the sole menu state besides it is fRevision. The
// handlers get the item back from their user pointer and read the call's arguments; those that use
// ids test them with _HasItem before touching the menu. _AppendItem and _AppendProperties build
// replies inside nested containers, while clicks go the other way, through _MenuEvent. The first
// negative sd-bus result skips the remaining steps and is returned, which makes sd-bus answer the
// call with an error. _AddMenuObject ties the handlers to the bus.
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";
constexpr uint32 kMenuVersion = 3;

// One property of a menu item, as the bus carries it in a{sv}.
struct MenuProperty {
    // Points at a string literal; compare it by content, not by address.
    const char* name;
    char type; // 's', 'b' or 'i'
    // Carries the value when type is 's'; for 'b' and 'i' the value is in number and this stays
    // empty.
    std::string text;
    int32 number = 0;
};

// Needs no content, so the root can be described even before the first _Publish.
std::vector<MenuProperty> root_properties()
{
    return {{"children-display", 's', "submenu"}};
}

// Builds the list anew from the entry on each request. For a separator the label, enabled and
// checked fields are not looked at.
std::vector<MenuProperty> entry_properties(const StatusMenuEntry& entry)
{
    if (entry.separator)
        return {{"type", 's', "separator"}, {"visible", 'b', "", 1}};
    std::vector<MenuProperty> properties{{"label", 's', entry.label},
                                         {"enabled", 'b', "", entry.enabled ? 1 : 0},
                                         {"visible", 'b', "", 1}};
    // An unchecked entry gets no toggle properties at all, so a host sees it as a plain entry and
    // not as an empty check box.
    if (entry.checked) {
        properties.push_back({"toggle-type", 's', "checkmark"});
        properties.push_back({"toggle-state", 'i', "", 1});
    }
    return properties;
}

// An empty list asks for every property; otherwise the name must match one of the list exactly.
// With the list "label", "enabled", the property "visible" is left out.
bool wanted(const std::vector<std::string>& names, const char* name)
{
    if (names.empty())
        return true;
    for (const std::string& n : names) {
        if (n == name)
            return true;
    }
    return false;
}

int append_value(const SdBus& lib, sd_bus_message* m, const MenuProperty& property)
{
    // A variant is opened with the signature of its content as a string, so the type letter gets a
    // terminator: 'b' becomes "b".
    char signature[2] = {property.type, '\0'};
    int r = lib.message_open_container(m, 'v', signature);
    if (r < 0)
        return r;
    // sd-bus takes a string as the pointer itself but a number by its address, hence the two
    // branches.
    if (property.type == 's') {
        r = lib.message_append_basic(m, 's', property.text.c_str());
    } else {
        int32 value = property.number; // 'b' is carried as a 32-bit int
        r = lib.message_append_basic(m, property.type, &value);
    }
    return r >= 0 ? lib.message_close_container(m) : r;
}

// Reads an array of strings ("as") into `names`.
int read_names(const SdBus& lib, sd_bus_message* m, std::vector<std::string>* names)
{
    int r = lib.message_enter_container(m, 'a', "s");
    if (r < 0)
        return r;
    // The read returns a positive number for each string, 0 at the array's end and a negative one
    // on failure. The pointer leads into the message, so each name is copied out.
    const char* name = nullptr;
    while ((r = lib.message_read_basic(m, 's', &name)) > 0)
        names->emplace_back(name);
    // sd-bus lets an array be left only once all of its elements are read.
    return r < 0 ? r : lib.message_exit_container(m);
}

} // namespace

// The root exists even without content. With three entries the ids 0 to 3 are valid, and -1 and 4
// are not. A true result for an id above 0 also means that fContent is set, which the callers rely
// on when they index the menu with id - 1.
bool StatusNotifierItem::_HasItem(int32 id) const
{
    return id == 0 || (fContent != nullptr && id > 0 && size_t(id) <= fContent->menu.size());
}

// Appends one a{sv} with the properties that `names` lets through. The id must have passed
// _HasItem, since the entry is looked up without a further test.
int StatusNotifierItem::_AppendProperties(sd_bus_message* reply, int32 id,
                                          const std::vector<std::string>& names) const
{
    const SdBus& lib = fThread->Library();
    std::vector<MenuProperty> properties =
        id == 0 ? root_properties() : entry_properties(fContent->menu[size_t(id) - 1]);
    int r = lib.message_open_container(reply, 'a', "{sv}");
    for (const MenuProperty& property : properties) {
        // After a failure the loop runs on but appends nothing more, and r keeps the first error
        // for the return.
        if (r < 0 || !wanted(names, property.name))
            continue;
        r = lib.message_open_container(reply, 'e', "sv");
        if (r >= 0)
            r = lib.message_append_basic(reply, 's', property.name);
        if (r >= 0)
            r = append_value(lib, reply, property);
        if (r >= 0)
            r = lib.message_close_container(reply);
    }
    return r >= 0 ? lib.message_close_container(reply) : r;
}

// Appends one (ia{sv}av) structure: id, properties, children. The child array is opened and closed
// even for an entry or at depth 0, because the signature demands it.
int StatusNotifierItem::_AppendItem(sd_bus_message* reply, int32 id, int32 depth,
                                    const std::vector<std::string>& names) const
{
    const SdBus& lib = fThread->Library();
    int r = lib.message_open_container(reply, 'r', "ia{sv}av");
    if (r >= 0)
        r = lib.message_append_basic(reply, 'i', &id);
    if (r >= 0)
        r = _AppendProperties(reply, id, names);
    if (r >= 0)
        r = lib.message_open_container(reply, 'a', "v");
    // Only the root has children; a depth of -1 means all levels.
    if (id == 0 && depth != 0 && fContent != nullptr) {
        // Each child is a whole item wrapped in a variant. The recursion ends one level down, as
        // ids from 1 up have no children. From the root, depth 1 gives all entries and calls them
        // with depth 0; depth -1 is passed on unchanged.
        for (size_t i = 0; r >= 0 && i < fContent->menu.size(); i++) {
            r = lib.message_open_container(reply, 'v', "(ia{sv}av)");
            if (r >= 0)
                r = _AppendItem(reply, int32(i + 1), depth < 0 ? -1 : depth - 1, names);
            if (r >= 0)
                r = lib.message_close_container(reply);
        }
    }
    if (r >= 0)
        r = lib.message_close_container(reply);
    return r >= 0 ? lib.message_close_container(reply) : r;
}

// Replies with the revision and then the tree from `parent` down. An unknown parent is an error
// here, unlike in _GetGroupProperties.
int StatusNotifierItem::_GetLayout(sd_bus_message* call, void* self, sd_bus_error* error)
{
    auto* item = static_cast<StatusNotifierItem*>(self);
    const SdBus& lib = item->fThread->Library();
    int32 parent = 0, depth = -1;
    std::vector<std::string> names;
    int r = lib.message_read(call, "ii", &parent, &depth);
    if (r >= 0)
        r = read_names(lib, call, &names);
    if (r < 0)
        return r;
    if (!item->_HasItem(parent))
        return lib.error_set(error, SD_BUS_ERROR_INVALID_ARGS, "No such menu item");
    sd_bus_message* reply = nullptr;
    r = lib.message_new_method_return(call, &reply);
    // The revision is the one _Publish announced with LayoutUpdated, so a host can tell which
    // layout it has been given.
    if (r >= 0)
        r = lib.message_append_basic(reply, 'u', &item->fRevision);
    if (r >= 0)
        r = item->_AppendItem(reply, parent, depth, names);
    if (r >= 0)
        r = lib.send(item->fThread->Bus(), reply, nullptr);
    // Sending takes its own reference, so ours is dropped on success and failure alike.
    lib.message_unref(reply);
    return r;
}

// Reads both arrays to their ends before it starts the reply, since the property names come after
// the ids in the call.
int StatusNotifierItem::_GetGroupProperties(sd_bus_message* call, void* self, sd_bus_error*)
{
    auto* item = static_cast<StatusNotifierItem*>(self);
    const SdBus& lib = item->fThread->Library();
    std::vector<int32> ids;
    std::vector<std::string> names;
    int r = lib.message_enter_container(call, 'a', "i");
    int32 id = 0;
    // Stops at 0, the end of the array, or at a negative result, which the steps below then pass
    // through to the return.
    while (r >= 0 && (r = lib.message_read_basic(call, 'i', &id)) > 0)
        ids.push_back(id);
    if (r >= 0)
        r = lib.message_exit_container(call);
    if (r >= 0)
        r = read_names(lib, call, &names);
    if (r < 0)
        return r;
    sd_bus_message* reply = nullptr;
    r = lib.message_new_method_return(call, &reply);
    if (r >= 0)
        r = lib.message_open_container(reply, 'a', "(ia{sv})");
    for (int32 one : ids) {
        // Ids the menu does not have are left out.
        if (r < 0 || !item->_HasItem(one))
            continue;
        r = lib.message_open_container(reply, 'r', "ia{sv}");
        if (r >= 0)
            r = lib.message_append_basic(reply, 'i', &one);
        if (r >= 0)
            r = item->_AppendProperties(reply, one, names);
        if (r >= 0)
            r = lib.message_close_container(reply);
    }
    if (r >= 0)
        r = lib.message_close_container(reply);
    if (r >= 0)
        r = lib.send(item->fThread->Bus(), reply, nullptr);
    lib.message_unref(reply);
    return r;
}

// Replies with the bare variant of one property. A name the entry does not carry is an error:
// "toggle-type" of an unchecked entry, for example, or "label" of a separator.
int StatusNotifierItem::_GetProperty(sd_bus_message* call, void* self, sd_bus_error* error)
{
    auto* item = static_cast<StatusNotifierItem*>(self);
    const SdBus& lib = item->fThread->Library();
    int32 id = 0;
    const char* name = nullptr;
    if (int r = lib.message_read(call, "is", &id, &name); r < 0)
        return r;
    if (!item->_HasItem(id))
        return lib.error_set(error, SD_BUS_ERROR_INVALID_ARGS, "No such menu item");
    std::vector<MenuProperty> properties =
        id == 0 ? root_properties() : entry_properties(item->fContent->menu[size_t(id) - 1]);
    for (const MenuProperty& property : properties) {
        if (std::string_view(property.name) != name)
            continue;
        sd_bus_message* reply = nullptr;
        int r = lib.message_new_method_return(call, &reply);
        if (r >= 0)
            r = append_value(lib, reply, property);
        if (r >= 0)
            r = lib.send(item->fThread->Bus(), reply, nullptr);
        lib.message_unref(reply);
        return r;
    }
    return lib.error_set(error, SD_BUS_ERROR_INVALID_ARGS, "No such property");
}

// The reply is empty and says only that the id exists; _MenuEvent decides whether the event has
// any effect.
int StatusNotifierItem::_Event(sd_bus_message* call, void* self, sd_bus_error* error)
{
    auto* item = static_cast<StatusNotifierItem*>(self);
    const SdBus& lib = item->fThread->Library();
    int32 id = 0;
    const char* event = nullptr;
    if (int r = lib.message_read(call, "is", &id, &event); r < 0)
        return r;
    if (!item->_HasItem(id))
        return lib.error_set(error, SD_BUS_ERROR_INVALID_ARGS, "No such menu item");
    item->_MenuEvent(id, event);
    return lib.reply_method_return(call, "");
}

// Handles the events one by one in the order given, so those before a malformed one have already
// taken effect when the call fails. Ids the menu lacks are collected and returned instead of
// failing the call.
int StatusNotifierItem::_EventGroup(sd_bus_message* call, void* self, sd_bus_error*)
{
    auto* item = static_cast<StatusNotifierItem*>(self);
    const SdBus& lib = item->fThread->Library();
    std::vector<int32> unknown;
    int r = lib.message_enter_container(call, 'a', "(isvu)");
    while (r >= 0 && (r = lib.message_enter_container(call, 'r', "isvu")) > 0) {
        int32 id = 0;
        const char* event = nullptr;
        r = lib.message_read(call, "is", &id, &event);
        // The event's data and timestamp are not used, but they must be passed over before the
        // structure can be left.
        if (r >= 0)
            r = lib.message_skip(call, "vu");
        if (r >= 0)
            r = lib.message_exit_container(call);
        if (r < 0)
            break;
        if (!item->_HasItem(id))
            unknown.push_back(id);
        else
            item->_MenuEvent(id, event);
    }
    if (r >= 0)
        r = lib.message_exit_container(call);
    if (r < 0)
        return r;
    sd_bus_message* reply = nullptr;
    r = lib.message_new_method_return(call, &reply);
    // The length is in bytes, not elements: two unknown ids make 8. With none the array is empty.
    if (r >= 0)
        r = lib.message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int32));
    if (r >= 0)
        r = lib.send(item->fThread->Bus(), reply, nullptr);
    lib.message_unref(reply);
    return r;
}

int StatusNotifierItem::_AboutToShow(sd_bus_message* call, void* self, sd_bus_error*)
{
    // The layout is always up to date: the host need not read it again.
    return static_cast<StatusNotifierItem*>(self)->fThread->Library().reply_method_return(call, "b",
                                                                                          0);
}

// Two empty arrays, for the ids to be updated and the ids not found; each 0 is an element count.
int StatusNotifierItem::_AboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error*)
{
    return static_cast<StatusNotifierItem*>(self)->fThread->Library().reply_method_return(
        call, "aiai", 0, 0);
}

int StatusNotifierItem::_GetMenuUint(sd_bus*, const char*, const char*, const char*,
                                     sd_bus_message* reply, void* self, sd_bus_error*)
{
    return static_cast<StatusNotifierItem*>(self)->fThread->Library().message_append_basic(
        reply, 'u', &kMenuVersion);
}

// Shared by TextDirection and Status: any property but the first gets "normal". A further string
// property registered with this getter needs a case of its own.
int StatusNotifierItem::_GetMenuString(sd_bus*, const char*, const char*, const char* property,
                                       sd_bus_message* reply, void* self, sd_bus_error*)
{
    const char* value = std::string_view(property) == "TextDirection" ? "ltr" : "normal";
    return static_cast<StatusNotifierItem*>(self)->fThread->Library().message_append_basic(
        reply, 's', value);
}

// The 0 is the element count of an empty string array.
int StatusNotifierItem::_GetMenuThemePath(sd_bus*, const char*, const char*, const char*,
                                          sd_bus_message* reply, void* self, sd_bus_error*)
{
    return static_cast<StatusNotifierItem*>(self)->fThread->Library().message_append(reply, "as",
                                                                                     0);
}

void StatusNotifierItem::_AddMenuObject()
{
    const SdBus& lib = fThread->Library();
    // sd-bus keeps a pointer to the table rather than a copy, so it is a member and must outlive
    // the slot. sd-bus also checks a call's arguments against these signatures before it runs a
    // handler, so they must agree with what the handler reads.
    fMenuTable = {
        sd_bus_vtable_start(lib),
        SD_BUS_PROPERTY("Version", "u", _GetMenuUint, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("TextDirection", "s", _GetMenuString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Status", "s", _GetMenuString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconThemePath", "as", _GetMenuThemePath, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", _GetLayout, 0),
        SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", _GetGroupProperties, 0),
        SD_BUS_METHOD("GetProperty", "is", "v", _GetProperty, 0),
        SD_BUS_METHOD("Event", "isvu", "", _Event, 0),
        SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", _EventGroup, 0),
        SD_BUS_METHOD("AboutToShow", "i", "b", _AboutToShow, 0),
        SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", _AboutToShowGroup, 0),
        SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
        SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
        SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
        SD_BUS_VTABLE_END,
    };
    sd_bus_slot* slot = nullptr;
    // The slot keeps the object on the bus until _ReleaseSlots drops it.
    if (lib.add_object_vtable(fThread->Bus(), &slot, kMenuPath, kMenuInterface, fMenuTable.data(),
                              this) >= 0)
        fSlots.push_back(slot);
}

} // namespace deskbar
