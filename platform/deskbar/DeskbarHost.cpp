// SPDX-License-Identifier: GPL-3.0-or-later
// The tray item host: one process per item, started by BDeskbar::AddItem.
// It makes the view through the program's instantiate_deskbar_item, puts
// it on a "Deskbar" shelf view in a tray icon window, and serves the item's
// socket on a thread of its own until the item is removed.
//
// The window docks into the XEmbed tray, unless a StatusNotifierItem
// watcher with a host is on the session bus and the view is a BTrayItem:
// then the item is published on the bus and the window stays hidden. The
// view lives in that window either way, so it keeps its state, timers and
// open windows when the item moves between the two forms (the watcher
// coming, going or restarting).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/Application.h"
#include "app/QuitSignals.h"
#include "app/Message.h"
#include "app/MessageRunner.h"
#include "deskbar/Deskbar.h"
#include "deskbar/HostSocket.h"
#include "deskbar/StatusNotifierItem.h"
#include "deskbar/TrayContent.h"
#include "deskbar/TrayItem.h"
#include "deskbar/TrayToolTip.h"
#include "interface/Dragger.h"
#include "interface/InterfaceDefs.h"
#include "interface/MenuItem.h"
#include "interface/PopUpMenu.h"
#include "interface/Screen.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "kernel/OS.h"
#include "server/DisplayServer.h"
#include "support/Errors.h"

namespace
{

constexpr char kDeskbarSignature[] = "application/x-vnd.Nimbolo-TrayHost";
constexpr float kStandInMargin = 4;
constexpr bigtime_t kDockWait = 1000000;
// The largest slot a tray item grows to (its pictures' size).
constexpr float kMaxItemSize = 48;
// How long the start waits for the session bus to tell whether a watcher
// with a host is there (a private bus answers within milliseconds).
constexpr bigtime_t kWatcherWait = 1000000;
// An item that has not settled is looked at again this often, and handed
// over as it is after kLongestHold (a slow page of a later stage need not
// hide what the first one brought).
constexpr bigtime_t kSettleCheck = 100000;
constexpr bigtime_t kLongestHold = 5000000;
constexpr uint32 kMsgCheckSettled = four_cc("_TIS");

// The tray's shelf: an item that can draw itself at any size (a
// BTrayItem) takes the size and shape of the tray's slot, each side from
// the item's own size up to kMaxItemSize; other items, and any item in a
// slot larger than that, stay in the middle of the slot. The shelf wears
// the colour of the tray it is docked in. The icon window docks again
// whenever a tray starts, and the new tray may have another colour (a
// stand-in has the panel colour), so each time the window is shown again
// the shelf looks at the tray's colour and passes a change on to its item.
class TrayShelf : public BView
{
public:
    explicit TrayShelf(BRect frame)
        : BView(frame, "Deskbar", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS)
    {
    }
    void FrameResized(float, float) override { Centre(); }
    // The item at its size for the slot, in the slot's middle.
    void Centre()
    {
        BView* item = ChildAt(0);
        if (item == nullptr)
            return;
        BRect bounds = Bounds();
        if (dynamic_cast<BTrayItem*>(item) != nullptr) {
            if (fItemSize < 0)
                fItemSize = item->Bounds().Width();
            float width = std::clamp(bounds.Width(), fItemSize, kMaxItemSize - 1);
            float height = std::clamp(bounds.Height(), fItemSize, kMaxItemSize - 1);
            if (item->Bounds().Width() != width || item->Bounds().Height() != height)
                item->ResizeTo(width, height);
        }
        item->MoveTo(std::max(0.0f, std::floor((bounds.Width() - item->Bounds().Width()) / 2)),
                     std::max(0.0f, std::floor((bounds.Height() - item->Bounds().Height()) / 2)));
    }
    // Takes `color` and hands it to the item the way it got its first one:
    // an item reads its parent's colour when it is attached (and draws its
    // image from it), so it is attached again.
    void TakeColor(rgb_color color)
    {
        if (color == ViewColor())
            return;
        SetViewColor(color);
        Invalidate();
        BView* item = ChildAt(0);
        if (item == nullptr)
            return;
        RemoveChild(item);
        AddChild(item);
        Centre();
    }

