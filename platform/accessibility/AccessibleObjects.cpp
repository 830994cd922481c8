// SPDX-License-Identifier: GPL-3.0-or-later
// The AT-SPI interfaces of the exported objects: every path under
// /org/a11y/atspi/accessible is served by one fallback vtable for each
// interface, which finds its object by the path (AccessibleTree.h) and asks
// the tree with the object's window locked.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "accessibility/AccessibleInterfaces.h"
#include "accessibility/AccessibleReplies.h"
#include "interface/Window.h"

namespace accessibility
{

namespace
{
// AT-SPI's role numbers that the root and the role names need.
constexpr uint32 kRoleApplication = 75;
// The coordinate types a request can name. extents_in takes a value other than these two as
// relative to the object's parent.
constexpr uint32 kCoordScreen = 0;
constexpr uint32 kCoordWindow = 1;
constexpr uint32 kLayerWidget = 3;
constexpr uint32 kLayerWindow = 7;

using namespace replies;

// Climbing from an object ends at the desktop: a node without a parent in the tree hangs from the
// application's root, and the root hangs from the desktop, which has a bus name of its own.
Reference parent_of(AccessibleBus* bus, const LockedNode& locked)
{
    if (locked.root)
        return {bus->DesktopName(), bus->DesktopPath()};
    Node parent;
    if (!node_parent(locked.node, &parent))
        return {bus->UniqueName(), kRootPath};
    return reference_of(bus, parent);
}

// The root's children are the shown windows, the others' come from the tree. The list is built
// anew for each request, so an index is good only as long as the tree stays the same.
std::vector<Reference> children_of(AccessibleBus* bus, const LockedNode& locked)
{
    std::vector<Reference> children;
    if (locked.root) {
        bus->ForEachShownWindow(
            [&](const Node& window) { children.push_back(reference_of(bus, window)); });
        return children;
    }
    for (const Node& child : node_children(locked.node))
        children.push_back(reference_of(bus, child));
    return children;
}

// Replies with an array of `contents` ("s", "(so)") whose `count`
// elements `append(reply, i)` adds.
template <typename Append>
int reply_array(sd_bus_message* message, void* userdata, const char* contents, size_t count,
                Append append)
{
    const deskbar::SdBus& lib = lib_of(userdata);
    sd_bus_message* reply = nullptr;
    // `r` carries the first error through: each later step runs only while it is not negative, and
    // the caller gets it back.
    int r = lib.message_new_method_return(message, &reply);
    if (r >= 0)
        r = lib.message_open_container(reply, 'a', contents);
    // A count of zero skips the loop and still sends a valid, empty array.
    for (size_t i = 0; i < count && r >= 0; i++)
        r = append(reply, i);
    if (r >= 0)
        r = lib.message_close_container(reply);
    // A null bus means the one the message belongs to, and the null cookie says that no answer is
    // expected.
    if (r >= 0)
        r = lib.send(nullptr, reply, nullptr);
    // Reached on success and failure alike, to give up the reference taken at creation. sd-bus
    // accepts null here, for when the creation failed.
    lib.message_unref(reply);
    return r;
}

int reply_references(void* userdata, sd_bus_message* message,
                     const std::vector<Reference>& references)
{
    return reply_array(
        message, userdata, "(so)", references.size(), [&](sd_bus_message* reply, size_t i) {
            return lib_of(userdata).message_append(reply, "(so)", references[i].name.c_str(),
                                                   references[i].path.c_str());
        });
}

// A linear search by role number. A number missing from the table is called "unknown", so a new
// role in the tree needs a line here as well.
const char* role_name(uint32 role)
{
    struct Name {
        uint32 role;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {7, "check box"},   {8, "check menu item"}, {11, "combo box"},
        {23, "frame"},      {27, "image"},          {29, "label"},
        {31, "list"},       {32, "list item"},      {33, "menu"},
        {35, "menu item"},  {37, "page tab"},       {38, "page tab list"},
        {39, "panel"},      {43, "push button"},    {45, "radio menu item"},
        {48, "scroll bar"}, {49, "scroll pane"},    {50, "separator"},
        {51, "slider"},     {61, "text"},           {65, "tree"},
        {69, "window"},     {75, "application"},    {79, "entry"},
        {91, "tree item"},
    };
    for (const Name& entry : kNames) {
        if (entry.role == role)
            return entry.name;
    }
    return "unknown";
}

// Which interfaces an object has: the root is the application, the others
// are components with what their kind adds (AccessibleTree.h).
constexpr uint32 kAccessibleInterface = 1u << 8;
// These bits are joined in one word with those of node_interfaces, so no bit may be used by both
// sets.
constexpr uint32 kComponentInterface = 1u << 9;
constexpr uint32 kApplicationInterface = 1u << 10;

// Both GetInterfaces and the find functions ask this, so an object lists exactly the interfaces
// that its path serves. The root gets no component bit, having no place on the screen.
uint32 interfaces_of(const LockedNode& locked)
{
    if (locked.root)
        return kAccessibleInterface | kApplicationInterface;
    return kAccessibleInterface | kComponentInterface | node_interfaces(locked.node);
}

// In the order of the tables of add_accessible_objects.
struct InterfaceName {
    const char* name;
    uint32 interface;
};
// The position counts: add_accessible_objects pairs entry i with tables[i] and finds[i]. A new
// interface goes to the same place in all three, or its name would be served by another's methods.
constexpr InterfaceName kInterfaceNames[] = {
    {"org.a11y.atspi.Accessible", kAccessibleInterface},
    {"org.a11y.atspi.Component", kComponentInterface},
    {"org.a11y.atspi.Action", kActionInterface},
    {"org.a11y.atspi.Text", kTextInterface},
    {"org.a11y.atspi.Value", kValueInterface},
    {"org.a11y.atspi.Selection", kSelectionInterface},
    {"org.a11y.atspi.Application", kApplicationInterface},
    {"org.a11y.atspi.EditableText", kEditableTextInterface},
};

// Accessible

// The properties whose values never change, by their names.
int get_constant(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                 void* userdata, sd_bus_error*)
{
    struct Constant {
        const char* property;
        const char* value;
    };
    static constexpr Constant kConstants[] = {
        {"Locale", "en_US"},
        {"ToolkitName", "Nimbolo"},
        {"Version", "1.5"},
        {"AtspiVersion", "2.1"},
    };
    // A property that is not in the table keeps this starting value. AccessibleId and HelpText are
    // registered with this getter and are answered so.
    const char* value = "";
    for (const Constant& constant : kConstants) {
        if (strcmp(constant.property, property) == 0)
            value = constant.value;
    }
    return lib_of(userdata).message_append(reply, "s", value);
}

// A property getter appends to the reply sd-bus hands it, where a method handler builds and sends
// its own. on_path finds the object and passes it to the lambda, which must treat the root apart,
// as the root has no node.
int get_name(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
             void* userdata, sd_bus_error* error)
{
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        std::string name =
            locked.root ? bus_of(userdata)->ApplicationName() : node_name(locked.node);
        return lib_of(userdata).message_append(reply, "s", name.c_str());
    });
}

