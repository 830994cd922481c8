// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/PopUpMenu.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "app/Message.h"
#include "interface/ModalWait.h"
#include "interface/Screen.h"
#include "interface/Window.h"
#include "server/DisplayServer.h"

namespace BPrivate
{

namespace
{

// The owner asks an open menu to close without a choice.
constexpr uint32 kMsgCloseMenu = four_cc("_PMC");
// Choose the item of int32 "index", as Enter on it would.
constexpr uint32 kMsgChooseItem = four_cc("_PMI");

} // namespace

// What the owner of an open menu and the menu's window share. Once `closed`
// is set the window no longer touches the menu.
struct MenuSession {
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    BMenuItem* chosen = nullptr;
    BMessenger window;
};

struct MenuOptions {
    bool deliversMessage = false;
    bool openAnyway = false;
    BRect clickToOpen;
    bool async = false;
    bool autoDestruct = false;
    bool buttonHeld = false;
    BPoint pointer; // screen coordinates, when the menu opens
};

// The pop-up window of an open menu: it gets all input while it is shown
// and applies the rules of BPopUpMenu::Go to it.
class MenuWindow final : public BWindow
{
public:
    MenuWindow(BPopUpMenu* menu, std::shared_ptr<MenuSession> session, BRect frame,
               const MenuOptions& options)
        : BWindow(frame, menu->Name() != nullptr ? menu->Name() : "menu", B_NO_BORDER_WINDOW_LOOK,
                  B_POPUP_MENU_WINDOW_FEEL,
                  B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE |
                      B_NOT_MINIMIZABLE | B_AVOID_FOCUS)
        , fMenu(menu)
        , fSession(std::move(session))
        , fOptions(options)
        , fTracking(options.buttonHeld)
    {
        AddChild(menu);
        // A menu that opens under the pointer shows the item there at once.
        menu->_Select(menu->_ItemAt(options.pointer - frame.LeftTop()));
    }

    ~MenuWindow() override { _Close(nullptr); }

    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        switch (message->what) {
        case B_MOUSE_DOWN:
        case B_MOUSE_UP:
        case B_MOUSE_MOVED:
            display::DisplayServer::Get()->NoteActivity();
            _Mouse(message);
            return;
        case B_KEY_DOWN:
            display::DisplayServer::Get()->NoteActivity();
            _Key(message);
            return;
        case B_KEY_UP:
        case B_MOUSE_WHEEL_CHANGED:
            display::DisplayServer::Get()->NoteActivity();
            return;
        case kMsgCloseMenu:
            display::DisplayServer::Get()->NoteActivity();
            _Finish(nullptr);
            return;
        case kMsgChooseItem: {
            int32 index = -1;
            message->FindInt32("index", &index);
            BMenuItem* item = fMenu != nullptr ? fMenu->ItemAt(index) : nullptr;
            if (item != nullptr && item->IsEnabled())
                _Finish(item);
            return;
        }
        default:
            BWindow::DispatchMessage(message, handler);
            return;
        }
    }

    // Asked by the application on its way out: close without a choice.
    bool QuitRequested() override
    {
        _Close(nullptr);
        return true;
    }

private:
    void _Mouse(BMessage* message)
    {
        if (fMenu == nullptr)
            return;
        BPoint where;
        if (message->FindPoint("where", &where) != B_OK)
            return;
        int32 buttons = 0;
        message->FindInt32("buttons", &buttons);
        BPoint local = fMenu->ConvertFromParent(where);
        bool inside = fMenu->Bounds().Contains(local);
        BMenuItem* under = inside ? fMenu->_ItemAt(local) : nullptr;
        BPoint screen = ConvertToScreen(where);

        switch (message->what) {
        case B_MOUSE_MOVED:
            if (fTracking && buttons == 0) {
                // The release came before the menu was on the screen (it
                // went to the window below): it chose nothing.
                fTracking = false;
                if (!fOptions.openAnyway && !fOptions.clickToOpen.Contains(screen)) {
                    _Finish(nullptr);
                    return;
                }
            }
            fMenu->_Select(under);
            break;
        case B_MOUSE_DOWN:
            if (!inside) {
                _Finish(nullptr);
                return;
            }
            fTracking = false;
            fPressed = true;
            fMenu->_Select(under);
            break;
        case B_MOUSE_UP:
            if (buttons != 0)
                break;
            if (fTracking) {
                fTracking = false;
                if (fOptions.clickToOpen.Contains(screen))
                    break; // a click that opened the menu: it stays open
                if (under != nullptr)
                    _Finish(under);
                else if (!fOptions.openAnyway)
                    _Finish(nullptr);
            } else if (fPressed) {
                fPressed = false;
                if (under != nullptr)
                    _Finish(under);
            }
            break;
        default:
            break;
        }
    }

    void _Key(BMessage* message)
    {
        if (fMenu == nullptr)
            return;
        const char* bytes = "";
        message->FindString("bytes", &bytes);
        if (bytes[0] == '\0' || bytes[1] != '\0')
            return;
        bool column = fMenu->Layout() == B_ITEMS_IN_COLUMN;
        switch (uint8(bytes[0])) {
        case B_ESCAPE:
            _Finish(nullptr);
            break;
        case B_UP_ARROW:
        case B_DOWN_ARROW:
            if (column)
                fMenu->_SelectNext(bytes[0] == B_UP_ARROW ? -1 : 1);
            break;
        case B_LEFT_ARROW:
        case B_RIGHT_ARROW:
            if (!column)
                fMenu->_SelectNext(bytes[0] == B_LEFT_ARROW ? -1 : 1);
            break;
        case B_ENTER:
        case B_SPACE:
            if (BMenuItem* item = fMenu->_Selected(); item != nullptr && item->IsEnabled())
                _Finish(item);
            break;
        default:
            break;
        }
    }