    void CheckTray()
    {
        rgb_color color;
        status_t status =
            display::DisplayServer::Get()->TrayBackground(Window()->DisplayId(), &color);
        if (status == B_NAME_NOT_FOUND)
            TakeColor(ui_color(B_PANEL_BACKGROUND_COLOR)); // a stand-in again
        else if (status == B_OK)
            TakeColor(color);
        // B_BUSY: docking, the tray's colour follows.
    }

private:
    float fItemSize = -1; // the item's own (smallest) size, in frame units
};

// The tray icon's window: told by the display each time it is shown in a
// tray or as a stand-in, it has its shelf look at the colour. With a
// StatusNotifierItem it hands the item's content over whenever the item
// says it changed and has settled (the first content at once), hides
// while the item is shown on the bus and shows (docks) again while it is
// not, and passes the bus host's requests on. In the XEmbed tray it shows
// the item's tooltip while the pointer rests on the icon.
class TrayWindow : public BWindow
{
public:
    explicit TrayWindow(BRect frame, const char* title)
        : BWindow(frame, title, B_NO_BORDER_WINDOW_LOOK, B_TRAY_ICON_WINDOW_FEEL,
                  B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
                      B_NOT_CLOSABLE | B_AVOID_FOCUS)
        , fToolTip(this)
    {
    }
    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        // The pointer's ways over the icon, before the item sees them.
        if (message->what == B_MOUSE_MOVED) {
            int32 transit = B_INSIDE_VIEW;
            (void)message->FindInt32("be:transit", &transit);
            if (transit == B_EXITED_VIEW || transit == B_OUTSIDE_VIEW)
                fToolTip.PointerLeft();
            else if (_Item() != nullptr && transit == B_ENTERED_VIEW)
                fToolTip.PointerEntered();
            else if (_Item() != nullptr)
                fToolTip.PointerMoved();
        } else if (message->what == B_MOUSE_DOWN) {
            fToolTip.ButtonPressed();
        }
        BWindow::DispatchMessage(message, handler);
    }
    void SetShelf(TrayShelf* shelf) { fShelf = shelf; }
    void SetStatusItem(deskbar::StatusNotifierItem* status) { fStatus = status; }
    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case display::kMsgTrayChanged:
            if (fShelf != nullptr)
                fShelf->CheckTray();
            break;
        case kMsgTrayItemChanged:
            if (fHeldSince < 0)
                fHeldSince = system_time();
            _HandOver();
            _Describe();
            // A tip shown tells the new words.
            if (fToolTip.IsShown())
                _ShowToolTip();
            break;
        case kMsgCheckSettled:
            if (message->GetBool("behind", false)) {
                fAwaitingQueue = false;
                fQueueDrained = fHeldSince >= 0;
            } else {
                fSettleRunner.reset();
            }
            if (fHeldSince >= 0)
                _HandOver();
            break;
        case deskbar::kMsgStatusItemShown: {
            bool shown = false;
            (void)message->FindBool("shown", &shown);
            if (shown && !IsHidden()) {
                fToolTip.Hide();
                Hide();
            } else if (!shown && IsHidden())
                Show();
            break;
        }
        case deskbar::kMsgStatusItemAction:
            _Action(message);
            break;
        case deskbar::kMsgStatusMenuClicked:
            _MenuClicked(message);
            break;
        case deskbar::kMsgShowToolTip:
            if (fToolTip.IsDue(message))
                _ShowToolTip();
            break;
        default:
            BWindow::MessageReceived(message);
            break;
        }
    }