int get_description(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                    void* userdata, sd_bus_error* error)
{
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        // The root has no description to ask the tree for.
        std::string description = locked.root ? std::string() : node_description(locked.node);
        return lib_of(userdata).message_append(reply, "s", description.c_str());
    });
}

int get_parent(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
               void* userdata, sd_bus_error* error)
{
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        Reference parent = parent_of(bus_of(userdata), locked);
        return lib_of(userdata).message_append(reply, "(so)", parent.name.c_str(),
                                               parent.path.c_str());
    });
}

// Counts the same list that GetChildren sends, so the two agree as long as the tree does not
// change.
int get_child_count(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                    void* userdata, sd_bus_error* error)
{
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        int32 count = int32(children_of(bus_of(userdata), locked).size());
        return lib_of(userdata).message_append(reply, "i", count);
    });
}

int get_child_at_index(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    // Stays -1 if the argument can't be read, which the range check below turns into the null
    // reference.
    int32 index = -1;
    (void)lib_of(userdata).message_read(message, "i", &index);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        std::vector<Reference> children = children_of(bus_of(userdata), locked);
        // Out of range is answered, not reported as an error: with three children, 0 to 2 give a
        // child, while 3 and -1 give the null reference.
        if (index < 0 || size_t(index) >= children.size())
            return reply_reference(userdata, message, null_reference(userdata));
        return reply_reference(userdata, message, children[size_t(index)]);
    });
}

