// SPDX-License-Identifier: GPL-3.0-or-later
// The AT-SPI interfaces of what objects hold and do: Action, Text,
// EditableText, Value and Selection.
#include "accessibility/AccessibleInterfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "accessibility/AccessibleReplies.h"

namespace accessibility
{

namespace
{

using namespace replies;

// Properties whose changes are signalled.
constexpr uint64_t kChanging = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

// Action

int get_action_count(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                     void* userdata, sd_bus_error* error)
{
    // The pattern of the property getters here: they are given the path, find the object through
    // on_path and append to a reply that sd-bus sends. Method handlers use on_object and send
    // their reply themselves. The root has no view behind it, so each handler tests `root` before
    // it uses the node.
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        return lib_of(userdata).message_append(reply, "i",
                                               locked.root ? 0 : node_action_count(locked.node));
    });
}

int get_action_name(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    // Stays -1 when the argument cannot be read, so that no real action is meant by mistake.
    int32 index = -1;
    (void)lib_of(userdata).message_read(message, "i", &index);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        const char* name = locked.root ? "" : node_action_name(locked.node, index);
        return lib_of(userdata).reply_method_return(message, "s", name);
    });
}

int get_action_localized_name(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 index = -1;
    (void)lib_of(userdata).message_read(message, "i", &index);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        const char* name = locked.root ? "" : node_action_localized_name(locked.node, index);
        return lib_of(userdata).reply_method_return(message, "s", name);
    });
}

// Answers both GetDescription and GetKeyBinding. The object is not looked up, so the reply is an
// empty string whatever the path or index.
int get_action_nothing(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return lib_of(userdata).reply_method_return(message, "s", "");
}

int get_actions(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        // In a reply an array starts with its number of elements; this 0 is an empty array.
        if (locked.root || node_action_count(locked.node) == 0)
            return lib_of(userdata).reply_method_return(message, "a(sss)", 0);
        const char* name = node_action_localized_name(locked.node, 0);
        // One element of three strings: the localized name, then description and key binding, left
        // empty as get_action_nothing does.
        return lib_of(userdata).reply_method_return(message, "a(sss)", 1, name, "", "");
    });
}

// An index without an action, or the root, is answered with false and not with a D-Bus error.
int do_action(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 index = -1;
    (void)lib_of(userdata).message_read(message, "i", &index);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        bool done = !locked.root && node_do_action(locked.node, index);
        return lib_of(userdata).reply_method_return(message, "b", done ? 1 : 0);
    });
}

// Text

int get_character_count(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                        void* userdata, sd_bus_error* error)
{
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        // Offsets and counts on the bus are in characters, while the strings are UTF-8 bytes:
        // "Zürich" has 7 bytes and counts as 6.
        int32 count = locked.root ? 0 : utf8_length(node_text(locked.node));
        return lib_of(userdata).message_append(reply, "i", count);
    });
}

int get_caret_offset(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                     void* userdata, sd_bus_error* error)
{
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        return lib_of(userdata).message_append(reply, "i",
                                               locked.root ? 0 : node_caret(locked.node));
    });
}

int set_caret_offset(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 offset = -1;
    (void)lib_of(userdata).message_read(message, "i", &offset);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        bool done = !locked.root && node_set_caret(locked.node, offset);
        return lib_of(userdata).reply_method_return(message, "b", done ? 1 : 0);
    });
}

// Characters [start, end) of the text; end -1 is the end.
std::string text_range(const std::string& text, int32 start, int32 end)
{
    int32 length = utf8_length(text);
    // Any negative end, not just -1, means the end of the text, and one too large is cut to it.
    if (end < 0 || end > length)
        end = length;
    if (start < 0)
        start = 0;
    // Catches a reversed range and a start behind the text, since `end` is at most the length by
    // now. It also keeps the subtraction of the byte offsets below from wrapping around.
    if (start >= end)
        return "";
    // Characters become byte offsets here. For "Zürich" and [1, 3) they are 1 and 4, so 3 bytes
    // are taken: "ür".
    size_t from = utf8_offset(text, start);
    return text.substr(from, utf8_offset(text, end) - from);
}

