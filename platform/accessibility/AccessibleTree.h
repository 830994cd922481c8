// SPDX-License-Identifier: GPL-3.0-or-later
// The accessible objects of a window as a reader sees them: the window, its
// views, and the tabs of a tab view and the rows of a list view, which are
// objects of their own without being views. Each is named by an object
// path under kAccessiblePrefix that says which window, view and row it is;
// a path of a view that has gone finds nothing.
//
// Threads: every function taking a Node runs with the node's window
// locked (see AccessibleBridge, which locks it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/Point.h"
#include "interface/Rect.h"
#include "support/SupportDefs.h"

class BView;
class BWindow;

namespace accessibility
{

constexpr char kAccessiblePrefix[] = "/org/a11y/atspi/accessible";
constexpr char kRootPath[] = "/org/a11y/atspi/accessible/root";

struct Node {
    BWindow* window = nullptr;
    BView* view = nullptr; // null: the window itself
    int32 item = -1;       // a tab or a row of `view`; -1: the view itself
    bool operator==(const Node&) const = default;
};

// The interfaces an object has, beyond Accessible and Component, which
// all have.
constexpr uint32 kActionInterface = 1;
constexpr uint32 kTextInterface = 2;
constexpr uint32 kValueInterface = 4;
constexpr uint32 kSelectionInterface = 8;
constexpr uint32 kEditableTextInterface = 16;

// A path taken apart: which window (by its display id), which view (its
// address, to be checked against the window's views before use) and row.
struct NodeAddress {
    bool root = false;
    int32 window = 0;
    uintptr_t view = 0;
    int32 item = -1;
};

std::string node_path(const Node& node);
// false when the path names none of our objects.
[[nodiscard]] bool parse_node_path(const char* path, NodeAddress* address);
// The node of `address` in `window` (locked); false when its view or row is
// not there (any more).
[[nodiscard]] bool resolve_node(BWindow* window, const NodeAddress& address, Node* node);

std::vector<Node> node_children(const Node& node);
// false when the parent is the application.
bool node_parent(const Node& node, Node* parent);
int32 node_index_in_parent(const Node& node);

uint32 node_role(const Node& node); // an AT-SPI role number
std::string node_name(const Node& node);
std::string node_description(const Node& node);
// The AT-SPI state set, as the two 32-bit words of its bit field.
void node_states(const Node& node, uint32 states[2]);
uint32 node_interfaces(const Node& node);

// Extents in screen pixels: the units of the window times the display's
// scale.
struct Extents {
    int32 x = 0;
    int32 y = 0;
    int32 width = 0;
    int32 height = 0;
};
Extents node_extents(const Node& node);
// A rectangle of a node's view (its coordinates) in screen pixels, cut to
// what is shown; empty extents when nothing of it is.
Extents view_rect_extents(const Node& node, BRect units);
// A screen pixel in the coordinates of the node's view.
BPoint view_point_of_pixel(const Node& node, int32 x, int32 y);
// The deepest object at a screen pixel, starting at `node`; false when the
// pixel is outside it.
bool node_at_point(const Node& node, int32 x, int32 y, Node* found);
// Gives `node` (a view) the keyboard focus; false when it takes none.
bool node_grab_focus(const Node& node);

// Characters (not bytes) of UTF-8 text, and the byte where a character
// starts (the length for one past the end).
int32 utf8_length(const std::string& text);
size_t utf8_offset(const std::string& text, int32 character);

// The Text of labels, text views and text fields (UTF-8).
std::string node_text(const Node& node);

// The units a reader moves by in a text, and a run of characters
// [start, end).
enum class TextUnit { Character, Word, Sentence, Line, Paragraph };
struct TextRange {
    int32 start = 0;
    int32 end = 0;
};
// The unit of `text` at character `offset`: a word (or, between words, the
// next one), a sentence (up to its stop), a line with its line feed (the
// lines beginning at the bytes `lineStarts`, or between line feeds when
// empty), a paragraph (between line feeds). Empty at 0 for an offset out
// of the text.
TextRange text_unit_at(const std::string& text, const std::vector<int32>& lineStarts, TextUnit unit,
                       int32 offset);
// The same in the object's text, a text view's lines as it wraps them.
TextRange node_text_unit(const Node& node, TextUnit unit, int32 offset);
// Where character `offset` is drawn, in the view's coordinates; false when
// there is no such character.
bool node_character_frame(const Node& node, int32 offset, BRect* frame);
// The character drawn at a point of the view's coordinates; -1 for none.
int32 node_offset_at(const Node& node, BPoint where);

// Where a reader's caret is in the text (characters): a text field's
// own caret, the first character shown of a text view, which has no
// caret of its own; 0 for labels. Setting it moves a field's caret and
// scrolls a text view to the character; false when the object has no
// such text or the offset is past its end.
int32 node_caret(const Node& node);
bool node_set_caret(const Node& node, int32 offset);

// Replaces the characters [start, end) of a text field (end -1 or past
// the end: to the end) by `text`, on the field's own thread: the edit is
// asked for now and made there soon after, as the user's typing is.
// false when the object is no enabled text field, the range is not in
// its text or `text` is no single line of UTF-8.
bool node_edit_text(const Node& node, int32 start, int32 end, const std::string& text);

// AT-SPI's relation types (AtspiRelationType) that objects have.
constexpr uint32 kRelationLabelFor = 1;
constexpr uint32 kRelationLabelledBy = 2;
struct Relation {
    uint32 type;
    Node target;
};
// The label of a view (BView::SetAccessibleLabel) and the views a label
// names, while both are in the window.
std::vector<Relation> node_relations(const Node& node);

// Whether `view` is one of the window's views now (it may be gone).
bool view_in_window(BWindow* window, const BView* view);

// Actions: their names and doing them. The names are AT-SPI's own
// ("click", "press", "switch", "expand", "collapse"); the localized names
// are what the user's language calls them.
int32 node_action_count(const Node& node);
const char* node_action_name(const Node& node, int32 index);
const char* node_action_localized_name(const Node& node, int32 index);
bool node_do_action(const Node& node, int32 index);

// The slider's value.
struct ValueRange {
    double minimum = 0;
    double maximum = 0;
    double current = 0;
    double step = 1;
};
bool node_value(const Node& node, ValueRange* value);
bool node_set_value(const Node& node, double value);

// Selection among the children of a tab view or a list view, by the
// child's index.
std::vector<int32> node_selected_children(const Node& node);
bool node_select_child(const Node& node, int32 child, bool select);

} // namespace accessibility