int get_children(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        return reply_references(userdata, message, children_of(bus_of(userdata), locked));
    });
}

// Works in two steps, because a window's place can only be found by visiting the other windows,
// while a view's or item's place is known to the tree under its own lock.
int get_index_in_parent(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 index = -1;
    BWindow* window = nullptr;
    {
        // Lives only in this inner block, whose end gives up the lock before the windows are
        // visited.
        LockedNode locked;
        int result;
        // When no object is found, `result` holds what the handler has to return.
        if (!find(message, userdata, &locked, error, &result))
            return result;
        // A node without a view is the window itself. Its pointer is only kept for comparing, as
        // the window may be gone once the lock is released.
        if (!locked.root && locked.node.view == nullptr)
            window = locked.node.window;
        else if (!locked.root)
            index = node_index_in_parent(locked.node);
    }
    // A window's place among the shown windows, counted with its lock
    // given up (each is locked in turn).
    if (window != nullptr) {
        // Counts each window visited, in the order children_of lists them. If the wanted window is
        // the second of three, `at` is 1 when it is met, and so is the index.
        int32 at = 0;
        bus_of(userdata)->ForEachShownWindow([&](const Node& shown) {
            if (shown.window == window)
                index = at;
            at++;
        });
    }
    // Still -1 for the root, and for a window that is no longer among the shown ones.
    return lib_of(userdata).reply_method_return(message, "i", index);
}

int get_relation_set(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        std::vector<Relation> relations;
        if (!locked.root)
            relations = node_relations(locked.node);
        const deskbar::SdBus& lib = lib_of(userdata);
        AccessibleBus* bus = bus_of(userdata);
        // Each relation with its one target.
        return reply_array(message, userdata, "(ua(so))", relations.size(),
                           [&](sd_bus_message* reply, size_t i) {
                               Reference target = reference_of(bus, relations[i].target);
                               // The 1 is the length of the inner array, which sd-bus takes before
                               // the elements. A view that labels two others thus sends two
                               // entries of the same type, one target in each.
                               return lib.message_append(reply, "(ua(so))", relations[i].type, 1,
                                                         target.name.c_str(), target.path.c_str());
                           });
    });
}

int get_role(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        // The root is not part of the tree, so its role is given here.
        uint32 role = locked.root ? kRoleApplication : node_role(locked.node);
        return lib_of(userdata).reply_method_return(message, "u", role);
    });
}

// Registered for both GetRoleName and GetLocalizedRoleName, which therefore give the same word.
int get_role_name(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        uint32 role = locked.root ? kRoleApplication : node_role(locked.node);
        return lib_of(userdata).reply_method_return(message, "s", role_name(role));
    });
}

int get_state(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        // AT-SPI sends a state set as two 32-bit words, one bit for each state. The root sends
        // both as zero.
        uint32 states[2] = {0, 0};
        if (!locked.root)
            node_states(locked.node, states);
        // The 2 is the array's length and must match the number of words that follow.
        return lib_of(userdata).reply_method_return(message, "au", 2, states[0], states[1]);
    });
}

// The same single pair for each object, so no object is looked up and no window locked. The 1
// counts the pairs.
int get_attributes(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return lib_of(userdata).reply_method_return(message, "a{ss}", 1, "toolkit", "Nimbolo");
}

// Needs no lookup either, since all objects here belong to the one root.
int get_application(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return reply_reference(userdata, message, {bus_of(userdata)->UniqueName(), kRootPath});
}

int get_interfaces(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        uint32 interfaces = interfaces_of(locked);
        std::vector<const char*> names;
        // The names go out in the order of the table.
        for (const InterfaceName& entry : kInterfaceNames) {
            if ((interfaces & entry.interface) != 0)
                names.push_back(entry.name);
        }
        return reply_array(message, userdata, "s", names.size(),
                           [&](sd_bus_message* reply, size_t i) {
                               // For a string, append_basic takes the character pointer itself,
                               // not a pointer to it.
                               return lib_of(userdata).message_append_basic(reply, 's', names[i]);
                           });
    });
}