int get_text(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    // With these defaults an unreadable request gets the whole text.
    int32 start = 0, end = -1;
    (void)lib_of(userdata).message_read(message, "ii", &start, &end);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        std::string text = locked.root ? std::string() : node_text(locked.node);
        return lib_of(userdata).reply_method_return(message, "s",
                                                    text_range(text, start, end).c_str());
    });
}

int get_character_at_offset(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 offset = 0;
    (void)lib_of(userdata).message_read(message, "i", &offset);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        // One character as a range of length one; an offset at or behind the end gives an empty
        // string and so the code 0.
        std::string one = text_range(locked.root ? "" : node_text(locked.node), offset, offset + 1);
        // The code point of the UTF-8 character.
        int32 code = 0;
        if (!one.empty()) {
            auto lead = static_cast<unsigned char>(one[0]);
            // The lead byte tells how many bytes follow. The mask leaves one bit more than the
            // lead's payload, but that bit is the 0 that ends its run of ones. For "ü", bytes C3
            // BC: one extra byte, C3 & 3F = 3, then 3 << 6 | 3C = FC, which is U+00FC.
            int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
            code = lead & (0x7F >> extra);
            for (size_t i = 1; i < one.size(); i++)
                code = (code << 6) | (static_cast<unsigned char>(one[i]) & 0x3F);
        }
        return lib_of(userdata).reply_method_return(message, "i", code);
    });
}

// AT-SPI's text granularities (GetStringAtOffset) and boundaries
// (GetText{Before,At,After}Offset), as the units of AccessibleTree.h.
TextUnit unit_of_granularity(uint32 granularity)
{
    // The number from the bus is the index into the table, so its order must stay that of the
    // protocol: 1 is a word, 3 a line. The size is tested first, and an unknown number falls back
    // to paragraphs.
    constexpr TextUnit kUnits[] = {TextUnit::Character, TextUnit::Word, TextUnit::Sentence,
                                   TextUnit::Line, TextUnit::Paragraph};
    return granularity < std::size(kUnits) ? kUnits[granularity] : TextUnit::Paragraph;
}

TextUnit unit_of_boundary(uint32 boundary)
{
    // The protocol tells the start and the end of a word, sentence or line apart; here each pair
    // maps to one unit, so 1 and 2 both give words and get the same answer.
    constexpr TextUnit kUnits[] = {TextUnit::Character, TextUnit::Word,     TextUnit::Word,
                                   TextUnit::Sentence,  TextUnit::Sentence, TextUnit::Line,
                                   TextUnit::Line};
    return boundary < std::size(kUnits) ? kUnits[boundary] : TextUnit::Paragraph;
}

// Which unit of a request: the one at the offset, or the one before or
// after it.
enum class Place { Before, At, After };

// Serves GetStringAtOffset and the three boundary methods. The unit at the offset is found first;
// its neighbour is then the unit that holds the character next to its edge. If the unit at the
// offset is [4, 8), Before asks for the unit at 3 and After for the one at 8.
int reply_unit(sd_bus_message* message, void* userdata, sd_bus_error* error, TextUnit unit,
               Place place, int32 offset)
{
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        std::string text;
        TextRange range;
        // For the root the text and the range keep their initial values, and the text sent is
        // empty.
        if (!locked.root) {
            text = node_text(locked.node);
            range = node_text_unit(locked.node, unit, offset);
            // Nothing lies before a unit that starts at 0, so the range is a default one. After
            // the last unit it is an empty range at the end of the text: for 8 characters the
            // reply is "", 8, 8.
            if (place == Place::Before)
                range = range.start > 0 ? node_text_unit(locked.node, unit, range.start - 1)
                                        : TextRange();
            else if (place == Place::After)
                range = range.end > range.start && range.end < utf8_length(text)
                            ? node_text_unit(locked.node, unit, range.end)
                            : TextRange{utf8_length(text), utf8_length(text)};
        }
        return lib_of(userdata).reply_method_return(
            message, "sii", text_range(text, range.start, range.end).c_str(), range.start,
            range.end);
    });
}

