// SPDX-License-Identifier: GPL-3.0-or-later
// The weather view's life (made, attached, quit), the messages it takes
// and the commands that end it in its host. Elsewhere: the drawing in
// WViewImage.cpp, the hosting (tray, shelf) in WViewHosting.cpp, the
// updates in WViewUpdates.cpp, the settings file in WViewSettings.cpp, the
// mouse in WViewMouse.cpp, the keyboard in WViewKeys.cpp, the places in
// WViewPlaces.cpp and the other windows in WViewWindows.cpp.
#include "desktop/WView.h"

#include "app/Application.h"
#include "app/Message.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "app/Roster.h"
#include "desktop/WAlertNotifier.h"
#include "desktop/WDefs.h"
#include "desktop/WPictures.h"
#include "desktop/WPlaceRecords.h"
#include "interface/Bitmap.h"
#include "interface/Dragger.h"
#include "interface/MenuItem.h"
#include "interface/PopUpMenu.h"
#include "interface/Window.h"
#include "locale/Translate.h"
#include "settings/SettingsWatcher.h"
#include "settings/WPrefs.h"
#include "support/Errors.h"
#include "support/alert.h"
#include "weather/WWeather.h"

namespace
{

// Well inside the 10 seconds in which an update that was due must start
// after a resume: the timers stand still while the machine sleeps.
constexpr bigtime_t kDueCheckInterval = 5000000;

} // namespace

WView::WView(BRect frame, WPrefs* prefs_)
    : BView(frame, kViewName, B_FOLLOW_ALL, B_WILL_DRAW)
    , prefs(prefs_)
{
    isReplicant = false;
    Init();
    // The handle by which the view is dragged onto the desktop.
    BRect bounds = Bounds();
    AddChild(new BDragger(BRect(bounds.right - 7, bounds.bottom - 7, bounds.right, bounds.bottom),
                          this, B_FOLLOW_NONE, B_WILL_DRAW));
}

WView::~WView()
{
    Quit();
}

void WView::Init()
{
    lastMousePoint = BPoint(-1, -1);
    prefsMessenger.reset();
    infoMessenger.reset();
    image.reset();
    imageView = nullptr;
    imageFont.reset();
    records.reset();
    weather = nullptr;
    pulseRunner.reset();
    dueRunner.reset();
    contextRunner.reset();
    clickArmed = false;

    MakeImage();

    // In the applet's window each item shows the window's shortcut for it
    // (Alt and the key; the menu itself binds none). The tray's and the
    // desktop's windows have no shortcuts, so there the items show none.
    bool inWindow = !prefs->opInDeskbar && !isReplicant;

    // The windows of every host carry the sun as the program's icon; the
    // applet's window sets it after its first frame (a tray view may never
    // be drawn at all).
    appIconPending = inWindow;
    if (!inWindow)
        install_app_icon();
    auto key = [inWindow](uint32 what) { return inWindow ? shortcut_key(what) : char(0); };
    contextMenu = std::make_unique<BPopUpMenu>("contextmenu", false, false, B_ITEMS_IN_COLUMN);
    // TRANSLATORS: the menu item that moves the applet into the desktop's
    // tray (checked while it is there).
    deskbarItem =
        new BMenuItem(_("Deskbar Mode"), new BMessage(kMsgDeskbarMode), key(kMsgDeskbarMode));
    aboutItem = new BMenuItem(_("About Nimbolo"), new BMessage(kMsgAbout), key(kMsgAbout));
    prefsItem =
        new BMenuItem(_("Preferences"), new BMessage(kMsgPreferences), key(kMsgPreferences));
    // TRANSLATORS: a menu item, a verb: fetch the weather now.
    updateItem = new BMenuItem(C_("menu", "Update"), new BMessage(kMsgUpdate), key(kMsgUpdate));
    // TRANSLATORS: a menu item that opens the information window.
    infoItem = new BMenuItem(C_("menu", "Info"), new BMessage(kMsgInfo), key(kMsgInfo));
    quitItem = new BMenuItem(_("Quit"), new BMessage(kMsgQuit), key(kMsgQuit));
    contextMenu->AddItem(deskbarItem);
    contextMenu->AddSeparatorItem();
    contextMenu->AddItem(aboutItem);
    contextMenu->AddItem(prefsItem);
    contextMenu->AddItem(updateItem);
    contextMenu->AddItem(infoItem);
    contextMenu->AddSeparatorItem();
    contextMenu->AddItem(quitItem);

    // The record is not shared yet: no lock needed.
    deskbarItem->SetMarked(prefs->opInDeskbar);
    SetViewColor(prefs->rgb);
}

void WView::AttachedToWindow()
{
    if (prefs == nullptr)
        return;
    if (records == nullptr) {
        records = std::make_unique<WPlaceRecords>(prefs.get(), this);
        _FollowPlaces();
    }
    SetPulse();
    if (settingsWatcher == nullptr && !prefs->FilePath().empty())
        settingsWatcher =
            std::make_unique<WSettingsWatcher>(prefs->FilePath(), BMessenger(this),
                                               kMsgSettingsChanged);
    if (dueRunner == nullptr) {
        BMessage check(kMsgCheckDue);
        dueRunner =
            std::make_unique<BMessageRunner>(BMessenger(this), &check, kDueCheckInterval, -1);
    }
    BMessenger self(this);
    for (BMenuItem* item : {deskbarItem, aboutItem, prefsItem, updateItem, infoItem, quitItem})
        item->SetTarget(self);
    // A tray that shows the menu itself has the places from the start.
    _UpdatePlaceItems();
    // In the tray the icon sits on the tray's own background.
    if (prefs->opInDeskbar && Parent() != nullptr)
        SetViewColor(Parent()->ViewColor());
    UpdateImage();
}