// Component

Extents extents_in(const Node& node, uint32 coordType)
{
    Extents extents = node_extents(node);
    if (coordType == kCoordScreen)
        return extents;
    // Keeps its default when the parent's coordinates are asked for and the tree knows no parent,
    // as can happen with a window.
    Extents origin;
    Node parent;
    if (coordType == kCoordWindow)
        origin = node_extents(Node{node.window, nullptr, -1});
    else if (node_parent(node, &parent))
        origin = node_extents(parent);
    // Only the position moves, the size stays. An object at x 150 on the screen, in a window at x
    // 100, is at 50 in window coordinates.
    extents.x -= origin.x;
    extents.y -= origin.y;
    return extents;
}

int get_extents(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    // Screen coordinates are assumed if the argument can't be read.
    uint32 coordType = kCoordScreen;
    (void)lib_of(userdata).message_read(message, "u", &coordType);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        // The root has no extents of its own and sends the default ones.
        Extents e = locked.root ? Extents() : extents_in(locked.node, coordType);
        return lib_of(userdata).reply_method_return(message, "(iiii)", e.x, e.y, e.width, e.height);
    });
}

int get_position(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    uint32 coordType = kCoordScreen;
    (void)lib_of(userdata).message_read(message, "u", &coordType);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        Extents e = locked.root ? Extents() : extents_in(locked.node, coordType);
        return lib_of(userdata).reply_method_return(message, "ii", e.x, e.y);
    });
}

// Takes no coordinate type, because a size is the same in each of them.
int get_size(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        Extents e = locked.root ? Extents() : node_extents(locked.node);
        return lib_of(userdata).reply_method_return(message, "ii", e.width, e.height);
    });
}

// The point of a Contains or GetAccessibleAtPoint request in screen pixels.
bool screen_point(sd_bus_message* message, void* userdata, const Node& node, int32* x, int32* y)
{
    // Read with the object already found, since turning the point into screen pixels needs the
    // object's own place.
    uint32 coordType = kCoordScreen;
    if (lib_of(userdata).message_read(message, "iiu", x, y, &coordType) < 0)
        return false;
    if (coordType != kCoordScreen) {
        // extents_in takes the base's corner off the object's, so the difference of the two
        // results is that corner. With the window at x 100 and the object at 150, `origin.x` is
        // 50, so 100 is added: a point at 60 in the window becomes 160 on the screen.
        Extents origin = extents_in(node, coordType);
        Extents screen = node_extents(node);
        *x += screen.x - origin.x;
        *y += screen.y - origin.y;
    }
    return true;
}

int contains(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        int32 x = 0, y = 0;
        Node found;
        // The order matters: the root has no node to pass on, and x and y are only good once
        // screen_point has succeeded. `found` is needed for the call but not used here.
        bool inside = !locked.root && screen_point(message, userdata, locked.node, &x, &y) &&
                      node_at_point(locked.node, x, y, &found);
        return lib_of(userdata).reply_method_return(message, "b", inside ? 1 : 0);
    });
}

// Makes the same tests as Contains but names the object found. The root, an unreadable request and
// a point that hits nothing all get the null reference, not an error.
int get_accessible_at_point(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        int32 x = 0, y = 0;
        Node found;
        if (!locked.root && screen_point(message, userdata, locked.node, &x, &y) &&
            node_at_point(locked.node, x, y, &found))
            return reply_reference(userdata, message, reference_of(bus_of(userdata), found));
        return reply_reference(userdata, message, null_reference(userdata));
    });
}

int get_layer(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        // The root also has no view, so it is ruled out first and counts as a widget.
        bool window = !locked.root && locked.node.view == nullptr;
        return lib_of(userdata).reply_method_return(message, "u",
                                                    window ? kLayerWindow : kLayerWidget);
    });
}

int get_mdi_z_order(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // The type "n" is a 16-bit integer.
    return lib_of(userdata).reply_method_return(message, "n", int16_t(0));
}