int get_string_at_offset(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 offset = 0;
    uint32 granularity = 0;
    (void)lib_of(userdata).message_read(message, "iu", &offset, &granularity);
    return reply_unit(message, userdata, error, unit_of_granularity(granularity), Place::At,
                      offset);
}

// A vtable entry takes a plain function with a fixed signature, so the place is a template
// argument: text_vtable registers one instance for each of the three methods.
template <Place place>
int get_text_by_boundary(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 offset = 0;
    uint32 boundary = 0;
    (void)lib_of(userdata).message_read(message, "iu", &offset, &boundary);
    return reply_unit(message, userdata, error, unit_of_boundary(boundary), place, offset);
}

// AT-SPI's coordinate types: the screen's, the window's.
constexpr uint32 kCoordWindow = 1;

Extents in_coordinates(const Node& node, Extents extents, uint32 coordType)
{
    // Extents come in as screen positions. For the window's coordinates its origin is taken off: a
    // character at (130, 70) in a window at (100, 50) becomes (30, 20). Any other type is answered
    // as the screen's.
    if (coordType == kCoordWindow) {
        Extents window = node_extents(Node{node.window, nullptr, -1});
        extents.x -= window.x;
        extents.y -= window.y;
    }
    return extents;
}

// Where characters [start, end) are drawn, together.
Extents range_extents(const LockedNode& locked, int32 start, int32 end, uint32 coordType)
{
    // A default BRect is not valid. The loop relies on this to take the first frame as it is;
    // joined with a real rectangle at the origin, the result would reach up to the view's corner.
    BRect all;
    BRect frame;
    for (int32 i = std::max(start, int32(0)); !locked.root && i < end; i++) {
        // A character without a frame ends the loop, so an `end` far behind the text costs no
        // further steps. What was joined up to there is still returned.
        if (!node_character_frame(locked.node, i, &frame))
            break;
        all = all.IsValid() ? all | frame : frame;
    }
    // No frame at all: the root, an empty or reversed range, or a start behind the text.
    if (!all.IsValid())
        return Extents();
    return in_coordinates(locked.node, view_rect_extents(locked.node, all), coordType);
}

int get_character_extents(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 offset = 0;
    uint32 coordType = 0;
    (void)lib_of(userdata).message_read(message, "iu", &offset, &coordType);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        Extents e = range_extents(locked, offset, offset + 1, coordType);
        return lib_of(userdata).reply_method_return(message, "iiii", e.x, e.y, e.width, e.height);
    });
}

int get_range_extents(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 start = 0, end = 0;
    uint32 coordType = 0;
    (void)lib_of(userdata).message_read(message, "iiu", &start, &end, &coordType);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        Extents e = range_extents(locked, start, end, coordType);
        return lib_of(userdata).reply_method_return(message, "iiii", e.x, e.y, e.width, e.height);
    });
}

int get_offset_at_point(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 x = 0, y = 0;
    uint32 coordType = 0;
    (void)lib_of(userdata).message_read(message, "iiu", &x, &y, &coordType);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        int32 offset = -1;
        if (!locked.root) {
            // The reverse of in_coordinates: the window's origin is added, since
            // view_point_of_pixel is given screen positions. With the window at (100, 50), the
            // point (30, 20) becomes (130, 70). For the root the offset stays -1.
            if (coordType == kCoordWindow) {
                Extents window = node_extents(Node{locked.node.window, nullptr, -1});
                x += window.x;
                y += window.y;
            }
            offset = node_offset_at(locked.node, view_point_of_pixel(locked.node, x, y));
        }
        return lib_of(userdata).reply_method_return(message, "i", offset);
    });
}

// Always 0, without looking the object up. It has to agree with get_selection and
// refuse_selection: a count above 0 would send readers after selections that are not there.
int get_n_selections(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return lib_of(userdata).reply_method_return(message, "i", 0);
}

