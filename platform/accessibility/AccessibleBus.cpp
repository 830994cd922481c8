// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessibility/AccessibleBus.h"

#include <algorithm>

#include "accessibility/AccessibleReplies.h"
#include "app/Application.h"
#include "interface/CheckBox.h"
#include "interface/ListView.h"
#include "interface/Menu.h"
#include "interface/Slider.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "support/Errors.h"

namespace accessibility
{

namespace
{

constexpr char kRegistry[] = "org.a11y.atspi.Registry";
constexpr char kObjectEvents[] = "org.a11y.atspi.Event.Object";
constexpr char kWindowEvents[] = "org.a11y.atspi.Event.Window";
constexpr char kFocusEvents[] = "org.a11y.atspi.Event.Focus";
// How long a request waits for a busy window before it gives up.
constexpr int kLockTries = 100;
// In microseconds: 100 tries of 2000 make a busy window cost a request about 0.2 s at most before
// _LockWindow gives up.
constexpr bigtime_t kLockSlice = 2000;
// Rows told one by one at most; more are told as one change of the list.
constexpr int32 kMostRowEvents = 64;

using BPrivate::AccessibleChange;

} // namespace

// Gives back the window lock that Find took. For the root, or when no window could be locked,
// fLocked is still null and there is nothing to release.
AccessibleBus::LockedNode::~LockedNode()
{
    if (fLocked != nullptr)
        fLocked->Unlock();
}

AccessibleBus::AccessibleBus(std::string applicationName)
    : fApplicationName(std::move(applicationName))
{
}

AccessibleBus::~AccessibleBus()
{
    Disconnect();
}

// B_OK says only that the thread runs. The connection itself is made later by _Setup on that
// thread, and a failure there is not reported to the caller: the program is then simply not on the
// bus.
status_t AccessibleBus::Connect(std::string address)
{
    // An earlier connection is closed first, since its slots and names are kept in the same fields
    // the new one fills.
    Disconnect();
    fThread = std::make_unique<deskbar::BusThread>();
    if (fThread->StartUnconnected([this] { _Teardown(); }) != B_OK) {
        fThread.reset();
        return B_ERROR;
    }
    fThread->Post([this, address] { _Setup(address); });
    std::lock_guard<std::mutex> lock(fPostLock);
    // From here on the windows' events have somewhere to go; while fPostTo is null, _Post drops
    // them.
    fPostTo = fThread.get();
    return B_OK;
}

// The order matters: first the windows stop being listened to, then fPostTo is cleared so that no
// event can reach the thread, and only then is the thread stopped and destroyed. Without a thread
// this does nothing, so the destructor may follow an explicit call.
void AccessibleBus::Disconnect()
{
    if (fThread == nullptr)
        return;
    BPrivate::set_accessible_listener(nullptr);
    {
        // A window reporting just now has posted, or posts nothing.
        std::lock_guard<std::mutex> lock(fPostLock);
        fPostTo = nullptr;
    }
    fThread->Stop();
    // The thread has ended: its slots go before the bus, which closes with
    // the thread object (the registry forgets the application).
    _Teardown();
    fThread.reset();
}

// fUniqueName doubles as the mark of a working connection, and _Teardown and _Send test it. When
// connecting fails or the bus gives no name, it stays empty and nothing is exported, so there is
// nothing to undo.
void AccessibleBus::_Setup(const std::string& address)
{
    if (fThread->ConnectTo(address.c_str()) != B_OK)
        return;
    const char* unique = nullptr;
    if (Library().get_unique_name(Bus(), &unique) < 0 || unique == nullptr)
        return;
    fUniqueName = unique;
    // Stand in as our parent until the registry's answer to Embed replaces them in _OnEmbedded.
    fDesktopName = kRegistry;
    fDesktopPath = kRootPath;
    add_accessible_objects(this, fTables, &fSlots);
    // The windows made so far, then every change from now on.
    BPrivate::set_accessible_listener(this);
    // The listener is set before this loop, so a window shown meanwhile is not missed. One met
    // both ways is still tracked once, as _Track keeps an entry that exists.
    for (int32 i = 0; i < BApplication::CountWindows(); i++) {
        if (auto* window = dynamic_cast<BWindow*>(BApplication::WindowAt(i)))
            _Track(window);
    }
    _Embed();
}

// May run more than once: it is handed to the thread in Connect and called again by Disconnect.
// Clearing fUniqueName at the end makes a later call return before it touches the slots. fWindows
// is left as it is.
void AccessibleBus::_Teardown()
{
    BPrivate::set_accessible_listener(nullptr);
    if (fThread == nullptr || fUniqueName.empty())
        return;
    const deskbar::SdBus& lib = Library();
    for (sd_bus_slot* slot : fSlots)
        lib.slot_unref(slot);
    fSlots.clear();
    // Dropping the slot of a call still under way also cancels it, so _OnEmbedded is not called
    // after this. A null slot is accepted.
    lib.slot_unref(fEmbedCall);
    fEmbedCall = nullptr;
    fUniqueName.clear();
}

// Asynchronous, so that this thread goes on serving requests while the registry works on its
// answer, including any the registry makes about the objects just exported. The arguments are a
// reference to our root: our bus name and its path.
void AccessibleBus::_Embed()
{
    if (Library().call_method_async(Bus(), &fEmbedCall, kRegistry, kRootPath,
                                    "org.a11y.atspi.Socket", "Embed", _OnEmbedded, this, "(so)",
                                    fUniqueName.c_str(), kRootPath) < 0)
        fEmbedCall = nullptr;
}

int AccessibleBus::_OnEmbedded(sd_bus_message* reply, void* self, sd_bus_error*)
{
    auto* bus = static_cast<AccessibleBus*>(self);
    const deskbar::SdBus& lib = bus->Library();
    const char* name = nullptr;
    const char* path = nullptr;
    // On an error reply, or one that cannot be read, the parent set in _Setup stays. The strings
    // belong to the message, so they are copied into the fields.
    if (lib.message_is_method_error(reply, nullptr) == 0 &&
        lib.message_read(reply, "(so)", &name, &path) >= 0) {
        bus->fDesktopName = name;
        bus->fDesktopPath = path;
    }
    // The member is cleared before the slot is released, so that _Teardown does not release it a
    // second time.
    sd_bus_slot* done = bus->fEmbedCall;
    bus->fEmbedCall = nullptr;
    lib.slot_unref(done);
    return 0;
}

// Reached from the bus thread (_Setup) and from the windows' threads (Changed), hence the lock. An
// existing entry must never be replaced: requests may hold it and rely on its lock and its `gone`
// flag.
void AccessibleBus::_Track(BWindow* window)
{
    std::lock_guard<std::mutex> lock(fWindowsLock);
    auto& entry = fWindows[window];
    if (entry == nullptr) {
        entry = std::make_shared<WindowEntry>();
        entry->window = window;
    }
}

// Out of the map first, so that no new request finds the window; then `gone` is set under the
// entry's lock, which stops a request that had already taken the entry. The shared pointer keeps
// that lock alive after the entry has left the map. Once this returns, _LockWindow no longer
// touches the window.
void AccessibleBus::WindowGone(BWindow* window)
{
    std::shared_ptr<WindowEntry> entry;
    {
        std::lock_guard<std::mutex> lock(fWindowsLock);
        auto it = fWindows.find(window);
        if (it == fWindows.end())
            return;
        entry = it->second;
        fWindows.erase(it);
    }
    {
        std::lock_guard<std::mutex> lock(fTextsLock);
        // The texts are keyed by address. Left behind, they would pass for the last told texts of
        // a later window and view made at the same addresses.
        for (auto it = fTexts.begin(); it != fTexts.end();)
            it = it->first.first == window ? fTexts.erase(it) : std::next(it);
    }
    // Waits out a request that is locking the window right now.
    std::lock_guard<std::mutex> lock(entry->lock);
    entry->gone = true;
}

// On true the window is locked and the caller must unlock it: Find leaves that to LockedNode,
// ForEachShownWindow does it itself. False means that the window is gone or stayed busy for all
// the tries.
bool AccessibleBus::_LockWindow(const std::shared_ptr<WindowEntry>& entry)
{
    // The window's thread may hold its lock a while (or be in its
    // destructor, waiting for entry->lock): the lock is tried in short
    // slices, with entry->lock given up in between.
    for (int i = 0; i < kLockTries; i++) {
        std::lock_guard<std::mutex> lock(entry->lock);
        if (entry->gone)
            return false;
        if (entry->window->LockWithTimeout(kLockSlice) == B_OK)
            return true;
    }
    return false;
}

// Needs a LockedNode not used before: a second call on the same one would overwrite fLocked, and
// the first window would stay locked.
bool AccessibleBus::Find(const char* path, LockedNode* found)
{
    NodeAddress address;
    if (!parse_node_path(path, &address))
        return false;
    // The root is the application, not part of a window, so it is found without any lock and its
    // `node` stays unset. Callers must test `root` before they use `node`.
    if (address.root) {
        found->root = true;
        return true;
    }
    std::shared_ptr<WindowEntry> entry;
    {
        std::lock_guard<std::mutex> lock(fWindowsLock);
        // Paths name a window by its display id, not by the pointer that keys the map. The entry
        // is copied out so that fWindowsLock is free again before the possibly long wait in
        // _LockWindow.
        for (auto& [window, candidate] : fWindows) {
            if (window->DisplayId() == address.window)
                entry = candidate;
        }
    }
    if (entry == nullptr || !_LockWindow(entry))
        return false;
    // Set before the node is resolved: when the path leads to no view or row, the destructor of
    // `found` still unlocks the window.
    found->fLocked = entry->window;
    return resolve_node(entry->window, address, &found->node);
}

// Works on a copy of the entries, so `visit` runs with only its own window locked and not
// fWindowsLock. A window that is gone or stays busy is left out of this round.
void AccessibleBus::ForEachShownWindow(const std::function<void(const Node&)>& visit)
{
    std::vector<std::shared_ptr<WindowEntry>> entries;
    {
        std::lock_guard<std::mutex> lock(fWindowsLock);
        for (auto& [window, entry] : fWindows)
            entries.push_back(entry);
    }
    // In the order the windows were made (their display ids grow).
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a->window->DisplayId() < b->window->DisplayId();
    });
    for (auto& entry : entries) {
        if (!_LockWindow(entry))
            continue;
        // No view and child -1 is how a Node names the window itself.
        if (!entry->window->IsHidden())
            visit(Node{entry->window, nullptr, -1});
        entry->window->Unlock();
    }
}