    // Closes the menu (with the item chosen, or none) and ends the window.
    void _Finish(BMenuItem* chosen)
    {
        _Close(chosen);
        Quit();
    }

    // Lets go of the menu: off the screen first, then the owner is told,
    // then the chosen item's message goes out, from a copy, as the owner
    // may delete the menu as soon as it knows that the menu is closed.
    void _Close(BMenuItem* chosen)
    {
        BPopUpMenu* menu = fMenu;
        if (menu == nullptr)
            return;
        fMenu = nullptr;
        BMessage delivery;
        BMessenger target;
        BHandler* replyTo = nullptr;
        bool deliver = chosen != nullptr && fOptions.deliversMessage &&
                       chosen->_PrepareInvoke(nullptr, &delivery);
        if (deliver) {
            target = chosen->Messenger();
            replyTo = chosen->HandlerForReply();
        }
        menu->_Chosen(chosen);
        menu->_Select(nullptr);
        if (!IsHidden())
            Hide();
        RemoveChild(menu);
        {
            std::lock_guard<std::mutex> lock(fSession->lock);
            fSession->closed = true;
            fSession->chosen = chosen;
        }
        fSession->changed.notify_all();
        if (fOptions.autoDestruct)
            delete menu;
        if (deliver)
            target.SendMessage(&delivery, replyTo);
    }

    BPopUpMenu* fMenu; // nullptr once closed
    std::shared_ptr<MenuSession> fSession;
    const MenuOptions fOptions;
    bool fTracking; // the button held when the menu opened is still down
    bool fPressed = false;
};

bool choose_open_menu_item(BMenu* menu, int32 index)
{
    auto* window = dynamic_cast<MenuWindow*>(menu != nullptr ? menu->Window() : nullptr);
    BMenuItem* item = menu != nullptr ? menu->ItemAt(index) : nullptr;
    if (window == nullptr || item == nullptr || !item->IsEnabled())
        return false;
    BMessage choose(kMsgChooseItem);
    choose.AddInt32("index", index);
    return window->PostMessage(&choose) == B_OK;
}

} // namespace BPrivate

using BPrivate::MenuSession;

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout)
{
    SetRadioMode(radioMode);
    if (labelFromMarked)
        SetLabelFromMarked(true);
}

BPopUpMenu::~BPopUpMenu()
{
    _CloseAndWait();
}

bool BPopUpMenu::IsOpen() const
{
    if (fSession == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(fSession->lock);
    return !fSession->closed;
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async)
{
    return _Go(where, deliversMessage, openAnyway, BRect(), async);
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
                          bool async)
{
    return _Go(where, deliversMessage, openAnyway, clickToOpen, async);
}

BMenuItem* BPopUpMenu::_Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
                           bool async)
{
    if (fSession != nullptr) {
        std::lock_guard<std::mutex> lock(fSession->lock);
        if (!fSession->closed)
            return nullptr;
    }
    int32 x, y;
    uint32 buttons = 0;
    display::DisplayServer::Get()->GetPointer(&x, &y, &buttons);
    if (buttons == 0 && !openAnyway)
        return nullptr;

    float width, height;
    GetPreferredSize(&width, &height);
    MoveTo(0, 0);
    ResizeTo(width, height);
    _Layout();
    _Select(nullptr);

    // Whole pixels; a menu that would leave the screen opens the other way.
    where = BPoint(std::floor(where.x), std::floor(where.y));
    BRect screen = BScreen().Frame();
    BRect frame(where.x, where.y, where.x + width, where.y + height);
    if (frame.right > screen.right)
        frame.OffsetTo(std::max(screen.left, where.x - width), frame.top);
    if (frame.bottom > screen.bottom)
        frame.OffsetTo(frame.left, std::max(screen.top, where.y - height));

    BPrivate::MenuOptions options;
    options.deliversMessage = deliversMessage;
    options.openAnyway = openAnyway;
    options.clickToOpen = clickToOpen;
    options.async = async;
    options.autoDestruct = async && fAutoDestruct;
    options.buttonHeld = buttons != 0;
    options.pointer = BPoint(float(x), float(y));
    auto session = std::make_shared<MenuSession>();
    fSession = session;
    auto* window = new BPrivate::MenuWindow(this, session, frame, options);
    session->window = BMessenger(window);
    // From here on the menu is the window's (and may be gone at once when
    // it destroys itself).
    window->Show();
    if (async)
        return nullptr;

    std::unique_lock<std::mutex> lock(session->lock);
    BPrivate::wait_modal(lock, session->changed, [&] { return session->closed; });
    return session->chosen;
}

void BPopUpMenu::_CloseAndWait()
{
    std::shared_ptr<MenuSession> session = std::move(fSession);
    if (session == nullptr)
        return;
    std::unique_lock<std::mutex> lock(session->lock);
    if (session->closed)
        return;
    BMessenger window = session->window;
    lock.unlock();
    window.SendMessage(BPrivate::kMsgCloseMenu);
    lock.lock();
    // The window closes the session before it goes away, whatever ends it.
    session->changed.wait(lock, [&] { return session->closed; });
}