// An empty range, whatever selection number was asked for.
int get_selection(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return lib_of(userdata).reply_method_return(message, "ii", 0, 0);
}

// The kit's texts have no selection: one cannot be made or changed.
int refuse_selection(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return lib_of(userdata).reply_method_return(message, "b", 0);
}

int get_default_attributes(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // The 0 is the number of dictionary entries: no attributes.
    return lib_of(userdata).reply_method_return(message, "a{ss}", 0);
}

// The whole text is told as one run without attributes, so the range is [0, length) for every
// offset. Also registered for GetAttributeRun, whose second argument is not read.
int get_text_attributes(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 offset = 0;
    (void)lib_of(userdata).message_read(message, "i", &offset);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        int32 length = locked.root ? 0 : utf8_length(node_text(locked.node));
        // In order: no dictionary entries, the start of the run, its end.
        return lib_of(userdata).reply_method_return(message, "a{ss}ii", 0, 0, length);
    });
}

// EditableText: the edits are made on the field's thread soon after the
// answer (node_edit_text); the kit has no clipboard to cut to or paste
// from.

int edit_text(sd_bus_message* message, void* userdata, sd_bus_error* error, int32 start, int32 end,
              const std::string& text)
{
    // The three editing methods all end here as "replace [start, end) by text": 0 and -1 replace
    // everything, two equal positions insert, an empty text deletes. The boolean tells whether the
    // edit was accepted, not that it has been made.
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        bool done = !locked.root && node_edit_text(locked.node, start, end, text);
        return lib_of(userdata).reply_method_return(message, "b", done ? 1 : 0);
    });
}

int set_text_contents(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    const char* text = "";
    int r = lib_of(userdata).message_read(message, "s", &text);
    // Unlike in the reading methods, a failed read ends the request. Going on with the initial
    // empty string would erase the field.
    if (r < 0)
        return r;
    return edit_text(message, userdata, error, 0, -1, text);
}

int insert_text(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 position = 0, length = -1;
    const char* text = "";
    int r = lib_of(userdata).message_read(message, "isi", &position, &text, &length);
    if (r < 0)
        return r;
    // `length` characters of the text, all of it when it has fewer (or
    // for a negative length).
    std::string inserted = text;
    // `length` counts characters and resize counts bytes: "Zürich" with length 2 is cut to 3
    // bytes, "Zü". Cutting by bytes directly could split a character.
    if (length >= 0)
        inserted.resize(utf8_offset(inserted, length));
    // Refused here because edit_text would get the position as `end` too, where a negative number
    // stands for the end of the text.
    if (position < 0)
        return lib_of(userdata).reply_method_return(message, "b", 0);
    return edit_text(message, userdata, error, position, position, inserted);
}

int delete_text(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 start = 0, end = 0;
    int r = lib_of(userdata).message_read(message, "ii", &start, &end);
    if (r < 0)
        return r;
    // (2, 5) goes on to the edit. (4, 4) deletes nothing and counts as done; (5, 2) is refused. A
    // negative end passes this test and deletes from `start` to the end of the text.
    if (end >= 0 && end <= start)
        return lib_of(userdata).reply_method_return(message, "b", end == start ? 1 : 0);
    return edit_text(message, userdata, error, start, end, "");
}

// CopyText has no return value in the protocol, so the reply is empty and cannot say that nothing
// was copied.
int copy_text(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return lib_of(userdata).reply_method_return(message, "");
}

// Registered for both CutText and PasteText. It reads no arguments, so their different signatures
// do not matter.
int refuse_clipboard(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    return lib_of(userdata).reply_method_return(message, "b", 0);
}

// Value

int get_value_part(sd_bus*, const char* path, const char*, const char* property,
                   sd_bus_message* reply, void* userdata, sd_bus_error* error)
{
    // One getter for the four numeric properties: sd-bus passes the name of the one asked for, and
    // what matches none of the three compared names is CurrentValue. A new property registered
    // with this getter needs its own comparison or it returns the current value.
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        ValueRange value;
        // Set back to the defaults, so that nothing node_value may have written before failing is
        // sent.
        if (locked.root || !node_value(locked.node, &value))
            value = ValueRange();
        double part = strcmp(property, "MinimumValue") == 0       ? value.minimum
                      : strcmp(property, "MaximumValue") == 0     ? value.maximum
                      : strcmp(property, "MinimumIncrement") == 0 ? value.step
                                                                  : value.current;
        return lib_of(userdata).message_append(reply, "d", part);
    });
}