int get_alpha(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // Must be written as a double: the arguments are variadic, and "d" reads one without
    // converting.
    return lib_of(userdata).reply_method_return(message, "d", 1.0);
}

int grab_focus(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        // The answer tells whether the focus was taken. The root can't take it.
        bool done = !locked.root && node_grab_focus(locked.node);
        return lib_of(userdata).reply_method_return(message, "b", done ? 1 : 0);
    });
}

// Application (the root only)

int get_id(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
           sd_bus_error*)
{
    // Gives back what set_id stored, without looking up the path, as only the root serves this
    // interface.
    return lib_of(userdata).message_append(reply, "i", bus_of(userdata)->ApplicationId());
}

int set_id(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
           sd_bus_error*)
{
    int32 id = 0;
    int r = lib_of(userdata).message_read(value, "i", &id);
    // Stored only when the number could be read. On failure the old one stays, and the negative
    // result tells sd-bus that the write failed.
    if (r >= 0)
        bus_of(userdata)->SetApplicationId(id);
    return r;
}

int get_locale_of(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // The argument is not read, so each request gets the same locale.
    return lib_of(userdata).reply_method_return(message, "s", "en_US");
}

// The cache of objects a reader may fill at once: left empty, as it may
// be; the reader then asks each object.
int get_items(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // The 0 is the length of the array, so no fields follow it.
    return lib_of(userdata).reply_method_return(message, "a((so)(so)(so)iiassusau)", 0);
}

// Tells sd-bus whether a path has an interface: 0 means it does not, 1 that it does. `found`
// becomes the userdata of the handlers, and it is the bus rather than the object.
int find_interface(const char* path, void* userdata, void** found, uint32 interface)
{
    // The lock ends with this function. The handler finds and locks the object once more, and has
    // to cope with its having gone in between.
    LockedNode locked;
    if (!bus_of(userdata)->Find(path, &locked))
        return 0;
    *found = userdata;
    return (interfaces_of(locked) & interface) != 0 ? 1 : 0;
}

// Defines one find callback for each interface, because sd-bus passes the callback no bits to test
// for. The word is pasted into both names: NIMBOLO_FIND(Text) makes find_Text, which tests
// kTextInterface.
#define NIMBOLO_FIND(kind)                                                                         \
    int find_##kind(sd_bus*, const char* path, const char*, void* userdata, void** found,          \
                    sd_bus_error*)                                                                 \
    {                                                                                              \
        return find_interface(path, userdata, found, k##kind##Interface);                          \
    }
NIMBOLO_FIND(Accessible)
NIMBOLO_FIND(Component)
NIMBOLO_FIND(Action)
NIMBOLO_FIND(Text)
NIMBOLO_FIND(Value)
NIMBOLO_FIND(Selection)
NIMBOLO_FIND(Application)
NIMBOLO_FIND(EditableText)
#undef NIMBOLO_FIND

} // namespace