void AccessibleBus::Changed(BWindow* window, BView* view, AccessibleChange change)
{
    if (window == nullptr)
        return;
    // Tracked before the event is posted, so that a reader who asks for the new window's path at
    // once finds it.
    if (change == AccessibleChange::WindowShown)
        _Track(window);
    // The events are built here, on the caller's thread, which is where the views are read; only
    // finished copies cross to the bus thread.
    _Post(_EventsOf(window, view, change));
}

void AccessibleBus::RowsChanged(BWindow* window, BView* list, AccessibleChange change, int32 row,
                                int32 count)
{
    // A window not shown yet is filled before readers know of it (the
    // station list's thousands of rows): nothing to tell.
    if (window == nullptr || list == nullptr || row < 0 || count <= 0 || window->IsHidden())
        return;
    std::vector<Event> events;
    std::string listPath = node_path(Node{window, list, -1});
    if (change == AccessibleChange::RowExpanded) {
        // For a list that is no BListView, or a row it does not have, `events` stays empty and
        // _Post ignores it.
        auto* rows = dynamic_cast<BListView*>(list);
        BListItem* item = rows != nullptr ? rows->ItemAt(row) : nullptr;
        if (item != nullptr)
            events.push_back({node_path(Node{window, list, row}), kObjectEvents, "StateChanged",
                              "expanded", item->IsExpanded() ? 1 : 0, 0, "", ""});
        _Post(std::move(events));
        return;
    }
    const char* minor = change == AccessibleChange::RowsAdded ? "add" : "remove";
    // 64 rows still give 64 events; 65 give a single one with index -1 and no child.
    if (count > kMostRowEvents) {
        // Too many to tell one by one (a list filled or emptied at once):
        // the reader reads the children again.
        events.push_back(
            {listPath, kObjectEvents, "ChildrenChanged", minor, -1, 0, "", replies::kNullPath});
    } else {
        // Row 3 with a count of 2 tells of children 3 and 4, each with its own path.
        for (int32 i = row; i < row + count; i++)
            events.push_back({listPath, kObjectEvents, "ChildrenChanged", minor, i, 0, "",
                              node_path(Node{window, list, i})});
    }
    _Post(std::move(events));
}