private:
    // Hands the item's content to the StatusNotifierItem once the item has
    // settled, or after the first change held longest; else looks again
    // soon.
    void _HandOver()
    {
        BView* view = _Item();
        auto* item = dynamic_cast<BTrayItem*>(view);
        if (fStatus == nullptr || item == nullptr) {
            fHeldSince = -1;
            return;
        }
        if (fHandedOver && system_time() - fHeldSince < kLongestHold) {
            if (!item->TrayIsSettled()) {
                fQueueDrained = false;
                if (fSettleRunner == nullptr) {
                    BMessage check(kMsgCheckSettled);
                    fSettleRunner =
                        std::make_unique<BMessageRunner>(BMessenger(this), &check, kSettleCheck, 1);
                }
                return;
            }
            // The update has ended (or pauses), but what it posted before
            // may still wait in this window's queue, each message a change
            // of its own: hand over once those have been handled.
            if (fAwaitingQueue)
                return;
            if (!fQueueDrained && IsMessageWaiting()) {
                BMessage behind(kMsgCheckSettled);
                behind.AddBool("behind", true);
                if (PostMessage(&behind) == B_OK) {
                    fAwaitingQueue = true;
                    return;
                }
            }
        }
        fAwaitingQueue = false;
        fQueueDrained = false;
        fSettleRunner.reset();
        fHeldSince = -1;
        fHandedOver = true;
        fStatus->SetContent(deskbar::tray_status_content(view, item));
    }
    // The item's view, when it is a BTrayItem.
    BView* _Item() const
    {
        BView* view = fShelf != nullptr ? fShelf->ChildAt(0) : nullptr;
        return dynamic_cast<BTrayItem*>(view) != nullptr ? view : nullptr;
    }
    void _Action(BMessage* message)
    {
        auto* item = dynamic_cast<BTrayItem*>(_Item());
        int32 action = 0;
        BPoint where;
        if (item == nullptr || message->FindInt32("action", &action) != B_OK ||
            message->FindPoint("where", &where) != B_OK)
            return;
        // The host's point is in the screen's pixels; menus open in units.
        display::Scale scale = display::DisplayServer::Get()->DisplayScale();
        where = BPoint(float(scale.UnitAt(int32(where.x))), float(scale.UnitAt(int32(where.y))));
        switch (deskbar::StatusAction(action)) {
        case deskbar::StatusAction::Activate:
            item->TrayActivate(where);
            break;
        case deskbar::StatusAction::SecondaryActivate:
            item->TraySecondaryActivate(where);
            break;
        case deskbar::StatusAction::ContextMenu:
            item->TrayContextMenu(where);
            break;
        case deskbar::StatusAction::Scroll:
            item->TrayScroll(message->GetInt32("delta", 0),
                             message->GetBool("vertical", true) ? TrayScrollAxis::Vertical
                                                                : TrayScrollAxis::Horizontal);
            break;
        }
    }
    void _ShowToolTip()
    {
        BView* view = _Item();
        if (view == nullptr || IsHidden())
            return;
        // The same words a StatusNotifierItem host shows.
        std::string title;
        std::string text;
        dynamic_cast<BTrayItem*>(view)->GetTrayToolTip(&title, &text);
        fToolTip.Show(view->ConvertToScreen(view->Bounds()), title, text);
    }
    // A reader hears the tooltip's words as the icon's description.
    void _Describe()
    {
        BView* view = _Item();
        if (view == nullptr)
            return;
        std::string title;
        std::string text;
        dynamic_cast<BTrayItem*>(view)->GetTrayToolTip(&title, &text);
        if (!title.empty() && !text.empty())
            title += "\n";
        SetAccessibleDescription((title + text).c_str());
    }
    void _MenuClicked(BMessage* message)
    {
        auto* item = dynamic_cast<BTrayItem*>(_Item());
        BPopUpMenu* menu = item != nullptr ? item->TrayMenu() : nullptr;
        int32 index = -1;
        if (menu == nullptr || message->FindInt32("index", &index) != B_OK)
            return;
        // The bus host showed the content handed over last; an entry that
        // is gone or was changed meanwhile is not invoked.
        BMenuItem* entry = menu->ItemAt(index);
        if (entry != nullptr && entry->IsEnabled() &&
            dynamic_cast<BSeparatorItem*>(entry) == nullptr)
            (void)entry->Invoke();
    }

    TrayShelf* fShelf = nullptr;
    deskbar::StatusNotifierItem* fStatus = nullptr;
    deskbar::TrayToolTip fToolTip;
    bool fHandedOver = false;  // the first content went to fStatus
    bigtime_t fHeldSince = -1; // the first change not handed over yet
    bool fAwaitingQueue = false; // a look behind the queued messages is on its way
    bool fQueueDrained = false;  // and has come, since the item settled
    std::unique_ptr<BMessageRunner> fSettleRunner;
};

// The colour of the tray the window docks in, or `otherwise` when no tray
// runs or the window is not docked within a second.
rgb_color tray_color(BWindow* window, rgb_color otherwise)
{
    display::DisplayServer* server = display::DisplayServer::Get();
    bigtime_t deadline = system_time() + kDockWait;
    rgb_color color;
    for (;;) {
        status_t status = server->TrayBackground(window->DisplayId(), &color);
        if (status == B_OK)
            return color;
        if (status != B_BUSY || system_time() >= deadline)
            return otherwise;
        snooze(10000);
    }
}

void serve(deskbar::HostListener* listener)
{
    std::string request;
    for (;;) {
        int connection = listener->Accept(&request);
        if (connection < 0)
            return;
        if (request == "remove") {
            // Gone for HasItem before the caller hears "ok".
            listener->Close();
            deskbar::HostListener::Reply(connection, "ok");
            be_app->PostMessage(B_QUIT_REQUESTED);
            return;
        }
        deskbar::HostListener::Reply(connection,
                                     request == "has" || request == "ping" ? "yes" : "?");
    }
}

} // namespace

