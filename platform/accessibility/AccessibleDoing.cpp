// SPDX-License-Identifier: GPL-3.0-or-later
// What the objects hold and do: their text and the reader's caret in it,
// their relations, actions, values and selections.
#include <cmath>
#include <cstring>

#include "accessibility/AccessibleTree.h"
#include "accessibility/AccessibleViews.h"
#include "interface/CheckBox.h"
#include "interface/MenuField.h"
#include "interface/OutlineListView.h"
#include "interface/PopUpMenu.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/TextView.h"
#include "interface/Window.h"
#include "locale/Translate.h"

namespace accessibility
{

// Answers what one Node is related to, what it can do, what value it holds and which children it
// has selected, and carries out requests to change these. A Node is a window, a view and an item
// number, where a negative item means the view itself. The action functions share
// node_action_count as their gate, so they agree that index 0 alone can exist. Setting a slider
// goes through node_value for its limits, and a changed control is also invoked, so its target
// hears of it. No function here takes a lock itself.
std::vector<Relation> node_relations(const Node& node)
{
    std::vector<Relation> relations;
    if (node.view == nullptr || node.item >= 0)
        return relations;
    BView* label = node.view->AccessibleLabel();
    if (label != nullptr && label != node.view && view_in_window(node.window, label))
        relations.push_back({kRelationLabelledBy, Node{node.window, label, -1}});
    // The views this one labels.
    std::vector<BView*> labelled;
    // The lambda receives itself as `self`, since it has no name of its own to recurse by. It
    // tests the children of a view, not the view it starts from.
    auto visit = [&](auto&& self, BView* view) -> void {
        for (int32 i = 0; i < view->CountChildren(); i++) {
            BView* child = view->ChildAt(i);
            if (child->AccessibleLabel() == node.view && child != node.view)
                labelled.push_back(child);
            self(self, child);
        }
    };
    // Top views are tested here because `visit` begins below them.
    for (int32 i = 0; i < node.window->CountChildren(); i++) {
        BView* top = node.window->ChildAt(i);
        if (top->AccessibleLabel() == node.view && top != node.view)
            labelled.push_back(top);
        visit(visit, top);
    }
    for (BView* view : labelled)
        relations.push_back({kRelationLabelFor, Node{node.window, view, -1}});
    return relations;
}

int32 node_action_count(const Node& node)
{
    return (node_interfaces(node) & kActionInterface) != 0 ? 1 : 0;
}

const char* node_action_name(const Node& node, int32 index)
{
    if (index != 0 || node_action_count(node) == 0)
        return "";
    // AT-SPI's own names, which readers know; not shown as they stand.
    if (as<BTabView>(node) != nullptr)
        return "switch";
    if (as<BMenuField>(node) != nullptr)
        return "press";
    if (BListItem* row = row_of(node))
        return row->IsExpanded() ? "collapse" : "expand";
    return "click";
}

// Finds the plain name first, then translates it. N_ only marks the words in the constant table,
// and _ looks them up at each call. A name not in the table comes back unchanged.
const char* node_action_localized_name(const Node& node, int32 index)
{
    struct Localized {
        const char* name;
        const char* shown;
    };
    static constexpr Localized kShown[] = {
        {"switch", N_("switch")}, {"press", N_("press")}, {"collapse", N_("collapse")},
        {"expand", N_("expand")}, {"click", N_("click")},
    };
    const char* name = node_action_name(node, index);
    for (const Localized& entry : kShown) {
        if (strcmp(entry.name, name) == 0)
            return _(entry.shown);
    }
    return name;
}

bool node_do_action(const Node& node, int32 index)
{
    if (index != 0 || node_action_count(node) == 0)
        return false;
    if (BTabView* tabs = as<BTabView>(node)) {
        // The selection is read back, so a tab that did not become the selected one is reported as
        // a failure.
        tabs->Select(node.item);
        return tabs->Selection() == node.item;
    }
    if (menu_item_of(node) != nullptr)
        return BPrivate::choose_open_menu_item(as<BMenu>(node), node.item);
    if (BMenuField* field = as<BMenuField>(node)) {
        field->Open();
        return true;
    }
    if (BListItem* row = row_of(node)) {
        auto* outline = as<BOutlineListView>(node);
        if (outline == nullptr)
            return false;
        // The same test as in node_action_name, so the row does what its action name announced.
        if (row->IsExpanded())
            outline->Collapse(row);
        else
            outline->Expand(row);
        return true;
    }
    BControl* control = as<BControl>(node);
    if (control == nullptr || !control->IsEnabled())
        return false;
    // What a click does: a check box turns over, then the control reports.
    if (as<BCheckBox>(node) != nullptr)
        control->SetValue(control->Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
    // A control without a message of its own is pressed all the same.
    (void)control->Invoke();
    return true;
}

// Only a slider has a value here. On false, `value` is left untouched.
bool node_value(const Node& node, ValueRange* value)
{
    BSlider* slider = as<BSlider>(node);
    if (slider == nullptr || node.item >= 0)
        return false;
    int32 minimum = 0, maximum = 0;
    slider->GetLimits(&minimum, &maximum);
    value->minimum = minimum;
    value->maximum = maximum;
    value->current = slider->Value();
    value->step = slider->KeyIncrementValue();
    return true;
}

bool node_set_value(const Node& node, double value)
{
    ValueRange range;
    if (!node_value(node, &range) || !std::isfinite(value))
        return false;
    BSlider* slider = as<BSlider>(node);
    // Clamped before rounding, so the number fits an int32. With limits 0 to 100, 130.6 becomes
    // 100 and 42.5 becomes 43.
    int32 wanted = int32(std::lround(std::fmin(std::fmax(value, range.minimum), range.maximum)));
    // Setting the value it already has succeeds without invoking the slider again.
    if (wanted != slider->Value()) {
        slider->SetValue(wanted);
        (void)slider->Invoke();
    }
    return true;
}

std::vector<int32> node_selected_children(const Node& node)
{
    std::vector<int32> selected;
    if (node.item >= 0)
        return selected;
    if (BTabView* tabs = as<BTabView>(node)) {
        if (tabs->Selection() >= 0)
            selected.push_back(tabs->Selection());
    } else if (BListView* list = as<BListView>(node)) {
        // CurrentSelection(i) gives the i-th selected row, and a negative number ends the walk.
        // With rows 2 and 5 selected it gives 2, then 5, then stops.
        for (int32 i = 0, row; (row = list->CurrentSelection(i)) >= 0; i++)
            selected.push_back(row);
    }
    return selected;
}

bool node_select_child(const Node& node, int32 child, bool select)
{
    if (node.item >= 0 || child < 0)
        return false;
    if (BTabView* tabs = as<BTabView>(node)) {
        // A tab can be selected but not deselected.
        if (!select || child >= tabs->CountTabs())
            return false;
        tabs->Select(child);
        return tabs->Selection() == child;
    }
    BListView* list = as<BListView>(node);
    if (list == nullptr || child >= list->CountItems())
        return false;
    if (select) {
        // In a multiple selection list the row joins those already selected; in other lists it
        // replaces them.
        list->Select(child, list->ListType() == B_MULTIPLE_SELECTION_LIST);
        list->ScrollToSelection();
    } else {
        list->Deselect(child);
    }
    // Compares the outcome with the wish, so deselecting a row that was not selected also
    // succeeds.
    return list->IsItemSelected(child) == select;
}
} // namespace accessibility