int get_value_text(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                   void* userdata, sd_bus_error* error)
{
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        ValueRange value;
        char text[32] = "";
        // Rounded to a whole number: 41.7 reads "42". An object without a value gives an empty
        // string.
        if (!locked.root && node_value(locked.node, &value))
            snprintf(text, sizeof(text), "%.0f", value.current);
        return lib_of(userdata).message_append(reply, "s", text);
    });
}

int set_current_value(sd_bus*, const char* path, const char*, const char*, sd_bus_message* value,
                      void* userdata, sd_bus_error* error)
{
    double wanted = 0;
    // For a property being set, sd-bus passes the message positioned at the new value. It is read
    // before the object is looked up, so an unreadable value never reaches a control.
    int r = lib_of(userdata).message_read(value, "d", &wanted);
    if (r < 0)
        return r;
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        // A setter has no reply to put a boolean in, so a refusal is told as a D-Bus error.
        // error_set returns the negative code that makes sd-bus send it; 0 reports success.
        if (locked.root || !node_set_value(locked.node, wanted))
            return lib_of(userdata).error_set(error, "org.freedesktop.DBus.Error.InvalidArgs",
                                              "not a value");
        return 0;
    });
}

// Selection

int get_selected_count(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
                       void* userdata, sd_bus_error* error)
{
    return on_path(path, userdata, error, [&](LockedNode& locked) -> int {
        int32 count = locked.root ? 0 : int32(node_selected_children(locked.node).size());
        return lib_of(userdata).message_append(reply, "i", count);
    });
}

// The index counts within the selection, not among all children: with children 2 and 5 selected,
// index 1 gives child 5.
int get_selected_child(sd_bus_message* message, void* userdata, sd_bus_error* error)
{
    int32 index = -1;
    (void)lib_of(userdata).message_read(message, "i", &index);
    return on_object(message, userdata, error, [&](LockedNode& locked) -> int {
        std::vector<int32> selected;
        if (!locked.root)
            selected = node_selected_children(locked.node);
        // Out of range is answered with the null reference and not with an error, as is every
        // index on the root.
        if (index < 0 || size_t(index) >= selected.size())
            return reply_reference(userdata, message, null_reference(userdata));
        Node child{locked.node.window, locked.node.view, selected[size_t(index)]};
        return reply_reference(userdata, message, reference_of(bus_of(userdata), child));
    });
}

// Deselect takes a child's index, DeselectSelected a position within the selection. With children
// 2 and 5 selected, Deselect 5 and DeselectSelected 1 mean the same row.
enum class Choice { Select, Deselect, Ask, DeselectSelected, Clear };

// All the selection methods that take a choice come through here. `locked` lives until the
// function returns, so the selection is read and changed under one lock of the window, and an
// index found in `selected` still fits when it is used.
int choose(sd_bus_message* message, void* userdata, sd_bus_error* error, Choice choice)
{
    const deskbar::SdBus& lib = lib_of(userdata);
    int32 index = -1;
    // ClearSelection has no argument to read.
    if (choice != Choice::Clear)
        (void)lib.message_read(message, "i", &index);
    LockedNode locked;
    int result;
    // find has filled in `error` and `result` where needed; the handler just passes the result on.
    if (!find(message, userdata, &locked, error, &result))
        return result;
    bool answer = false;
    if (!locked.root) {
        const Node& node = locked.node;
        // A copy taken before anything changes, so Clear can walk through it while the real
        // selection shrinks.
        std::vector<int32> selected = node_selected_children(node);
        switch (choice) {
        case Choice::Select:
            answer = node_select_child(node, index, true);
            break;
        case Choice::Deselect:
            answer = node_select_child(node, index, false);
            break;
        case Choice::Ask:
            answer = std::find(selected.begin(), selected.end(), index) != selected.end();
            break;
        case Choice::DeselectSelected:
            answer = index >= 0 && size_t(index) < selected.size() &&
                     node_select_child(node, selected[size_t(index)], false);
            break;
        case Choice::Clear:
            answer = true;
            // The call stands before `&& answer`, so that one refused child does not keep the rest
            // from being deselected; the answer is then false. An empty selection counts as
            // cleared.
            for (int32 child : selected)
                answer = node_select_child(node, child, false) && answer;
            break;
        }
    }
    return lib.reply_method_return(message, "b", answer ? 1 : 0);
}