bool run_deskbar_host_if_asked(int argc, char** argv, int* exitStatus)
{
    if (argc < 2 || argv == nullptr || strcmp(argv[1], kDeskbarHostArgument) != 0)
        return false;
    int readyFd = deskbar::host_report_fd(argc, argv);
    // The program exports its item maker (linked with -rdynamic).
    void* self = dlopen(nullptr, RTLD_NOW);
    void* symbol = self != nullptr ? dlsym(self, "instantiate_deskbar_item") : nullptr;
    if (symbol == nullptr) {
        deskbar::write_host_status(readyFd, B_NAME_NOT_FOUND);
        *exitStatus = 1;
        return true;
    }
    *exitStatus = run_deskbar_host(reinterpret_cast<BView* (*)()>(symbol), readyFd);
    return true;
}

int run_deskbar_host(BView* (*instantiate)(), int readyFd)
{
    // The X connection is made while the application object is set up.
    display::DisplayServer::Prepare();
    auto* app = new BApplication(kDeskbarSignature);
    (void)quit_on_signals();
    // Without a display the item could be nowhere to be seen.
    if (display::DisplayServer::Get()->Kind() != display::BackendKind::X11) {
        deskbar::write_host_status(readyFd, B_UNSUPPORTED);
        delete app;
        return 1;
    }
    BView* view = instantiate();
    if (view == nullptr) {
        deskbar::write_host_status(readyFd, B_NAME_NOT_FOUND);
        delete app;
        return 1;
    }
    std::string path;
    status_t status = deskbar::host_socket_path("tray", view->Name(), &path);
    deskbar::HostListener listener;
    if (status == B_OK)
        status = listener.Listen(path);
    if (status != B_OK) {
        delete view;
        deskbar::write_host_status(readyFd, status);
        delete app;
        return 1;
    }

    BRect bounds = view->Bounds();
    BRect screen = BScreen().Frame();
    BRect frame(screen.right - bounds.Width() - kStandInMargin,
                screen.bottom - bounds.Height() - kStandInMargin, screen.right - kStandInMargin,
                screen.bottom - kStandInMargin);
    auto* window = new TrayWindow(frame, view->Name());
    // The item's parent is the tray's own shelf, in the tray's colour. The
    // view takes it when it is attached, so it is attached once the window
    // is docked (or known to stand in for a missing tray).
    auto* shelf = new TrayShelf(window->Bounds());
    shelf->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    window->AddChild(shelf);
    window->SetShelf(shelf);
    view->MoveTo(0, 0);
    view->SetResizingMode(B_FOLLOW_NONE);
    // An item that draws at any size is told when the slot resizes it.
    if (dynamic_cast<BTrayItem*>(view) != nullptr)
        view->SetFlags(view->Flags() | B_FRAME_EVENTS);
    // The tray offers no drags: a handle would only hide part of the icon.
    for (int32 i = 0; i < view->CountChildren(); i++) {
        if (auto* dragger = dynamic_cast<BDragger*>(view->ChildAt(i)))
            dragger->Hide();
    }

    // The bus is looked at before anything is shown, so that an item the
    // bus host shows never flashes up in the XEmbed tray.
    std::unique_ptr<deskbar::StatusNotifierItem> statusItem;
    if (dynamic_cast<BTrayItem*>(view) != nullptr) {
        statusItem = std::make_unique<deskbar::StatusNotifierItem>(BMessenger(window));
        if (statusItem->Start() != B_OK)
            statusItem.reset();
    }
    window->SetStatusItem(statusItem.get());
    if (statusItem != nullptr && statusItem->WaitForWatcher(kWatcherWait)) {
        // Attached at once: its first picture goes to the bus. The window
        // runs hidden; it docks only if the bus host goes away.
        shelf->AddChild(view);
        shelf->Centre();
        window->Hide();
        window->Show();
    } else {
        window->Show();
        rgb_color trayColor = tray_color(window, ui_color(B_PANEL_BACKGROUND_COLOR));
        if (window->Lock()) {
            shelf->TakeColor(trayColor);
            shelf->Invalidate();
            shelf->AddChild(view);
            shelf->Centre();
            window->Unlock();
        }
    }
    thread_id windowThread = window->Thread();

    std::thread server(serve, &listener);
    deskbar::write_host_status(readyFd, B_OK);
    app->Run();
    // The view may write its settings, or show an error box, on its way out.
    BApplication::WaitForWindowsToEnd(windowThread);
    listener.Close();
    server.join();
    // Off the bus only now: the window used it to the end.
    statusItem.reset();
    delete app;
    return 0;
}