void AccessibleBus::TextEdited(BWindow* window, BView* view, int32 at, const char* removed,
                               const char* inserted)
{
    // Told only in the window being used, as the other texts are; a
    // reader asked later reads the text as it is.
    if (window == nullptr || view == nullptr || !window->IsActive() || at < 0)
        return;
    Node node{window, view, -1};
    std::string text = node_text(node);
    // `at` counts bytes, the event counts characters. In "Zürich" the byte offset 3 lies behind
    // "Zü", which gives 2. Only the text before the edit is measured, and the edit does not alter
    // that part.
    int32 where = utf8_length(text.substr(0, size_t(at)));
    std::string path = node_path(node);
    std::vector<Event> events;
    // The deletion goes first, so that a replacement can be applied to a reader's copy in the
    // order told. `removed` and `inserted` must not be null; an empty string means nothing on that
    // side.
    if (removed[0] != '\0')
        events.push_back({path, kObjectEvents, "TextChanged", "delete", where, utf8_length(removed),
                          removed, ""});
    if (inserted[0] != '\0')
        events.push_back({path, kObjectEvents, "TextChanged", "insert", where,
                          utf8_length(inserted), inserted, ""});
    _Post(std::move(events));
}

void AccessibleBus::_Post(std::vector<Event> events)
{
    if (events.empty())
        return;
    // Held across the Post, so Disconnect cannot clear fPostTo and stop the thread while an event
    // is being handed over.
    std::lock_guard<std::mutex> lock(fPostLock);
    if (fPostTo != nullptr)
        fPostTo->Post([this, events = std::move(events)] { _Send(events); });
}

