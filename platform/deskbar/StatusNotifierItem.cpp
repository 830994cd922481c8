// SPDX-License-Identifier: GPL-3.0-or-later
// The StatusNotifierItem: its bus name and object, and the following of the
// watcher. The menu's object is in StatusMenu.cpp.
#include "deskbar/StatusNotifierItem.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <strings.h>
#include <unistd.h>

#include "app/Message.h"
#include "deskbar/BusThread.h"
#include "deskbar/StatusIconTheme.h"
#include "interface/Point.h"
#include "support/Errors.h"

namespace deskbar
{

namespace
{

// Keeps the item registered with whichever watcher is running and answers hosts from fContent.
// _Setup puts the objects on the bus, asks for the name, follows the watcher and calls _Check; the
// answer goes through _SetReady to _Register, and that reply through _SetShown to the owner.
// SetContent posts to the bus thread, where _Publish swaps the content and signals what changed.
// Registration needs both a host and content, whichever comes last. Only the first look at the
// watcher is shared with a waiting thread, under fFirstLock.
constexpr char kWatcher[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
// Must be the path that _AddMenuObject registers: the Menu property sends hosts there, and
// LayoutUpdated is emitted from it.
constexpr char kMenuPath[] = "/MenuBar";

// The watcher coming, going or changing hands.
constexpr char kOwnerRule[] =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.kde.StatusNotifierWatcher'";
// Either signal only prompts _Check to ask again; their arguments are not read.
constexpr const char* kHostRules[] = {
    "type='signal',interface='org.kde.StatusNotifierWatcher',"
    "member='StatusNotifierHostRegistered'",
    "type='signal',interface='org.kde.StatusNotifierWatcher',"
    "member='StatusNotifierHostUnregistered'",
};

StatusNotifierItem* item_of(void* self)
{
    return static_cast<StatusNotifierItem*>(self);
}

} // namespace

StatusNotifierItem::StatusNotifierItem(const BMessenger& events)
    : fEvents(events)
    , fTheme(std::make_unique<StatusIconTheme>())
{
    char name[64];
    // The process id keeps the names of different processes apart: process 4711 gets
    // "org.kde.StatusNotifierItem-4711-1". The longest int still fits well within the buffer.
    snprintf(name, sizeof(name), "org.kde.StatusNotifierItem-%d-1", int(getpid()));
    fBusName = name;
}

// The thread is stopped first, so that no callback can run on a half-destroyed item. Without a
// thread there are no slots to release.
StatusNotifierItem::~StatusNotifierItem()
{
    if (fThread == nullptr)
        return;
    fThread->Stop();
    // The bus thread has ended: what it held of the bus goes before the bus.
    _ReleaseSlots();
    fThread.reset();
}

// Runs _Setup and _Lost through the bus thread. On failure fThread is empty again, which turns
// SetContent and the destructor into no-ops.
status_t StatusNotifierItem::Start()
{
    fThread = std::make_unique<BusThread>();
    status_t status = fThread->Start([this] { _Setup(); }, [this] { _Lost(); });
    if (status != B_OK) {
        fThread.reset();
        std::lock_guard<std::mutex> lock(fFirstLock);
        // No answer will come from the watcher, so WaitForWatcher must not sit out its timeout.
        fLooked = true;
    }
    return status;
}

// Blocks the caller until the first look at the watcher is settled or `timeout` microseconds have
// passed. True means that a host was there at that first look; a timeout gives false. Later
// changes do not alter the result, they arrive as kMsgStatusItemShown.
bool StatusNotifierItem::WaitForWatcher(bigtime_t timeout)
{
    std::unique_lock<std::mutex> lock(fFirstLock);
    fFirstLook.wait_for(lock, std::chrono::microseconds(timeout), [this] { return fLooked; });
    return fLooked && fFirstReady;
}

void StatusNotifierItem::SetContent(StatusContent content)
{
    if (fThread == nullptr)
        return;
    // The content becomes constant and shared before it crosses to the bus thread, so posting the
    // task copies a pointer and not the pictures.
    auto shared = std::make_shared<const StatusContent>(std::move(content));
    fThread->Post([this, shared] { _Publish(shared); });
}

// Needs fThread alive for its library, and must run before the bus is closed. It is called once
// the thread has ended, so no reply can arrive in the middle.
void StatusNotifierItem::_ReleaseSlots()
{
    const SdBus& lib = fThread->Library();
    for (sd_bus_slot* slot : fSlots)
        lib.slot_unref(slot);
    fSlots.clear();
    lib.slot_unref(fCheckCall);
    lib.slot_unref(fRegisterCall);
    fCheckCall = fRegisterCall = nullptr;
}

// The order matters: objects first, then the name, then the watcher. A host that finds the name
// can thus read the item at once.
void StatusNotifierItem::_Setup()
{
    const SdBus& lib = fThread->Library();
    sd_bus* bus = fThread->Bus();
    // Kept in a member because sd-bus refers to the table for as long as the object exists.
    // Properties marked CONST may be cached by hosts; changes of the others are announced by the
    // New signals from _Publish.
    fItemTable = {
        sd_bus_vtable_start(lib),
        SD_BUS_PROPERTY("Category", "s", _GetString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Id", "s", _GetString, 0, 0),
        SD_BUS_PROPERTY("Title", "s", _GetString, 0, 0),
        SD_BUS_PROPERTY("Status", "s", _GetString, 0, 0),
        SD_BUS_PROPERTY("IconName", "s", _GetString, 0, 0),
        SD_BUS_PROPERTY("IconPixmap", "a(iiay)", _GetIconPixmap, 0, 0),
        SD_BUS_PROPERTY("IconThemePath", "s", _GetString, 0, 0),
        SD_BUS_PROPERTY("AttentionIconName", "s", _GetString, 0, 0),
        SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", _GetIconPixmap, 0, 0),
        // No overlay; lxqt-panel asks and logs an error for a missing one.
        SD_BUS_PROPERTY("OverlayIconName", "s", _GetString, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", _GetIconPixmap, 0,
                        SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", _GetToolTip, 0, 0),
        SD_BUS_PROPERTY("ItemIsMenu", "b", _GetFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Menu", "o", _GetMenuPath, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("WindowId", "i", _GetZero, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("Activate", "ii", "", _Activate, 0),
        SD_BUS_METHOD("SecondaryActivate", "ii", "", _SecondaryActivate, 0),
        SD_BUS_METHOD("ContextMenu", "ii", "", _ContextMenu, 0),
        SD_BUS_METHOD("Scroll", "is", "", _Scroll, 0),
        SD_BUS_SIGNAL("NewTitle", "", 0),
        SD_BUS_SIGNAL("NewIcon", "", 0),
        SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
        SD_BUS_SIGNAL("NewToolTip", "", 0),
        SD_BUS_SIGNAL("NewStatus", "s", 0),
        SD_BUS_VTABLE_END,
    };
    // Without a runtime directory hosts have the pixmaps alone.
    (void)fTheme->SetTo(status_icon_theme_path(fBusName));
    sd_bus_slot* slot = nullptr;
    // `slot` is reused by the calls below and keeps its old value when one fails, so it is stored
    // only on success; otherwise one slot would be released twice.
    if (lib.add_object_vtable(bus, &slot, kItemPath, kItemInterface, fItemTable.data(), this) >= 0)
        fSlots.push_back(slot);
    _AddMenuObject();
    // The name is asked for first: the watcher, told of it later, finds it
    // owned already (the bus handles one connection's requests in order).
    (void)lib.request_name_async(bus, nullptr, fBusName.c_str(), 0, nullptr, nullptr);
    if (lib.add_match_async(bus, &slot, kOwnerRule, _OnOwnerChanged, nullptr, this) >= 0)
        fSlots.push_back(slot);
    for (const char* rule : kHostRules) {
        if (lib.add_match_async(bus, &slot, rule, _OnHostChanged, nullptr, this) >= 0)
            fSlots.push_back(slot);
    }
    // Comes after the matches, so that a watcher or host appearing while the question is under way
    // is still noticed.
    _Check();
}

// Ends the item's life on the bus: the owner hears that it is not shown, and a thread in
// WaitForWatcher is woken. fFirstReady is left alone, so an earlier answer still stands.
void StatusNotifierItem::_Lost()
{
    fReady = fRegistered = false;
    {
        std::lock_guard<std::mutex> lock(fFirstLock);
        fLooked = true;
    }
    fFirstLook.notify_all();
    _SetShown(false);
}

// Asks the watcher, without blocking, whether a host is registered; _OnCheckReply gets the answer.
void StatusNotifierItem::_Check()
{
    const SdBus& lib = fThread->Library();
    sd_bus* bus = fThread->Bus();
    // Dropping the slot cancels a question still open, so an older answer cannot overwrite a newer
    // one.
    lib.slot_unref(fCheckCall);
    fCheckCall = nullptr;
    if (bus == nullptr ||
        lib.call_method_async(bus, &fCheckCall, kWatcher, kWatcherPath,
                              "org.freedesktop.DBus.Properties", "Get", _OnCheckReply, this, "ss",
                              kWatcher, "IsStatusNotifierHostRegistered") < 0) {
        fCheckCall = nullptr;
        _SetReady(false);
    }
}

int StatusNotifierItem::_OnCheckReply(sd_bus_message* reply, void* self, sd_bus_error*)
{
    StatusNotifierItem* item = item_of(self);
    const SdBus& lib = item->fThread->Library();
    // An error (no watcher: ServiceUnknown) or a value that is not a bool
    // both mean no host to show the item.
    int ready = 0;
    // The property arrives wrapped in a variant. sd-bus stores a bool as an int, hence the type of
    // `ready`.
    if (lib.message_is_method_error(reply, nullptr) != 0 ||
        lib.message_read(reply, "v", "b", &ready) < 0)
        ready = 0;
    // The member is cleared before _SetReady runs, so that a later _Check or _ReleaseSlots does
    // not release the same slot again.
    sd_bus_slot* done = item->fCheckCall;
    item->fCheckCall = nullptr;
    lib.slot_unref(done); // sd-bus holds it until the callback returns
    item->_SetReady(ready != 0);
    return 0;
}

// Takes in each answer about the host. Becoming ready does not yet mean shown: that waits for the
// watcher's reply to _Register. Losing the host undoes the registration at once.
void StatusNotifierItem::_SetReady(bool ready)
{
    fReady = ready;
    if (!ready) {
        // Cancels a registration under way; its late reply would otherwise be taken for a current
        // one.
        fThread->Library().slot_unref(fRegisterCall);
        fRegisterCall = nullptr;
        fRegistered = false;
        _SetShown(false);
    } else if (!fRegistered && fRegisterCall == nullptr && fContent != nullptr) {
        // Skipped while registered or while a request is open, so repeated positive answers do not
        // register twice. Without content the first _Publish registers instead.
        _Register();
    }
    {
        std::lock_guard<std::mutex> lock(fFirstLock);
        // Only the first answer is kept for WaitForWatcher. After a first "no" and then a "yes",
        // fFirstReady stays false.
        if (!fLooked)
            fFirstReady = ready;
        fLooked = true;
    }
    fFirstLook.notify_all();
}

// Gives the watcher our bus name; _OnRegisterReply gets the result. Callers make sure that
// fContent is set, so hosts that read the item find something to show.
void StatusNotifierItem::_Register()
{
    const SdBus& lib = fThread->Library();
    sd_bus* bus = fThread->Bus();
    lib.slot_unref(fRegisterCall);
    fRegisterCall = nullptr;
    if (bus == nullptr ||
        lib.call_method_async(bus, &fRegisterCall, kWatcher, kWatcherPath, kWatcher,
                              "RegisterStatusNotifierItem", _OnRegisterReply, this, "s",
                              fBusName.c_str()) < 0) {
        // With no request open, the next _Publish or positive _Check tries again.
        fRegisterCall = nullptr;
        _SetShown(false);
    }
}

int StatusNotifierItem::_OnRegisterReply(sd_bus_message* reply, void* self, sd_bus_error*)
{
    StatusNotifierItem* item = item_of(self);
    const SdBus& lib = item->fThread->Library();
    sd_bus_slot* done = item->fRegisterCall;
    item->fRegisterCall = nullptr;
    lib.slot_unref(done);
    // An error reply leaves the item unregistered, and the next _Publish or positive _Check makes
    // another attempt.
    item->fRegistered = item->fReady && lib.message_is_method_error(reply, nullptr) == 0;
    item->_SetShown(item->fRegistered);
    return 0;
}

// Called when the watcher's name gets, loses or changes its owner. A new owner knows nothing of
// us, so the item starts over with _Check.
int StatusNotifierItem::_OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*)
{
    StatusNotifierItem* item = item_of(self);
    const SdBus& lib = item->fThread->Library();
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (lib.message_read(signal, "sss", &name, &before, &after) < 0)
        return 0;
    // Our registration was with the watcher that was there before.
    item->fRegistered = false;
    // The open request went to the former owner; its reply must not count as a registration with
    // the new one.
    lib.slot_unref(item->fRegisterCall);
    item->fRegisterCall = nullptr;
    // An empty new owner means that the name is now free, so there is nobody to ask.
    if (after == nullptr || after[0] == '\0')
        item->_SetReady(false);
    else
        item->_Check();
    return 0;
}

// One host leaving may still leave another, so the watcher is asked for the overall state.
int StatusNotifierItem::_OnHostChanged(sd_bus_message*, void* self, sd_bus_error*)
{
    item_of(self)->_Check();
    return 0;
}

// Tells the owner of changes only. The first call is sent whatever its value, so an owner also
// learns of a first "not shown".
void StatusNotifierItem::_SetShown(bool shown)
{
    if (fToldOnce && shown == fShown)
        return;
    fToldOnce = true;
    fShown = shown;
    BMessage message(kMsgStatusItemShown);
    message.AddBool("shown", shown);
    (void)fEvents.SendMessage(&message);
}

// Returns string literals, which lets _Publish keep the old status after the old content is gone
// and pass data() as a terminated string.
const char* status_notifier_status(const StatusContent* content)
{
    return content != nullptr && content->needsAttention ? "NeedsAttention" : "Active";
}

// Compares the new content with the old, swaps it in, and then signals the differences. The first
// content counts as changed throughout, but it normally leads to registration rather than signals,
// as _SetReady does not register without content.
void StatusNotifierItem::_Publish(std::shared_ptr<const StatusContent> content)
{
    const SdBus& lib = fThread->Library();
    sd_bus* bus = fThread->Bus();
    // Points into the old content, which the assignment to fContent may free; all comparisons must
    // come before it.
    const StatusContent* before = fContent.get();
    bool first = before == nullptr;
    bool menuChanged = first || before->menu != content->menu;
    bool iconChanged = first || before->icons != content->icons;
    bool toolTipChanged = first || before->toolTipTitle != content->toolTipTitle ||
                          before->toolTipText != content->toolTipText;
    bool titleChanged = first || before->title != content->title;
    bool attentionBefore = !first && before->needsAttention;
    // New pictures change the attention icon only while attention is asked for. Going from true to
    // false also counts, since the icon then disappears; false before and after does not, whatever
    // the pictures.
    bool attentionChanged =
        content->needsAttention != attentionBefore || (content->needsAttention && iconChanged);
    std::string_view statusBefore = status_notifier_status(before);
    fContent = std::move(content);
    std::string_view status = status_notifier_status(fContent.get());
    // The files are in place before any host hears of the new name.
    if (iconChanged)
        _WriteTheme();
    if (bus == nullptr)
        return;
    if (menuChanged) {
        // Raised before the signal, so a host that reads the layout in answer finds the announced
        // revision. The 0 names the root: the whole menu is to be read again.
        fRevision++;
        (void)lib.emit_signal(bus, kMenuPath, "com.canonical.dbusmenu", "LayoutUpdated", "ui",
                              fRevision, 0);
    }
    // The swap above comes first, so a host that reacts to a signal by reading the property gets
    // the new value.
    if (fRegistered) {
        if (iconChanged)
            (void)lib.emit_signal(bus, kItemPath, kItemInterface, "NewIcon", "");
        if (attentionChanged)
            (void)lib.emit_signal(bus, kItemPath, kItemInterface, "NewAttentionIcon", "");
        if (toolTipChanged)
            (void)lib.emit_signal(bus, kItemPath, kItemInterface, "NewToolTip", "");
        if (titleChanged && !first)
            (void)lib.emit_signal(bus, kItemPath, kItemInterface, "NewTitle", "");
        if (status != statusBefore)
            (void)lib.emit_signal(bus, kItemPath, kItemInterface, "NewStatus", "s", status.data());
    } else if (fReady && fRegisterCall == nullptr) {
        _Register();
    }
}

// Sets fIconName to the new set, or clears it when there is no theme directory, no picture or a
// write fails. IconName is then empty and hosts are left with IconPixmap.
void StatusNotifierItem::_WriteTheme()
{
    if (fTheme->Path().empty() || fContent->icons.empty() ||
        fTheme->Write(fContent->icons, fContent->id, &fIconName) != B_OK)
        fIconName.clear();
}

// Passes a click on to the owner with the position the host gave. Scroll builds its own message,
// as it has other fields.
void StatusNotifierItem::_Action(StatusAction action, int32 x, int32 y)
{
    BMessage message(kMsgStatusItemAction);
    message.AddInt32("action", int32(action));
    message.AddPoint("where", BPoint(float(x), float(y)));
    (void)fEvents.SendMessage(&message);
}

void StatusNotifierItem::_MenuEvent(int32 id, const char* event)
{
    // Hosts also report "hovered", "opened" and "closed"; only a click on
    // an entry that can be chosen does something.
    if (id <= 0 || !_HasItem(id) || std::string_view(event) != "clicked")
        return;
    const StatusMenuEntry& entry = fContent->menu[size_t(id) - 1];
    if (entry.separator || !entry.enabled)
        return;
    BMessage message(kMsgStatusMenuClicked);
    // Ids start at 1 and indices at 0, so id 3 is sent as index 2. Separators take up ids too, so
    // the index fits the content's menu as it stands.
    message.AddInt32("index", id - 1);
    (void)fEvents.SendMessage(&message);
}

// The item's object

int StatusNotifierItem::_GetString(sd_bus*, const char*, const char*, const char* property,
                                   sd_bus_message* reply, void* self, sd_bus_error*)
{
    StatusNotifierItem* item = item_of(self);
    const SdBus& lib = item->fThread->Library();
    const StatusContent* content = item->fContent.get();
    std::string_view name(property);
    // Stays empty for OverlayIconName, for AttentionIconName without attention, and for Id and
    // Title before the first content.
    const char* value = "";
    if (name == "Category")
        value = "ApplicationStatus";
    else if (name == "Status")
        value = status_notifier_status(content);
    else if (name == "Id" && content != nullptr)
        value = content->id.c_str();
    else if (name == "Title" && content != nullptr)
        value = content->title.c_str();
    else if (name == "IconThemePath")
        // The same for the item's life: lxqt-panel reads it only once.
        value = item->fTheme->Path().c_str();
    else if (name == "IconName")
        value = item->fIconName.c_str();
    else if (name == "AttentionIconName" && content != nullptr && content->needsAttention)
        value = item->fIconName.c_str();
    return lib.message_append_basic(reply, 's', value);
}

int StatusNotifierItem::_GetIconPixmap(sd_bus*, const char*, const char*, const char* property,
                                       sd_bus_message* reply, void* self, sd_bus_error*)
{
    StatusNotifierItem* item = item_of(self);
    const SdBus& lib = item->fThread->Library();
    const StatusContent* content = item->fContent.get();
    // The attention icon is there only while the item asks for attention.
    std::string_view name(property);
    bool shown = content != nullptr && name != "OverlayIconPixmap" &&
                 (name != "AttentionIconPixmap" || content->needsAttention);
    // The array is opened whether or not there is anything to show, as the property must have its
    // declared type; hidden icons give an empty one.
    int r = lib.message_open_container(reply, 'a', "(iiay)");
    if (shown) {
        for (const StatusPixmap& icon : item->fContent->icons) {
            if (r >= 0)
                r = lib.message_open_container(reply, 'r', "iiay");
            if (r >= 0)
                r = lib.message_append(reply, "ii", icon.width, icon.height);
            // The pixel data goes out as raw bytes, so its count is the size in bytes.
            if (r >= 0)
                r = lib.message_append_array(reply, 'y', icon.argb.data(), icon.argb.size());
            if (r >= 0)
                r = lib.message_close_container(reply);
        }
    }
    return r >= 0 ? lib.message_close_container(reply) : r;
}

int StatusNotifierItem::_GetToolTip(sd_bus*, const char*, const char*, const char*,
                                    sd_bus_message* reply, void* self, sd_bus_error*)
{
    StatusNotifierItem* item = item_of(self);
    const SdBus& lib = item->fThread->Library();
    const StatusContent* content = item->fContent.get();
    int r = lib.message_open_container(reply, 'r', "sa(iiay)ss");
    // The tooltip's own icon is left out: an empty name and a pixmap array with 0 elements.
    // Without content both texts are empty as well.
    if (r >= 0)
        r = lib.message_append(reply, "sa(iiay)ss", "", 0,
                               content != nullptr ? content->toolTipTitle.c_str() : "",
                               content != nullptr ? content->toolTipText.c_str() : "");
    return r >= 0 ? lib.message_close_container(reply) : r;
}

int StatusNotifierItem::_GetFalse(sd_bus*, const char*, const char*, const char*,
                                  sd_bus_message* reply, void* self, sd_bus_error*)
{
    // sd-bus reads an int for type 'b'; a one-byte C++ bool here would make it read past the
    // variable.
    int value = 0;
    return item_of(self)->fThread->Library().message_append_basic(reply, 'b', &value);
}

int StatusNotifierItem::_GetMenuPath(sd_bus*, const char*, const char*, const char*,
                                     sd_bus_message* reply, void* self, sd_bus_error*)
{
    return item_of(self)->fThread->Library().message_append_basic(reply, 'o', kMenuPath);
}

int StatusNotifierItem::_GetZero(sd_bus*, const char*, const char*, const char*,
                                 sd_bus_message* reply, void* self, sd_bus_error*)
{
    int32 value = 0;
    return item_of(self)->fThread->Library().message_append_basic(reply, 'i', &value);
}

// Common part of the three calls that carry a position. The reply does not wait for the owner to
// act on the message.
int StatusNotifierItem::_ActionCall(sd_bus_message* call, void* self, StatusAction action)
{
    StatusNotifierItem* item = item_of(self);
    const SdBus& lib = item->fThread->Library();
    int32 x = 0, y = 0;
    if (int r = lib.message_read(call, "ii", &x, &y); r < 0)
        return r;
    item->_Action(action, x, y);
    return lib.reply_method_return(call, "");
}

int StatusNotifierItem::_Activate(sd_bus_message* call, void* self, sd_bus_error*)
{
    return _ActionCall(call, self, StatusAction::Activate);
}

int StatusNotifierItem::_SecondaryActivate(sd_bus_message* call, void* self, sd_bus_error*)
{
    return _ActionCall(call, self, StatusAction::SecondaryActivate);
}

int StatusNotifierItem::_ContextMenu(sd_bus_message* call, void* self, sd_bus_error*)
{
    return _ActionCall(call, self, StatusAction::ContextMenu);
}

// Reports scrolling as an action with the host's delta unchanged, sign included.
int StatusNotifierItem::_Scroll(sd_bus_message* call, void* self, sd_bus_error*)
{
    StatusNotifierItem* item = item_of(self);
    const SdBus& lib = item->fThread->Library();
    int32 delta = 0;
    const char* orientation = nullptr;
    if (int r = lib.message_read(call, "is", &delta, &orientation); r < 0)
        return r;
    BMessage message(kMsgStatusItemAction);
    message.AddInt32("action", int32(StatusAction::Scroll));
    // The call carries no position, so the field is filled with the origin to keep the message's
    // shape.
    message.AddPoint("where", BPoint(0, 0));
    message.AddInt32("delta", delta);
    // Scroll's orientation is "vertical" or "horizontal"; hosts differ in
    // case.
    message.AddBool("vertical",
                    orientation == nullptr || strcasecmp(orientation, "horizontal") != 0);
    (void)item->fEvents.SendMessage(&message);
    return lib.reply_method_return(call, "");
}

} // namespace deskbar
