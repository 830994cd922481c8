// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the tree share about the kit's views: a node's view as
// a kind, and the rows of the views that have rows (a list's shown rows,
// an open menu's items). With the node's window locked.
#pragma once

#include "accessibility/AccessibleTree.h"
#include "interface/ListView.h"
#include "interface/Menu.h"

namespace accessibility
{

template <typename T>
T* as(const Node& node)
{
    return dynamic_cast<T*>(node.view);
}

// A list view's shown rows (an outline list's collapsed rows are not).
inline BListItem* row_of(const Node& node)
{
    BListView* list = as<BListView>(node);
    return list != nullptr && node.item >= 0 ? list->ItemAt(node.item) : nullptr;
}

// An item of a menu view (one in a pop-up menu's window while it is open).
inline BMenuItem* menu_item_of(const Node& node)
{
    BMenu* menu = as<BMenu>(node);
    return menu != nullptr && node.item >= 0 ? menu->ItemAt(node.item) : nullptr;
}

} // namespace accessibility