int select_child(sd_bus_message* m, void* userdata, sd_bus_error* error)
{
    return choose(m, userdata, error, Choice::Select);
}

int deselect_child(sd_bus_message* m, void* userdata, sd_bus_error* error)
{
    return choose(m, userdata, error, Choice::Deselect);
}

int is_child_selected(sd_bus_message* m, void* userdata, sd_bus_error* error)
{
    return choose(m, userdata, error, Choice::Ask);
}

int deselect_selected_child(sd_bus_message* m, void* userdata, sd_bus_error* error)
{
    return choose(m, userdata, error, Choice::DeselectSelected);
}

int clear_selection(sd_bus_message* m, void* userdata, sd_bus_error* error)
{
    return choose(m, userdata, error, Choice::Clear);
}

int select_all(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // Tabs and the station list hold one choice at a time.
    return lib_of(userdata).reply_method_return(message, "b", 0);
}

} // namespace

// `start` must come first and the end mark last, as sd-bus reads the table from one to the other.
// The signatures must match what the handlers read and send: a changed type has to be changed in
// both places. The caller has to keep the returned table for as long as it is registered.
std::vector<sd_bus_vtable> action_vtable(const sd_bus_vtable& start)
{
    return {
        start,
        SD_BUS_PROPERTY("NActions", "i", get_action_count, 0, kChanging),
        SD_BUS_METHOD("GetDescription", "i", "s", get_action_nothing, 0),
        SD_BUS_METHOD("GetName", "i", "s", get_action_name, 0),
        SD_BUS_METHOD("GetLocalizedName", "i", "s", get_action_localized_name, 0),
        SD_BUS_METHOD("GetKeyBinding", "i", "s", get_action_nothing, 0),
        SD_BUS_METHOD("GetActions", "", "a(sss)", get_actions, 0),
        SD_BUS_METHOD("DoAction", "i", "b", do_action, 0),
        SD_BUS_VTABLE_END,
    };
}

// Methods with a fixed answer share handlers: the three that change selections go to
// refuse_selection, which reads no arguments and so suits all their signatures. The order of the
// entries has no meaning for callers, who use the names.
std::vector<sd_bus_vtable> text_vtable(const sd_bus_vtable& start)
{
    return {
        start,
        SD_BUS_PROPERTY("CharacterCount", "i", get_character_count, 0, kChanging),
        SD_BUS_PROPERTY("CaretOffset", "i", get_caret_offset, 0, kChanging),
        SD_BUS_METHOD("GetText", "ii", "s", get_text, 0),
        SD_BUS_METHOD("GetCharacterAtOffset", "i", "i", get_character_at_offset, 0),
        SD_BUS_METHOD("GetStringAtOffset", "iu", "sii", get_string_at_offset, 0),
        SD_BUS_METHOD("GetTextBeforeOffset", "iu", "sii", get_text_by_boundary<Place::Before>, 0),
        SD_BUS_METHOD("GetTextAtOffset", "iu", "sii", get_text_by_boundary<Place::At>, 0),
        SD_BUS_METHOD("GetTextAfterOffset", "iu", "sii", get_text_by_boundary<Place::After>, 0),
        SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", get_character_extents, 0),
        SD_BUS_METHOD("GetRangeExtents", "iiu", "iiii", get_range_extents, 0),
        SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", get_offset_at_point, 0),
        SD_BUS_METHOD("GetNSelections", "", "i", get_n_selections, 0),
        SD_BUS_METHOD("GetSelection", "i", "ii", get_selection, 0),
        SD_BUS_METHOD("AddSelection", "ii", "b", refuse_selection, 0),
        SD_BUS_METHOD("RemoveSelection", "i", "b", refuse_selection, 0),
        SD_BUS_METHOD("SetSelection", "iii", "b", refuse_selection, 0),
        SD_BUS_METHOD("SetCaretOffset", "i", "b", set_caret_offset, 0),
        SD_BUS_METHOD("GetAttributes", "i", "a{ss}ii", get_text_attributes, 0),
        SD_BUS_METHOD("GetAttributeRun", "ib", "a{ss}ii", get_text_attributes, 0),
        SD_BUS_METHOD("GetDefaultAttributes", "", "a{ss}", get_default_attributes, 0),
        SD_BUS_METHOD("GetDefaultAttributeSet", "", "a{ss}", get_default_attributes, 0),
        SD_BUS_VTABLE_END,
    };
}

