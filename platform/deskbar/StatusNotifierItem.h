// SPDX-License-Identifier: GPL-3.0-or-later
// The tray item as a StatusNotifierItem: the form that KDE Plasma, GNOME's
// AppIndicator extension, waybar, XFCE and most panels of today show. The
// item is an object on the session bus that the panel (the host) draws
// itself from the pictures, tooltip and menu the item publishes; a watcher
// (org.kde.StatusNotifierWatcher) tells hosts which items there are.
//
// The item owns the bus name org.kde.StatusNotifierItem-<pid>-1 with the
// object /StatusNotifierItem and its menu, a com.canonical.dbusmenu object
// at /MenuBar. It follows the watcher: whenever a watcher with a host is
// there (IsStatusNotifierHostRegistered, the host signals, NameOwnerChanged
// for a watcher that comes, goes or restarts) it registers with it, and it
// tells its `events` messenger whether it is shown that way. The owner
// shows the item some other way (an XEmbed tray icon) while it is not.
//
// What the item shows is a StatusContent the owner hands over. Each new one
// is signalled for what it changes, once: NewIcon (pictures), NewToolTip,
// NewTitle, NewAttentionIcon and NewStatus, and the menu's LayoutUpdated;
// content equal to the last one signals nothing, since every signal makes
// hosts read the item and draw it again. The pictures are published twice:
// as IconPixmap, and as an icon theme of the item's own (IconThemePath,
// IconName; StatusIconTheme.h) for hosts that take only the largest
// pixmap and shrink it. While the owner asks for attention the same
// pictures are the attention icon (AttentionIconPixmap, AttentionIconName),
// which hosts show in NeedsAttention instead of the icon. What the host
// asks of the item (Activate, SecondaryActivate, ContextMenu, a menu entry
// clicked) comes to `events` as messages.
//
// Threads: the public methods may be called from any thread (one at a
// time); the bus is served by a BusThread of the item's own.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "app/Messenger.h"
#include "support/SupportDefs.h"

namespace deskbar
{

class BusThread;
class StatusIconTheme;

// To `events`, from the bus thread:
// bool "shown": registered with a watcher that has a host (true), or not
// (any more) (false).
constexpr uint32 kMsgStatusItemShown = four_cc("_SNS");
// The host's request, int32 "action" (a StatusAction) at the point "where"
// (screen coordinates in pixels, as the host gives them); a Scroll carries
// int32 "delta" (the host's steps, positive away from the user) and bool
// "vertical" instead, and the point (0, 0).
constexpr uint32 kMsgStatusItemAction = four_cc("_SNA");
// int32 "index": the menu entry the user chose in the host's menu.
constexpr uint32 kMsgStatusMenuClicked = four_cc("_SNM");

enum class StatusAction : int32 {
    Activate = 0,          // a primary click
    SecondaryActivate = 1, // a middle click
    ContextMenu = 2,       // the item is to pop its own menu up
    Scroll = 3,            // the wheel over the item
};

// A picture of the item: ARGB32 in network byte order (A, R, G, B bytes),
// straight alpha, rows from the top.
struct StatusPixmap {
    int32 width = 0;
    int32 height = 0;
    std::vector<uint8> argb;
    bool operator==(const StatusPixmap&) const = default;
};

struct StatusMenuEntry {
    std::string label;
    bool separator = false;
    bool enabled = true;
    bool checked = false; // shown with a check mark
    bool operator==(const StatusMenuEntry&) const = default;
};

struct StatusContent {
    std::string id;    // the program's, for hosts that keep settings per item
    std::string title; // its name as users know it
    std::vector<StatusPixmap> icons;
    std::string toolTipTitle;
    std::string toolTipText;
    std::vector<StatusMenuEntry> menu;
    bool needsAttention = false; // the owner asks for the user's attention
};

// The item's Status property for `content` (none yet: "Active").
const char* status_notifier_status(const StatusContent* content);

class StatusNotifierItem
{
public:
    explicit StatusNotifierItem(const BMessenger& events);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Connects to the session bus and starts following the watcher. B_OK,
    // or the error of BusThread::Start (no libsystemd, no session bus).
    [[nodiscard]] status_t Start();
    // Waits (at most `timeout` microseconds) for the first answer about the
    // watcher: true when a watcher with a host is there.
    bool WaitForWatcher(bigtime_t timeout);
    // What the item shows from now on.
    void SetContent(StatusContent content);