// Remembers `text` and returns what was remembered before, which is empty for a view met the first
// time.
std::string AccessibleBus::_SwapText(BWindow* window, BView* view, std::string text)
{
    std::lock_guard<std::mutex> lock(fTextsLock);
    std::string& kept = fTexts[{window, view}];
    kept.swap(text);
    return text;
}

// Turns one change into the signals it is told by, in the order they are sent. `view` may be null
// for changes of the window itself; `window` must not be.
std::vector<AccessibleBus::Event> AccessibleBus::_EventsOf(BWindow* window, BView* view,
                                                           AccessibleChange change)
{
    std::vector<Event> events;
    Node node{window, view, -1};
    std::string path = node_path(node);
    switch (change) {
    case AccessibleChange::Focus:
        events.push_back({path, kObjectEvents, "StateChanged", "focused", 1, 0, "", ""});
        events.push_back({path, kFocusEvents, "Focus", "", 0, 0, "", ""});
        break;
    case AccessibleChange::State:
        // Check boxes and sliders are controls too, so the general BControl case has to come last
        // or it would take them.
        if (auto* box = dynamic_cast<BCheckBox*>(view))
            events.push_back({path, kObjectEvents, "StateChanged", "checked",
                              box->Value() != B_CONTROL_OFF ? 1 : 0, 0, "", ""});
        else if (dynamic_cast<BSlider*>(view) != nullptr)
            events.push_back(
                {path, kObjectEvents, "PropertyChange", "accessible-value", 0, 0, "", ""});
        else if (auto* control = dynamic_cast<BControl*>(view))
            events.push_back({path, kObjectEvents, "StateChanged", "sensitive",
                              control->IsEnabled() ? 1 : 0, 0, "", ""});
        break;
    case AccessibleChange::Selection: {
        if (auto* menu = dynamic_cast<BMenu*>(view)) {
            // The highlighted item of an open menu is where the keyboard is.
            for (int32 i = 0; i < menu->CountItems(); i++) {
                if (!menu->ItemAt(i)->IsSelected())
                    continue;
                std::string item = node_path(Node{window, view, i});
                events.push_back({item, kObjectEvents, "StateChanged", "focused", 1, 0, "", ""});
                events.push_back({item, kFocusEvents, "Focus", "", 0, 0, "", ""});
                events.push_back({item, kObjectEvents, "StateChanged", "selected", 1, 0, "", ""});
            }
            break;
        }
        // Besides the list's own event, only the first selected child is named.
        events.push_back({path, kObjectEvents, "SelectionChanged", "", 0, 0, "", ""});
        std::vector<int32> selected = node_selected_children(node);
        if (!selected.empty())
            events.push_back({node_path(Node{window, view, selected[0]}), kObjectEvents,
                              "StateChanged", "selected", 1, 0, "", ""});
        break;
    }
    case AccessibleChange::Text:
    case AccessibleChange::Name: {
        // What changes in a window in the background (a new temperature
        // at every update) is announced only in the window being used;
        // a reader asked later reads the new text anyway.
        std::string text = change == AccessibleChange::Text ? node_text(node) : std::string();
        // Swapped before the test for the active window, so the kept text follows changes in the
        // background too. If "12" becomes "13" unseen and then "14" in the active window, the
        // reader is told that "13" goes and "14" comes.
        std::string old = change == AccessibleChange::Text ? _SwapText(window, view, text) : "";
        if (!window->IsActive())
            break;
        if (change == AccessibleChange::Text) {
            if (old == text)
                break;
            // The old text goes and the new one comes, as a reader keeps
            // its copy.
            if (!old.empty())
                events.push_back(
                    {path, kObjectEvents, "TextChanged", "delete", 0, utf8_length(old), old, ""});
            if (!text.empty())
                events.push_back(
                    {path, kObjectEvents, "TextChanged", "insert", 0, utf8_length(text), text, ""});
        }
        // A name of its own does not change with the text.
        if (change == AccessibleChange::Text && view != nullptr && !view->AccessibleName().empty())
            break;
        // Reached by a change of name, and by a change of text in a view without a name of its
        // own.
        std::string name = node_name(node);
        events.push_back(
            {path, kObjectEvents, "PropertyChange", "accessible-name", 0, 0, name, ""});
        break;
    }
    case AccessibleChange::Caret:
        if (window->IsActive())
            events.push_back(
                {path, kObjectEvents, "TextCaretMoved", "", node_caret(node), 0, "", ""});
        break;
    case AccessibleChange::Shown: {
        int32 shown = view != nullptr && !view->IsHidden() ? 1 : 0;
        events.push_back({path, kObjectEvents, "StateChanged", "visible", shown, 0, "", ""});
        events.push_back({path, kObjectEvents, "StateChanged", "showing", shown, 0, "", ""});
        break;
    }
    case AccessibleChange::Description:
        events.push_back({path, kObjectEvents, "PropertyChange", "accessible-description", 0, 0,
                          node_description(node), ""});
        break;
    case AccessibleChange::ViewAdded:
    case AccessibleChange::ViewRemoved: {
        // Told by the parent, with where the child is (still, when it goes);
        // a window not shown yet is being built.
        Node parent;
        if (view == nullptr || window->IsHidden() || !node_parent(node, &parent))
            break;
        events.push_back({node_path(parent), kObjectEvents, "ChildrenChanged",
                          change == AccessibleChange::ViewAdded ? "add" : "remove",
                          node_index_in_parent(node), 0, "", path});
        break;
    }
    case AccessibleChange::RowsAdded:
    case AccessibleChange::RowsRemoved:
    case AccessibleChange::RowExpanded:
        break; // RowsChanged

    case AccessibleChange::WindowShown:
        events.push_back({kRootPath, kObjectEvents, "ChildrenChanged", "add", 0, 0, "", path});
        events.push_back({path, kWindowEvents, "Create", "", 0, 0, node_name(node), ""});
        break;
    case AccessibleChange::WindowHidden:
        events.push_back({kRootPath, kObjectEvents, "ChildrenChanged", "remove", 0, 0, "", path});
        events.push_back({path, kWindowEvents, "Destroy", "", 0, 0, node_name(node), ""});
        break;
    case AccessibleChange::WindowActivated:
    case AccessibleChange::WindowDeactivated: {
        bool active = change == AccessibleChange::WindowActivated;
        events.push_back({path, kWindowEvents, active ? "Activate" : "Deactivate", "", 0, 0,
                          node_name(node), ""});
        events.push_back(
            {path, kObjectEvents, "StateChanged", "active", active ? 1 : 0, 0, "", ""});
        break;
    }
    }
    return events;
}

void AccessibleBus::_Send(std::vector<Event> events)
{
    // Events can still be queued when the connection failed or was torn down; they are dropped
    // here.
    if (Bus() == nullptr || fUniqueName.empty())
        return;
    for (const Event& event : events)
        _Emit(event);
}

void AccessibleBus::_Emit(const Event& event)
{
    const deskbar::SdBus& lib = Library();
    // Every event has the body (minor, detail1, detail2, any data,
    // properties), whatever its interface.
    if (!event.dataPath.empty())
        (void)lib.emit_signal(Bus(), event.path.c_str(), event.interface, event.member, "siiva{sv}",
                              event.minor.c_str(), event.detail1, event.detail2, "(so)",
                              fUniqueName.c_str(), event.dataPath.c_str(), 0);
    else
        (void)lib.emit_signal(Bus(), event.path.c_str(), event.interface, event.member, "siiva{sv}",
                              event.minor.c_str(), event.detail1, event.detail2, "s",
                              event.text.c_str(), 0);
}

} // namespace accessibility