// Only text can be changed through this table; the caret is moved by SetCaretOffset in
// text_vtable.
std::vector<sd_bus_vtable> editable_text_vtable(const sd_bus_vtable& start)
{
    return {
        start,
        SD_BUS_METHOD("SetTextContents", "s", "b", set_text_contents, 0),
        SD_BUS_METHOD("InsertText", "isi", "b", insert_text, 0),
        SD_BUS_METHOD("CopyText", "ii", "", copy_text, 0),
        SD_BUS_METHOD("CutText", "ii", "b", refuse_clipboard, 0),
        SD_BUS_METHOD("DeleteText", "ii", "b", delete_text, 0),
        SD_BUS_METHOD("PasteText", "i", "b", refuse_clipboard, 0),
        SD_BUS_VTABLE_END,
    };
}

// CurrentValue alone has a setter, so sd-bus itself refuses to write the others. The 0 behind the
// getters is an offset added to userdata, which therefore arrives unchanged as the pointer the
// handlers expect.
std::vector<sd_bus_vtable> value_vtable(const sd_bus_vtable& start)
{
    return {
        start,
        SD_BUS_PROPERTY("MinimumValue", "d", get_value_part, 0, kChanging),
        SD_BUS_PROPERTY("MaximumValue", "d", get_value_part, 0, kChanging),
        SD_BUS_PROPERTY("MinimumIncrement", "d", get_value_part, 0, kChanging),
        SD_BUS_WRITABLE_PROPERTY("CurrentValue", "d", get_value_part, set_current_value, 0,
                                 kChanging),
        SD_BUS_PROPERTY("Text", "s", get_value_text, 0, kChanging),
        SD_BUS_VTABLE_END,
    };
}

// The argument "i" is a child's index for SelectChild, DeselectChild and IsChildSelected, but a
// position in the selection for GetSelectedChild and DeselectSelectedChild. The signatures are
// equal, so sd-bus would not notice handlers that were swapped.
std::vector<sd_bus_vtable> selection_vtable(const sd_bus_vtable& start)
{
    return {
        start,
        SD_BUS_PROPERTY("NSelectedChildren", "i", get_selected_count, 0, kChanging),
        SD_BUS_METHOD("GetSelectedChild", "i", "(so)", get_selected_child, 0),
        SD_BUS_METHOD("SelectChild", "i", "b", select_child, 0),
        SD_BUS_METHOD("DeselectSelectedChild", "i", "b", deselect_selected_child, 0),
        SD_BUS_METHOD("IsChildSelected", "i", "b", is_child_selected, 0),
        SD_BUS_METHOD("SelectAll", "", "b", select_all, 0),
        SD_BUS_METHOD("ClearSelection", "", "b", clear_selection, 0),
        SD_BUS_METHOD("DeselectChild", "i", "b", deselect_child, 0),
        SD_BUS_VTABLE_END,
    };
}

} // namespace accessibility