// Fills the caller's tables first and registers them after. sd-bus keeps pointers into the tables
// rather than copies, so they must stay unchanged and alive as long as the slots do. Each slot
// gained is added to `slots`, for the caller to release.
void add_accessible_objects(AccessibleBus* bus,
                            std::vector<sd_bus_vtable> (&tables)[kAccessibleTables],
                            std::vector<sd_bus_slot*>* slots)
{
    const deskbar::SdBus& lib = bus->Library();
    sd_bus_vtable start = deskbar::sd_bus_vtable_start(lib);
    // Announces that a change of the property is signalled. The flag sends nothing by itself; the
    // signal has to be emitted where the value changes.
    constexpr uint64_t kChanging = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;
    tables[0] = {
        start,
        SD_BUS_PROPERTY("Name", "s", get_name, 0, kChanging),
        SD_BUS_PROPERTY("Description", "s", get_description, 0, kChanging),
        SD_BUS_PROPERTY("Parent", "(so)", get_parent, 0, kChanging),
        SD_BUS_PROPERTY("ChildCount", "i", get_child_count, 0, kChanging),
        SD_BUS_PROPERTY("Locale", "s", get_constant, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AccessibleId", "s", get_constant, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("HelpText", "s", get_constant, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", get_child_at_index, 0),
        SD_BUS_METHOD("GetChildren", "", "a(so)", get_children, 0),
        SD_BUS_METHOD("GetIndexInParent", "", "i", get_index_in_parent, 0),
        SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", get_relation_set, 0),
        SD_BUS_METHOD("GetRole", "", "u", get_role, 0),
        SD_BUS_METHOD("GetRoleName", "", "s", get_role_name, 0),
        SD_BUS_METHOD("GetLocalizedRoleName", "", "s", get_role_name, 0),
        SD_BUS_METHOD("GetState", "", "au", get_state, 0),
        SD_BUS_METHOD("GetAttributes", "", "a{ss}", get_attributes, 0),
        SD_BUS_METHOD("GetApplication", "", "(so)", get_application, 0),
        SD_BUS_METHOD("GetInterfaces", "", "as", get_interfaces, 0),
        SD_BUS_VTABLE_END,
    };
    tables[1] = {
        start,
        SD_BUS_METHOD("Contains", "iiu", "b", contains, 0),
        SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", get_accessible_at_point, 0),
        SD_BUS_METHOD("GetExtents", "u", "(iiii)", get_extents, 0),
        SD_BUS_METHOD("GetPosition", "u", "ii", get_position, 0),
        SD_BUS_METHOD("GetSize", "", "ii", get_size, 0),
        SD_BUS_METHOD("GetLayer", "", "u", get_layer, 0),
        SD_BUS_METHOD("GetMDIZOrder", "", "n", get_mdi_z_order, 0),
        SD_BUS_METHOD("GrabFocus", "", "b", grab_focus, 0),
        SD_BUS_METHOD("GetAlpha", "", "d", get_alpha, 0),
        SD_BUS_VTABLE_END,
    };
    // The numbers follow kInterfaceNames: 2 is Action, 3 Text, 4 Value and 5 Selection.
    tables[2] = action_vtable(start);
    tables[3] = text_vtable(start);
    tables[4] = value_vtable(start);
    tables[5] = selection_vtable(start);
    // Id is the only property here that can be written. The others never change and are marked
    // constant.
    tables[6] = {
        start,
        SD_BUS_PROPERTY("ToolkitName", "s", get_constant, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Version", "s", get_constant, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("AtspiVersion", "s", get_constant, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_WRITABLE_PROPERTY("Id", "i", get_id, set_id, 0, 0),
        SD_BUS_METHOD("GetLocale", "u", "s", get_locale_of, 0),
        SD_BUS_VTABLE_END,
    };
    tables[7] = editable_text_vtable(start);
    // Has no entry in kInterfaceNames, as it is not an interface of the objects. It is registered
    // by itself, on one fixed path.
    tables[8] = {
        start,
        SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", get_items, 0),
        SD_BUS_VTABLE_END,
    };
    sd_bus_slot* cache = nullptr;
    // A registration that fails is passed over: it leaves no slot, and the others are still tried.
    if (lib.add_object_vtable(bus->Bus(), &cache, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache",
                              tables[8].data(), bus) >= 0)
        slots->push_back(cache);
    // In the order of kInterfaceNames, because the loop below uses one index for both.
    const sd_bus_object_find_t finds[] = {find_Accessible,  find_Component,   find_Action,
                                          find_Text,        find_Value,       find_Selection,
                                          find_Application, find_EditableText};
    // At i = 3, for example, the Text name, tables[3] and find_Text come together. The loop ends
    // with `finds`, so the cache's table is not reached.
    for (size_t i = 0; i < std::size(finds); i++) {
        sd_bus_slot* slot = nullptr;
        // A fallback vtable covers the prefix and all paths below it, so objects need no
        // registering as they come and go. The find function decides for each path, and `bus` is
        // the userdata it receives.
        if (lib.add_fallback_vtable(bus->Bus(), &slot, kAccessiblePrefix, kInterfaceNames[i].name,
                                    tables[i].data(), finds[i], bus) >= 0)
            slots->push_back(slot);
    }
}

} // namespace accessibility
