#include "desktop/WWindow.h"

#include "app/Application.h"
#include "app/Message.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "interface/InterfaceDefs.h"
#include "settings/WPrefs.h"

namespace
{

BRect window_frame(WPrefs* prefs)
{
    prefs->sem.get();
    BRect frame = prefs->opWinRect;
    prefs->sem.rel();
    return frame;
}

} // namespace

WWindow::WWindow(WPrefs* prefs_)
    : BWindow(window_frame(prefs_), "Nimbolo", B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_NOT_RESIZABLE,
              B_CURRENT_WORKSPACE)
    , prefs(prefs_)
{
    view = new WView(Bounds(), prefs);
    AddChild(view);
    for (const WShortcut& shortcut : kViewShortcuts)
        AddShortcut(uint32(shortcut.key), B_COMMAND_KEY, new BMessage(shortcut.what), view);
}

WWindow::~WWindow() = default;

bool WWindow::QuitRequested()
{
    if (!view->QuitRequested())
        return false;
    // After a switch to the tray the view has already released its
    // preferences (and written the frame).
    if (view->Prefs() != nullptr) {
        prefs->sem.get();
        prefs->opWinRect = Frame();
        prefs->sem.rel();
    }
    if (be_app != nullptr)
        be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}
