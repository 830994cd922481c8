// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility/AccessibleTree.h"
#include "accessibility/AccessibleViews.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/ListItem.h"
#include "interface/ListView.h"
#include "interface/MenuField.h"
#include "interface/OutlineListView.h"
#include "interface/ScrollBar.h"
#include "interface/ScrollView.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/TextControl.h"
#include "interface/TextView.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/DisplayServer.h"

namespace accessibility
{

namespace
{

// AT-SPI's role numbers (AtspiRole).
enum : uint32 {
    kRoleCheckBox = 7,
    kRoleCheckMenuItem = 8,
    kRoleComboBox = 11,
    kRoleFrame = 23,
    kRoleImage = 27,
    kRoleLabel = 29,
    kRoleList = 31,
    kRoleListItem = 32,
    kRoleMenu = 33,
    kRoleMenuItem = 35,
    kRolePageTab = 37,
    kRolePageTabList = 38,
    kRolePanel = 39,
    kRolePushButton = 43,
    kRoleRadioMenuItem = 45,
    kRoleScrollBar = 48,
    kRoleScrollPane = 49,
    kRoleSeparator = 50,
    kRoleSlider = 51,
    kRoleText = 61,
    kRoleTree = 65,
    kRoleWindow = 69,
    kRoleEntry = 79,
    kRoleTreeItem = 91,
};

// AT-SPI's state numbers (AtspiStateType).
enum : uint32 {
    kStateActive = 1,
    kStateChecked = 4,
    kStateEditable = 7,
    kStateEnabled = 8,
    kStateExpandable = 9,
    kStateExpanded = 10,
    kStateFocusable = 11,
    kStateFocused = 12,
    kStateHorizontal = 14,
    kStateMultiLine = 17,
    kStateSelectable = 22,
    kStateSelected = 23,
    kStateSensitive = 24,
    kStateShowing = 25,
    kStateSingleLine = 26,
    kStateVisible = 30,
    // States from 32 up live in the second word of the state set, so the number alone decides
    // which word add_state touches.
    kStateIsDefault = 39,
    kStateCheckable = 41,
    kStateReadOnly = 43,
};

// Searches the whole subtree under `parent`, depth first. `wanted` is only compared as a number
// and never dereferenced, so the address of a view that has been deleted can be looked for.
// `parent` itself is not compared; the callers do that.
bool view_in(BView* parent, uintptr_t wanted)
{
    for (int32 i = 0; i < parent->CountChildren(); i++) {
        BView* child = parent->ChildAt(i);
        if (reinterpret_cast<uintptr_t>(child) == wanted || view_in(child, wanted))
            return true;
    }
    return false;
}

float scale_factor()
{
    // Without a display server, units and pixels are taken as the same.
    display::DisplayServer* server = display::DisplayServer::Get();
    return server != nullptr ? server->DisplayScale().Factor() : 1.0f;
}

// A rectangle of screen units (both edges included) in screen pixels.
Extents to_pixels(BRect units)
{
    // BRect edges are inclusive, so a rectangle from 10 to 19 has Width() 9 but covers 10 units.
    // At a factor of 1.5 it becomes x 15 and width 15. Position and size are rounded separately.
    float factor = scale_factor();
    Extents extents;
    extents.x = int32(std::lround(units.left * factor));
    extents.y = int32(std::lround(units.top * factor));
    extents.width = int32(std::lround((units.Width() + 1) * factor));
    extents.height = int32(std::lround((units.Height() + 1) * factor));
    return extents;
}

// Sets one bit and leaves the others, so the caller must have cleared both words first. State 12
// is bit 12 of word 0; state 41 is bit 9 of word 1.
void add_state(uint32 states[2], uint32 state)
{
    states[state / 32] |= 1u << (state % 32);
}

// The tab view whose page container `view` is, or null.
BTabView* tab_view_of_container(BView* view)
{
    // Having a tab view as parent is not enough: only the view it names as its container counts.
    BTabView* tabs = dynamic_cast<BTabView*>(view != nullptr ? view->Parent() : nullptr);
    return tabs != nullptr && tabs->ContainerView() == view ? tabs : nullptr;
}

// The part of `units` (in the view's coordinates) that the view and its
// ancestors show, in screen units; invalid when none is.
BRect shown_part(BView* view, BRect units)
{
    // Everything is converted to screen units before it is intersected, since each ancestor has
    // its own coordinates. The walk starts at the view itself, so `units` is cut to its own bounds
    // too.
    BRect shown = view->ConvertToScreen(units);
    for (BView* up = view; up != nullptr; up = up->Parent())
        shown = shown & up->ConvertToScreen(up->Bounds());
    // The window's frame is the last cut, and is left out for a view that is in no window.
    if (view->Window() != nullptr)
        shown = shown & view->Window()->Frame();
    return shown;
}

// The object's own rectangle in its view's coordinates.
BRect own_rect(const Node& node)
{
    // An item has no view of its own: `node.view` is the tab view, list or menu that holds it,
    // which supplies the item's frame in its own coordinates. An item of any other kind of view
    // falls through to the view's bounds.
    if (node.item >= 0) {
        if (BTabView* tabs = as<BTabView>(node))
            return tabs->TabFrame(node.item);
        if (BListView* list = as<BListView>(node))
            return list->ItemFrame(node.item);
        if (BMenuItem* item = menu_item_of(node))
            return item->Frame();
    }
    return node.view->Bounds();
}

} // namespace

// Writes the form that parse_node_path reads back: the window's display id in decimal, the view's
// address in hex, the item in decimal. View 0x5580, item 2 in window 3 ends in "/3_5580_2"; the
// view alone ends in "/3_5580" and the window in "/3".
std::string node_path(const Node& node)
{
    char path[128];
    if (node.view == nullptr)
        snprintf(path, sizeof(path), "%s/%" PRId32, kAccessiblePrefix, node.window->DisplayId());
    else if (node.item < 0)
        snprintf(path, sizeof(path), "%s/%" PRId32 "_%" PRIxPTR, kAccessiblePrefix,
                 node.window->DisplayId(), reinterpret_cast<uintptr_t>(node.view));
    else
        snprintf(path, sizeof(path), "%s/%" PRId32 "_%" PRIxPTR "_%" PRId32, kAccessiblePrefix,
                 node.window->DisplayId(), reinterpret_cast<uintptr_t>(node.view), node.item);
    return path;
}

// Checks the form only; whether the window, view and item exist is left to resolve_node and the
// caller. `address` is reset and then filled as parts are read, so after a false return it may
// hold some of them and must not be used.
bool parse_node_path(const char* path, NodeAddress* address)
{
    size_t prefix = strlen(kAccessiblePrefix);
    if (path == nullptr || strncmp(path, kAccessiblePrefix, prefix) != 0 || path[prefix] != '/')
        return false;
    const char* rest = path + prefix + 1;
    *address = NodeAddress();
    if (strcmp(rest, "root") == 0) {
        address->root = true;
        return true;
    }
    // <window>[_<view, hex>[_<item>]], each a number and nothing else.
    char* end = nullptr;
    long window = strtol(rest, &end, 10);
    // `end == rest` means there was no digit at all. Window ids start at 1, since 0 in NodeAddress
    // stands for none.
    if (end == rest || window <= 0 || window > INT32_MAX)
        return false;
    address->window = int32(window);
    if (*end == '\0')
        return true;
    // strtoull would skip blanks and take a sign, so the first character after the underscore has
    // to be a hex digit.
    if (*end != '_' || !isxdigit(static_cast<unsigned char>(end[1])))
        return false;
    rest = end + 1;
    unsigned long long view = strtoull(rest, &end, 16);
    // A zero address would read as "the window itself" in resolve_node, so it is refused here. A
    // window is named by leaving the view out.
    if (view == 0)
        return false;
    address->view = uintptr_t(view);
    if (*end == '\0')
        return true;
    if (*end != '_' || !isdigit(static_cast<unsigned char>(end[1])))
        return false;
    rest = end + 1;
    long item = strtol(rest, &end, 10);
    // The item ends the path, so anything after its digits makes the whole path invalid.
    if (*end != '\0' || item < 0 || item > INT32_MAX)
        return false;
    address->item = int32(item);
    return true;
}

// Compares addresses without following `view`, which is what lets resolve_node turn an address
// from a path back into a pointer. The answer holds only while the window stays locked.
bool view_in_window(BWindow* window, const BView* view)
{
    auto wanted = reinterpret_cast<uintptr_t>(view);
    for (int32 i = 0; i < window->CountChildren(); i++) {
        BView* child = window->ChildAt(i);
        if (reinterpret_cast<uintptr_t>(child) == wanted || view_in(child, wanted))
            return true;
    }
    return false;
}

// The caller picks `window`: neither `address.window` nor `address.root` is looked at here.
// `*node` is written even on failure, so it counts only when the result is true.
bool resolve_node(BWindow* window, const NodeAddress& address, Node* node)
{
    *node = Node{window, nullptr, -1};
    if (address.view == 0)
        return true;
    // This has to come before the address is used as a view, because the as<> casts below
    // dereference it.
    if (!view_in_window(window, reinterpret_cast<const BView*>(address.view)))
        return false;
    node->view = reinterpret_cast<BView*>(address.view);
    node->item = address.item;
    if (node->item < 0)
        return true;
    // Negative items have returned above, so only the upper bound is left to test.
    if (BTabView* tabs = as<BTabView>(*node))
        return node->item < tabs->CountTabs();
    // A view that has neither rows nor menu items gives null for both, so an item number on a
    // plain view is refused.
    return row_of(*node) != nullptr || menu_item_of(*node) != nullptr;
}

// The order of the result is what node_index_in_parent counts by, and node_parent has to mirror
// the nesting made here. A change to one needs the same change in the other.
std::vector<Node> node_children(const Node& node)
{
    std::vector<Node> children;
    auto add_views_of = [&](BView* parent) {
        for (int32 i = 0; i < parent->CountChildren(); i++)
            children.push_back(Node{node.window, parent->ChildAt(i), -1});
    };
    if (node.view == nullptr) {
        for (int32 i = 0; i < node.window->CountChildren(); i++)
            children.push_back(Node{node.window, node.window->ChildAt(i), -1});
        return children;
    }
    // The container view is never listed as an object: the tab view's children are its tabs, and
    // the shown page hangs directly under the selected tab.
    if (BTabView* tabs = as<BTabView>(node)) {
        if (node.item < 0) {
            for (int32 i = 0; i < tabs->CountTabs(); i++)
                children.push_back(Node{node.window, node.view, i});
        } else if (node.item == tabs->Selection()) {
            // Only the shown page is in the window; the others wait in their tabs.
            add_views_of(tabs->ContainerView());
        }
        return children;
    }
    // -1 means "not a view with rows". An empty list has 0 rows and must still return here, with
    // no children, instead of falling through to its child views.
    int32 rows = -1;
    if (BListView* list = as<BListView>(node))
        rows = list->CountItems();
    else if (BMenu* menu = as<BMenu>(node))
        rows = menu->CountItems();
    if (rows >= 0) {
        // The test of `node.item` makes rows and menu items leaves: asked about one of them, the
        // loop never starts.
        for (int32 i = 0; node.item < 0 && i < rows; i++)
            children.push_back(Node{node.window, node.view, i});
        return children;
    }
    add_views_of(node.view);
    return children;
}

// The inverse of node_children. `*parent` is left alone when the result is false.
bool node_parent(const Node& node, Node* parent)
{
    if (node.view == nullptr)
        return false;
    if (node.item >= 0) {
        *parent = Node{node.window, node.view, -1};
        return true;
    }
    BView* up = node.view->Parent();
    if (up == nullptr) {
        *parent = Node{node.window, nullptr, -1};
        return true;
    }
    // Undoes the step that node_children takes over the container: a view directly in it belongs
    // to the selected tab, as only the shown page is in the window.
    if (BTabView* tabs = tab_view_of_container(up)) {
        *parent = Node{node.window, tabs, tabs->Selection()};
        return true;
    }
    *parent = Node{node.window, up, -1};
    return true;
}

// Builds the parent's whole child list on every call, so the cost grows with the number of
// siblings. The result is -1 for a window, and for a view its parent does not list, such as a
// child view of a list view, whose children are its rows.
int32 node_index_in_parent(const Node& node)
{
    Node parent;
    if (!node_parent(node, &parent))
        return -1;
    std::vector<Node> siblings = node_children(parent);
    for (size_t i = 0; i < siblings.size(); i++) {
        if (siblings[i] == node)
            return int32(i);
    }
    return -1;
}

// The order of the tests matters: the first class that matches decides, so a derived class has to
// be asked for before its base.
uint32 node_role(const Node& node)
{
    if (node.view == nullptr)
        return node.window->Look() == B_NO_BORDER_WINDOW_LOOK ? kRoleWindow : kRoleFrame;
    if (BMenu* menu = as<BMenu>(node)) {
        BMenuItem* item = menu_item_of(node);
        if (item == nullptr)
            return kRoleMenu;
        // Asked before the menu's mode, so that a separator in a radio menu stays a separator.
        if (dynamic_cast<BSeparatorItem*>(item) != nullptr)
            return kRoleSeparator;
        if (menu->IsRadioMode())
            return kRoleRadioMenuItem;
        return item->IsCheckable() ? kRoleCheckMenuItem : kRoleMenuItem;
    }
    if (as<BMenuField>(node) != nullptr)
        return kRoleComboBox;
    if (as<BTabView>(node) != nullptr)
        return node.item >= 0 ? kRolePageTab : kRolePageTabList;
    // An outline list is a list view too; tested after BListView it would be reported as a plain
    // list.
    if (as<BOutlineListView>(node) != nullptr)
        return node.item >= 0 ? kRoleTreeItem : kRoleTree;
    if (as<BListView>(node) != nullptr)
        return node.item >= 0 ? kRoleListItem : kRoleList;
    if (as<BTextControl>(node) != nullptr)
        return kRoleEntry;
    if (as<BCheckBox>(node) != nullptr)
        return kRoleCheckBox;
    if (as<BButton>(node) != nullptr)
        return kRolePushButton;
    if (as<BSlider>(node) != nullptr)
        return kRoleSlider;
    if (as<BScrollBar>(node) != nullptr)
        return kRoleScrollBar;
    if (as<BScrollView>(node) != nullptr)
        return kRoleScrollPane;
    if (as<BTextView>(node) != nullptr)
        return kRoleText;
    if (as<BStringView>(node) != nullptr)
        return kRoleLabel;
    // The role a view sets for itself counts only when no class above matched, and Image is the
    // one value looked at.
    if (node.view->AccessibleRole() == accessible_role::Image)
        return kRoleImage;
    return kRolePanel;
}

// The first source with something to say wins. For a view these are its accessible name, its own
// label, the view labelling it and, for a string view, its text. Nothing found gives an empty
// string.
std::string node_name(const Node& node)
{
    if (node.view == nullptr) {
        const std::string& name = node.window->AccessibleName();
        return name.empty() ? std::string(node.window->Title()) : name;
    }
    if (node.item >= 0) {
        if (BTabView* tabs = as<BTabView>(node)) {
            // TabAt() is used without a null check, so the item must be a tab that exists now, as
            // resolve_node makes sure.
            const char* label = tabs->TabAt(node.item)->Label();
            return label != nullptr ? label : "";
        }
        // Only string rows have words to offer; other kinds of row end up with an empty name.
        if (auto* row = dynamic_cast<BStringItem*>(row_of(node)))
            return row->Text();
        if (BMenuItem* item = menu_item_of(node))
            return item->Label();
        return "";
    }
    if (!node.view->AccessibleName().empty())
        return node.view->AccessibleName();
    // A control is called by its own label; one without is called what
    // the view labelling it says, as any view.
    if (BControl* control = as<BControl>(node);
        control != nullptr && control->Label() != nullptr && control->Label()[0] != '\0')
        return control->Label();
    if (BMenuField* field = as<BMenuField>(node); field != nullptr && field->Label()[0] != '\0')
        return field->Label();
    // A view without words of its own is called what its label says.
    auto* label = dynamic_cast<BStringView*>(node.view->AccessibleLabel());
    // String views are left out so that a value such as "9 °C" keeps its own text although
    // "Temperature:" labels it. The label must also still be in this window.
    if (label != nullptr && as<BStringView>(node) == nullptr && view_in_window(node.window, label))
        return label->AccessibleName().empty() ? label->Text() : label->AccessibleName();
    if (BStringView* label = as<BStringView>(node))
        return label->Text();
    return "";
}

std::string node_description(const Node& node)
{
    if (node.view == nullptr)
        return node.window->AccessibleDescription();
    if (node.item >= 0)
        return "";
    // A menu field's label names it; what is chosen in it describes it.
    if (BMenuField* field = as<BMenuField>(node);
        field != nullptr && node.view->AccessibleDescription().empty()) {
        return field->MarkedLabel();
    }
    return node.view->AccessibleDescription();
}

// Builds the set from nothing, so `states` may come in uninitialized. The window, menu items and
// other items each return early; what follows them applies to whole views only.
void node_states(const Node& node, uint32 states[2])
{
    states[0] = states[1] = 0;
    BWindow* window = node.window;
    bool shown = !window->IsHidden();
    if (node.view == nullptr) {
        add_state(states, kStateEnabled);
        add_state(states, kStateSensitive);
        if (shown) {
            add_state(states, kStateVisible);
            add_state(states, kStateShowing);
        }
        if (window->IsActive())
            add_state(states, kStateActive);
        return;
    }
    BView* view = node.view;
    // Views that are neither controls nor menu items count as enabled, and so do tabs and list
    // rows.
    bool enabled = true;
    if (BControl* control = as<BControl>(node))
        enabled = control->IsEnabled();
    else if (BMenuItem* item = menu_item_of(node))
        enabled = item->IsEnabled() && dynamic_cast<BSeparatorItem*>(item) == nullptr;
    if (enabled) {
        add_state(states, kStateEnabled);
        add_state(states, kStateSensitive);
    }
    if (!view->IsHidden()) {
        add_state(states, kStateVisible);
        // Visible only says that the view is not hidden; Showing also needs a part of the object
        // on the screen. A row scrolled out of its list is Visible without Showing.
        if (shown && shown_part(view, own_rect(node)).IsValid())
            add_state(states, kStateShowing);
    }
    if (BMenuItem* item = menu_item_of(node)) {
        // Separators were counted as not enabled above, so they leave here too, neither selectable
        // nor focusable.
        if (!enabled)
            return;
        add_state(states, kStateSelectable);
        add_state(states, kStateFocusable);
        // The highlighted item is where the keyboard is.
        if (item->IsSelected()) {
            add_state(states, kStateSelected);
            add_state(states, kStateFocused);
        }
        // In radio mode any item can carry the mark, whether or not it is checkable itself.
        if (item->IsCheckable() || item->Menu()->IsRadioMode())
            add_state(states, kStateCheckable);
        if (item->IsMarked())
            add_state(states, kStateChecked);
        return;
    }
    if (node.item >= 0) {
        add_state(states, kStateSelectable);
        if (BTabView* tabs = as<BTabView>(node)) {
            if (tabs->Selection() == node.item)
                add_state(states, kStateSelected);
        } else if (BListView* list = as<BListView>(node)) {
            if (list->IsItemSelected(node.item))
                add_state(states, kStateSelected);
            // The list view holds the focus, not the row, so a row is focused only while its list
            // is and the keyboard is on it.
            if (list->KeyboardIndex() == node.item && view->IsFocus())
                add_state(states, kStateFocused);
            BListItem* row = row_of(node);
            if (row != nullptr && row->HasSubitems()) {
                add_state(states, kStateExpandable);
                if (row->IsExpanded())
                    add_state(states, kStateExpanded);
            }
        }
        return;
    }
    if ((view->Flags() & B_NAVIGABLE) != 0 || as<BControl>(node) != nullptr)
        add_state(states, kStateFocusable);
    if (as<BMenuField>(node) != nullptr)
        add_state(states, kStateExpandable);
    if (view->IsFocus())
        add_state(states, kStateFocused);
    if (BCheckBox* box = as<BCheckBox>(node)) {
        add_state(states, kStateCheckable);
        // Any value other than off counts as checked.
        if (box->Value() != B_CONTROL_OFF)
            add_state(states, kStateChecked);
    } else if (as<BButton>(node) != nullptr) {
        if (window->DefaultButton() == view)
            add_state(states, kStateIsDefault);
    } else if (as<BSlider>(node) != nullptr) {
        add_state(states, kStateHorizontal);
    } else if (as<BTextControl>(node) != nullptr) {
        add_state(states, kStateSingleLine);
        if (enabled)
            add_state(states, kStateEditable);
    } else if (BTextView* text = as<BTextView>(node)) {
        add_state(states, kStateMultiLine);
        add_state(states, text->IsEditable() ? kStateEditable : kStateReadOnly);
    } else if (as<BStringView>(node) != nullptr) {
        add_state(states, kStateSingleLine);
    }
}

// The result is a set of bits to be joined with |, and 0 means Accessible and Component alone.
uint32 node_interfaces(const Node& node)
{
    if (node.view == nullptr)
        return 0;
    if (node.item >= 0) {
        // Tabs switch, menu items are chosen, an outline's branches open
        // and close.
        if (as<BTabView>(node) != nullptr)
            return kActionInterface;
        if (BMenuItem* item = menu_item_of(node))
            return dynamic_cast<BSeparatorItem*>(item) == nullptr ? kActionInterface : 0;
        BListItem* row = row_of(node);
        return row != nullptr && row->HasSubitems() ? kActionInterface : 0;
    }
    if (as<BTabView>(node) != nullptr || as<BListView>(node) != nullptr)
        return kSelectionInterface;
    if (as<BSlider>(node) != nullptr)
        return kValueInterface;
    // A text control is a control as well, so it has to be caught before the general test below,
    // which would give it an action instead of its text.
    if (as<BTextControl>(node) != nullptr)
        return kTextInterface | kEditableTextInterface;
    if (as<BControl>(node) != nullptr || as<BMenuField>(node) != nullptr)
        return kActionInterface;
    if (as<BTextView>(node) != nullptr || as<BStringView>(node) != nullptr)
        return kTextInterface;
    return 0;
}

Extents node_extents(const Node& node)
{
    if (node.view == nullptr)
        return to_pixels(node.window->Frame());
    return view_rect_extents(node, own_rect(node));
}

// The zero extents returned when nothing is shown have no width, so node_at_point can never hit
// them.
Extents view_rect_extents(const Node& node, BRect units)
{
    if (node.view == nullptr)
        return Extents();
    // What is scrolled away or cut off by an ancestor is not on the screen.
    BRect shown = shown_part(node.view, units);
    return shown.IsValid() ? to_pixels(shown) : Extents();
}

// Undoes the scaling of to_pixels: at a factor of 2, pixel 300 is unit 150. For a window node the
// point stays in screen units, not relative to the window.
BPoint view_point_of_pixel(const Node& node, int32 x, int32 y)
{
    float factor = scale_factor();
    BPoint screen(float(x) / factor, float(y) / factor);
    return node.view != nullptr ? node.view->ConvertFromScreen(screen) : screen;
}

bool node_at_point(const Node& node, int32 x, int32 y, Node* found)
{
    Extents extents = node_extents(node);
    // The right and bottom edges are exclusive: x 10 with width 20 takes pixels 10 to 29, so
    // neighbours that touch do not both claim a pixel.
    if (x < extents.x || y < extents.y || x >= extents.x + extents.width ||
        y >= extents.y + extents.height)
        return false;
    // The first child in node_children's order that holds the pixel wins, and its own children are
    // searched before it is taken.
    for (const Node& child : node_children(node)) {
        // Extents do not look at the hidden flag, so hidden views are skipped here. Items are
        // exempt, because their `view` is the parent's, already dealt with a level up.
        if (child.view != nullptr && child.item < 0 && child.view->IsHidden())
            continue;
        if (node_at_point(child, x, y, found))
            return true;
    }
    *found = node;
    return true;
}

bool node_grab_focus(const Node& node)
{
    // Windows, items and views without B_NAVIGABLE are turned down before anything changes.
    if (node.view == nullptr || node.item >= 0 || (node.view->Flags() & B_NAVIGABLE) == 0)
        return false;
    node.view->MakeFocus(true);
    return true;
}

} // namespace accessibility