void WView::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgAbout:
    case B_ABOUT_REQUESTED:
        _About();
        break;
    case B_PULSE:
        if (pulseSpread) {
            pulseSpread = false;
            SetPulse();
        }
        if (_Alive())
            _UpdateAll(false);
        break;
    case kMsgPaste:
        _Paste(message);
        break;
    case kMsgUpdate:
        _UpdateNow();
        break;
    case kMsgHasData:
        _HasData(message);
        break;
    case kMsgCheckDue:
        _CheckDue();
        break;
    case kMsgAppIcon:
        install_app_icon();
        break;
    case kMsgPreferences:
        OpenPrefs();
        break;
    case kMsgInfo:
        OpenInfo();
        break;
    case kMsgPrefsClose:
        if (QuitRequested())
            ClosePrefs();
        break;
    case kMsgInfoClose:
        CloseInfo();
        break;
    case kMsgPrefsUpdated:
        if (_Alive()) {
            _SaveNow();
            SetPulse();
            Looper()->PostMessage(kMsgUpdate, this);
        }
        break;
    case kMsgSaveSettings:
        SaveSoon();
        break;
    case kMsgSaveSettingsNow:
        _SaveNow();
        break;
    case kMsgSettingsChanged:
        _TakeSettings();
        break;
    case kMsgContext: {
        CloseContext();
        BPoint where;
        if (message->FindPoint("where", &where) == B_OK)
            OpenContext(where);
        break;
    }
    case kMsgDeskbarMode:
        _SwitchMode();
        break;
    case kMsgQuit:
        _QuitCommand();
        break;
    case kMsgBringForward:
        _BringForward();
        break;
    case kMsgShowPlace: {
        int32 index = -1;
        if (message->FindInt32("index", &index) == B_OK && index >= 0)
            _ShowPlace(index, 0);
        break;
    }
    case B_MOUSE_WHEEL_CHANGED: {
        // A notch down shows the next place, up the one before.
        float delta = 0;
        if (message->FindFloat("be:wheel_delta_y", &delta) == B_OK && delta != 0)
            _ShowPlace(-1, delta > 0 ? 1 : -1);
        break;
    }
    default:
        BView::MessageReceived(message);
        break;
    }
}

void WView::Quit()
{
    ClosePrefs();
    CloseInfo();
    // An About box does not outlive the applet.
    if (aboutBox != nullptr && aboutBox->IsValid())
        aboutBox->SendMessage(B_QUIT_REQUESTED);
    aboutBox.reset();
    contextRunner.reset();
    pulseRunner.reset();
    dueRunner.reset();
    // Returns at once, leaving a notification server unanswered.
    notifier.reset();
    // The record's own last save below is no news.
    settingsWatcher.reset();
    saveRunner.reset();
    // Stops the running update threads before the records go.
    weather = nullptr;
    records.reset();
    // Saves the settings file.
    prefs.reset();
    contextMenu.reset();
    deskbarItem = aboutItem = prefsItem = updateItem = infoItem = quitItem = nullptr;
    imageFont.reset();
    image.reset();
    imageView = nullptr;
}

// Commands that end the view in its host

void WView::_SwitchMode()
{
    if (prefs == nullptr || !QuitRequested())
        return;
    bool wasInDeskbar;
    {
        WSemHolder hold(prefs->sem);
        wasInDeskbar = prefs->opInDeskbar;
        if (!wasInDeskbar && !isReplicant && Window() != nullptr)
            prefs->opWinRect = Window()->Frame();
        prefs->opInDeskbar = !prefs->opInDeskbar;
    }

    Quit();

    if (wasInDeskbar) {
        RemoveFromDeskbar();
        status_t status = be_roster->Launch(kAppSignature);
        if (status != B_OK)
            // TRANSLATORS: %s is the reason, such as "No such file or directory".
            alert(_("Cannot start Nimbolo \"%s\""), strerror_status(status));
        return;
    }
    if (isReplicant) {
        if (Looper() != nullptr)
            Looper()->PostMessage(kMsgShelfDelete, this);
    } else if (be_app != nullptr) {
        be_app->PostMessage(B_QUIT_REQUESTED);
    }
    AddToDeskbar();
}

void WView::_QuitCommand()
{
    if (prefs == nullptr || !QuitRequested())
        return;
    bool inDeskbar;
    {
        WSemHolder hold(prefs->sem);
        inDeskbar = prefs->opInDeskbar;
    }
    if (inDeskbar) {
        RemoveFromDeskbar();
    } else if (isReplicant) {
        if (Looper() != nullptr)
            Looper()->PostMessage(kMsgShelfDelete, this);
    } else if (be_app != nullptr) {
        be_app->PostMessage(B_QUIT_REQUESTED);
    }
}