    // The item's bus name.
    const std::string& BusName() const { return fBusName; }

private:
    // Everything below runs on the bus thread.
    void _Setup();
    void _Lost();
    void _Check();
    void _SetReady(bool ready);
    void _Register();
    void _SetShown(bool shown);
    void _Publish(std::shared_ptr<const StatusContent> content);
    // Writes the pictures of fContent into the theme: fIconName.
    void _WriteTheme();
    void _Action(StatusAction action, int32 x, int32 y);
    void _MenuEvent(int32 id, const char* event);
    void _ReleaseSlots();

    static int _OnCheckReply(sd_bus_message* reply, void* self, sd_bus_error*);
    static int _OnRegisterReply(sd_bus_message* reply, void* self, sd_bus_error*);
    static int _OnOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*);
    static int _OnHostChanged(sd_bus_message* signal, void* self, sd_bus_error*);

    // The item's object (StatusNotifierItem.cpp).
    static int _GetString(sd_bus*, const char*, const char*, const char* property,
                          sd_bus_message* reply, void* self, sd_bus_error*);
    static int _GetIconPixmap(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                              void* self, sd_bus_error*);
    static int _GetToolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                           void* self, sd_bus_error*);
    static int _GetFalse(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                         void*, sd_bus_error*);
    static int _GetMenuPath(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                            void*, sd_bus_error*);
    static int _GetZero(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                        void*, sd_bus_error*);
    static int _ActionCall(sd_bus_message* call, void* self, StatusAction action);
    static int _Activate(sd_bus_message* call, void* self, sd_bus_error*);
    static int _SecondaryActivate(sd_bus_message* call, void* self, sd_bus_error*);
    static int _ContextMenu(sd_bus_message* call, void* self, sd_bus_error*);
    static int _Scroll(sd_bus_message* call, void*, sd_bus_error*);

    // The menu's object (StatusMenu.cpp).
    void _AddMenuObject();
    int _AppendItem(sd_bus_message* reply, int32 id, int32 depth,
                    const std::vector<std::string>& names) const;
    int _AppendProperties(sd_bus_message* reply, int32 id,
                          const std::vector<std::string>& names) const;
    bool _HasItem(int32 id) const;
    static int _GetLayout(sd_bus_message* call, void* self, sd_bus_error* error);
    static int _GetGroupProperties(sd_bus_message* call, void* self, sd_bus_error* error);
    static int _GetProperty(sd_bus_message* call, void* self, sd_bus_error* error);
    static int _Event(sd_bus_message* call, void* self, sd_bus_error* error);
    static int _EventGroup(sd_bus_message* call, void* self, sd_bus_error* error);
    static int _AboutToShow(sd_bus_message* call, void* self, sd_bus_error* error);
    static int _AboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error* error);
    static int _GetMenuUint(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                            void*, sd_bus_error*);
    static int _GetMenuString(sd_bus*, const char*, const char*, const char* property,
                              sd_bus_message* reply, void*, sd_bus_error*);
    static int _GetMenuThemePath(sd_bus*, const char*, const char*, const char*,
                                 sd_bus_message* reply, void*, sd_bus_error*);

    BMessenger fEvents;
    std::string fBusName;
    std::unique_ptr<BusThread> fThread;

    // The first look at the watcher, for WaitForWatcher.
    std::mutex fFirstLock;
    std::condition_variable fFirstLook;
    bool fLooked = false; // under fFirstLock
    bool fFirstReady = false;

    // Bus thread only.
    std::vector<sd_bus_vtable> fItemTable;
    std::vector<sd_bus_vtable> fMenuTable;
    std::vector<sd_bus_slot*> fSlots; // objects and matches, for the item's life
    sd_bus_slot* fCheckCall = nullptr;
    sd_bus_slot* fRegisterCall = nullptr;
    bool fReady = false;      // a watcher with a host is there
    bool fRegistered = false; // with that watcher
    bool fShown = false;      // as last told to fEvents
    bool fToldOnce = false;
    std::shared_ptr<const StatusContent> fContent;
    uint32 fRevision = 1; // of the menu's layout
    std::unique_ptr<StatusIconTheme> fTheme;
    std::string fIconName; // of fContent's pictures in fTheme; empty for none
};

} // namespace deskbar
