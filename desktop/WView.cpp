// SPDX-License-Identifier: GPL-3.0-or-later
// The weather view's life, commands, timers, mouse gestures and the close
// handshakes with the information and preferences windows. The drawing is
// in WViewImage.cpp, the hosting (tray, shelf) in WViewHosting.cpp.
#include "desktop/WView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/Application.h"
#include "app/Message.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "app/QuitSignals.h"
#include "app/Roster.h"
#include "deskbar/BusThread.h"
#include "desktop/WAlertNotifier.h"
#include "desktop/WDefs.h"
#include "desktop/WInfoWindow.h"
#include "desktop/WInstance.h"
#include "desktop/WPictures.h"
#include "desktop/WPlaceRecords.h"
#include "desktop/WPrefsWindow.h"
#include "interface/Alert.h"
#include "interface/Bitmap.h"
#include "interface/Dragger.h"
#include "interface/InterfaceDefs.h"
#include "interface/MenuItem.h"
#include "interface/PopUpMenu.h"
#include "interface/Window.h"
#include "locale/Translate.h"
#include "settings/SettingsDirectory.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsWatcher.h"
#include "settings/WPlaces.h"
#include "settings/WPrefs.h"
#include "support/Errors.h"
#include "support/TypeConstants.h"
#include "support/alert.h"
#include "weather/WWeather.h"

namespace
{

constexpr bigtime_t kMinute = 60000000;
constexpr bigtime_t kHoldTime = 1000000;
// Well inside the 10 seconds in which an update that was due must start
// after a resume: the timers stand still while the machine sleeps.
constexpr bigtime_t kDueCheckInterval = 5000000;
// How late the first timed update may come (see SetPulse).
constexpr bigtime_t kMinPulseSpread = 5 * kSecond;
constexpr bigtime_t kMaxPulseSpread = 60 * kSecond;
// Changes this close together are written to the settings file once.
constexpr bigtime_t kSaveDelay = 500000;
// The size of the area around the press point in which releasing the
// button leaves the context menu open.
constexpr float kClickToOpenSize = 10;

const char kCreditsLine[] = "Copyright 2002 Quarvel";

// Asks the open About box to come to the front.
constexpr uint32 kMsgActivateAbout = four_cc("wvaa");

// The About box: a box of its own, titled as one, not an error's; it
// closes and frees itself when its button is pressed.
class WAboutBox : public BAlert
{
public:
    explicit WAboutBox(const char* text)
        : BAlert(_("About Nimbolo"), text, _("Ok"), nullptr, nullptr, B_WIDTH_AS_USUAL,
                 B_INFO_ALERT)
    {
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kMsgActivateAbout)
            Activate(true);
        else
            BAlert::MessageReceived(message);
    }
};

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

void WView::SetPulse()
{
    if (prefs == nullptr)
        return;
    int32 minutes;
    {
        WSemHolder hold(prefs->sem);
        minutes = prefs->opUpdateSpeed;
    }
    // A negative value from a damaged settings file counts as "never".
    if (minutes <= 0) {
        pulseRunner.reset();
        return;
    }
    bigtime_t interval = bigtime_t(minutes) * kMinute;
    if (pulseRunner != nullptr) {
        pulseRunner->SetInterval(interval);
        return;
    }
    // The first timed update comes a random few seconds to a minute late,
    // so that the installations started at one moment (a login, a power
    // cut's end) do not all ask the services on the same second; the
    // first pulse then sets the plain interval.
    pulseSpread = true;
    uint32 seconds = uint32((kMaxPulseSpread - kMinPulseSpread) / kSecond);
    bigtime_t spread = kMinPulseSpread + bigtime_t(arc4random_uniform(seconds + 1)) * kSecond;
    BMessage pulse(B_PULSE);
    pulseRunner =
        std::make_unique<BMessageRunner>(BMessenger(this), &pulse, interval + spread, -1);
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

void WView::_About()
{
    // One box at a time: asked again, the open one comes to the front.
    if (aboutBox != nullptr && aboutBox->IsValid()) {
        aboutBox->SendMessage(kMsgActivateAbout);
        return;
    }
    char text[kAlertTextSize];
    (void)snprintf(text, sizeof(text), "Nimbolo %0.1f\n%s", kNimboloVersion, kCreditsLine);
    auto* box = new WAboutBox(text);
    aboutBox = std::make_unique<BMessenger>(box);
    box->Go(nullptr);
}

void WView::_Paste(BMessage* message)
{
    if (!_Alive())
        return;
    const void* data = nullptr;
    ssize_t size = 0;
    // A drop without a colour changes nothing.
    if (message->FindData("RGBColor", B_RGB_COLOR_TYPE, &data, &size) != B_OK ||
        size < ssize_t(sizeof(rgb_color)))
        return;
    const auto* bytes = static_cast<const uint8*>(data);
    rgb_color color = make_color(bytes[0], bytes[1], bytes[2], bytes[3]);
    {
        WSemHolder hold(prefs->sem);
        prefs->rgb = color;
    }
    SetViewColor(color);
    UpdateImage();
    SaveSoon();
}

void WView::SaveSoon()
{
    if (prefs == nullptr || saveRunner != nullptr)
        return;
    BMessage save(kMsgSaveSettingsNow);
    saveRunner = std::make_unique<BMessageRunner>(BMessenger(this), &save, kSaveDelay, 1);
}

void WView::_SaveNow()
{
    saveRunner.reset();
    if (prefs == nullptr)
        return;
    WSemHolder hold(prefs->sem);
    (void)prefs->Save();
}

void WView::_TakeSettings()
{
    if (!_Alive())
        return;
    std::vector<const WSetting*> taken;
    rgb_color color;
    {
        WSemHolder hold(prefs->sem);
        taken = prefs->Reload();
        color = prefs->rgb;
    }
    // What each change asks for, by the field it changed: the sources and
    // the place are fetched, the timer follows its frequency, the frames,
    // the first start and the tray mode are this run's own, and anything
    // else (units, the colour, the name, the detailed forecast) is drawn.
    WPrefs& p = *prefs;
    const void* const fetched[] = {p.opLocCode,     p.opLocZone,     p.opMetarServer,
                                   p.opIwinServer,  p.opAlertServer, p.opForecastServer,
                                   &p.opUseProxy,   p.opProxyServer, &p.opProxyPort};
    const void* const ownRun[] = {&p.opWinRect, &p.opPrefRect, &p.opInfoRect, &p.opFirstOpen,
                                  &p.opInDeskbar};
    auto among = [](const void* field, const auto& fields) {
        return std::find(std::begin(fields), std::end(fields), field) != std::end(fields);
    };
    bool fetch = false;
    bool redraw = false;
    bool places = false;
    for (const WSetting* setting : taken) {
        if (setting->field(p) == p.opPlaces || setting->field(p) == p.opLocName)
            places = true;
        const void* field = setting->field(p);
        if (field == &p.opUpdateSpeed)
            SetPulse();
        else if (among(field, fetched))
            fetch = true;
        else if (!among(field, ownRun))
            redraw = true;
        if (field == &p.rgb)
            SetViewColor(color);
    }
    // Places added or removed get or lose their records (a change of the
    // place shown is fetched below).
    if (places || fetch) {
        _FollowPlaces();
        _UpdatePlaceItems();
    }
    if (fetch) {
        _UpdateNow();
    } else if (redraw) {
        if (infoMessenger != nullptr)
            infoMessenger->SendMessage(kMsgInfoUpdate);
        UpdateImage();
    }
}

void WView::_UpdateNow()
{
    if (!_Alive())
        return;
    // The preferences may have changed the places (a new one shown).
    _FollowPlaces();
    {
        WSemHolder hold(weather->sem);
        weather->BlankInfo();
        weather->updating = true;
    }
    // First, so that the windows show the place asked for (after a change
    // of place, Update names it in the record). The other places keep
    // what they hold while they update.
    _UpdateAll(false);
    if (infoMessenger != nullptr)
        infoMessenger->SendMessage(kMsgInfoUpdate);
    UpdateImage();
}

void WView::_UpdateAll(bool dueOnly)
{
    // The record shown first: its thread is the first to wait for a turn.
    if (dueOnly)
        (void)weather->UpdateIfDue();
    else
        weather->Update();
    for (size_t i = 0; i < records->Count(); i++) {
        WWeather* record = records->At(i);
        if (record == weather)
            continue;
        if (dueOnly)
            (void)record->UpdateIfDue();
        else
            record->Update();
    }
}

void WView::_FollowPlaces()
{
    if (prefs == nullptr || records == nullptr)
        return;
    WPlaceList list;
    {
        WSemHolder hold(prefs->sem);
        list = places_of(*prefs);
    }
    std::vector<std::unique_ptr<WWeather>> dropped;
    std::vector<WWeather*> fresh;
    records->Follow(list, &dropped, &fresh);
    WWeather* shown = records->Shown();
    if (shown != weather) {
        weather = shown;
        // Before any record goes: the window may be reading the one it had.
        if (infoMessenger != nullptr) {
            BMessage request(kMsgInfoRecord);
            (void)request.AddPointer("record", shown);
            BMessage reply;
            (void)infoMessenger->SendMessage(&request, &reply);
        }
    }
    free_records(&dropped);
    // The place shown first: its thread is the first to take a turn.
    std::stable_partition(fresh.begin(), fresh.end(),
                          [&](WWeather* record) { return record == weather; });
    for (WWeather* record : fresh)
        record->Update();
}

void WView::_HasData(BMessage* message)
{
    if (!_Alive())
        return;
    int32 tag = 0;
    WWeather* record = weather;
    if (message != nullptr && message->FindInt32("record", &tag) == B_OK)
        record = records->ByTag(tag);
    // A record dropped since its thread posted.
    if (record == nullptr)
        return;
    {
        WSemHolder hold(record->sem);
        record->updating = false;
    }
    if (record == weather && infoMessenger != nullptr)
        infoMessenger->SendMessage(kMsgInfoUpdate);
    // Also for another place: the tooltip lists them all.
    UpdateImage();
    _NotifyAlerts();
}

void WView::_NotifyAlerts()
{
    std::vector<WAlert> alerts;
    time_t now;
    {
        WSemHolder hold(weather->sem);
        now = time_t(weather->Clock()->Now().wall / kSecond);
    }
    // Every place's alerts, the place shown first; each named by its
    // place when there are several, and an alert of two places once.
    std::vector<WWeather*> order{weather};
    for (size_t i = 0; i < records->Count(); i++) {
        if (records->At(i) != weather)
            order.push_back(records->At(i));
    }
    bool several = order.size() > 1;
    for (WWeather* record : order) {
        std::vector<WAlert> shown;
        std::string place;
        {
            WSemHolder hold(record->sem);
            shown = record->ShownAlerts();
            if (several)
                place = record->GetLocStr();
        }
        for (WAlert& alert : shown) {
            bool known = std::any_of(alerts.begin(), alerts.end(),
                                     [&](const WAlert& held) { return held.id == alert.id; });
            if (known)
                continue;
            alert.place = place;
            alerts.push_back(std::move(alert));
        }
    }
    // No alert, or no bus to notify it on: no thread, no libsystemd.
    if (alerts.empty() || (notifier == nullptr && !deskbar::session_bus_named()))
        return;
    if (notifier == nullptr) {
        BPath path;
        // Without a settings directory the alerts are notified once a run.
        (void)settings_file_path(kNotifiedAlertsFile, &path);
        notifier = std::make_unique<WAlertNotifier>(path.Path() != nullptr ? path.Path() : "");
        if (notifier->Start() != B_OK) {
            notifier.reset();
            return;
        }
    }
    notifier->Consider(std::move(alerts), now);
}

void WView::_CheckDue()
{
    if (!_Alive())
        return;
    _UpdateAll(true);
    // Time alone changes the status line ("25 min ago"), past two hours
    // the look of the temperature, and ends alerts.
    char status[kStatusLineSize];
    bool stale;
    size_t alertCount;
    {
        WSemHolder hold(weather->sem);
        weather->GetStatusStr(status, sizeof(status));
        stale = weather->IsStale();
        alertCount = weather->ShownAlerts().size();
    }
    bool alertsChanged = alertCount != shownAlertCount;
    if (stale != shownStale || alertsChanged) {
        shownStale = stale;
        UpdateImage();
    }
    if (shownStatus != status || alertsChanged) {
        shownStatus = status;
        if (infoMessenger != nullptr)
            infoMessenger->SendMessage(kMsgInfoUpdate);
    }
}

void WView::_BringForward()
{
    // The applet's window, then the windows it opened over it.
    if (Window() != nullptr)
        Window()->Activate(true);
    if (infoMessenger != nullptr)
        infoMessenger->SendMessage(kMsgInfoActivate);
    if (prefsMessenger != nullptr)
        prefsMessenger->SendMessage(kMsgPrefsActivate);
}

// Mouse gestures

void WView::MouseDown(BPoint)
{
    CloseContext();
    MakeFocus(true);
    int32 buttons = 0;
    int32 clicks = 0;
    int32 keys = 0;
    BPoint where;
    BMessage* current = Window() != nullptr ? Window()->CurrentMessage() : nullptr;
    if (current != nullptr) {
        current->FindInt32("buttons", &buttons);
        current->FindInt32("clicks", &clicks);
        current->FindPoint("where", &where);
    }
    // The press's own modifiers, when it carries them, are those the user
    // held at the moment of the click.
    if (current == nullptr || current->FindInt32("modifiers", &keys) != B_OK)
        keys = int32(modifiers());

    if (buttons == B_SECONDARY_MOUSE_BUTTON) {
        OpenContext(where);
    } else if (buttons == B_PRIMARY_MOUSE_BUTTON) {
        if ((uint32(keys) & B_CONTROL_KEY) != 0) {
            OpenContext(where);
        } else if (clicks > 1 && clickArmed) {
            OpenInfo();
            clickArmed = false;
        } else {
            clickArmed = true;
            SetContext(where);
        }
    } else {
        clickArmed = false;
    }
}

void WView::MouseMoved(BPoint point, uint32, const BMessage*)
{
    if (point != lastMousePoint)
        CloseContext();
    lastMousePoint = point;
    clickArmed = false;
}

void WView::MouseUp(BPoint)
{
    // A primary press whose hold timer still runs (not held for the menu,
    // not moved away) was a click: in the tray it opens the information
    // window, as a click on the item does where the panel draws it.
    bool click = contextRunner != nullptr;
    CloseContext();
    if (click && prefs != nullptr && !isReplicant) {
        bool inTray;
        {
            WSemHolder hold(prefs->sem);
            inTray = prefs->opInDeskbar;
        }
        if (inTray)
            OpenInfo();
    }
}

void WView::SetContext(BPoint where)
{
    contextRunner.reset();
    BMessage hold(kMsgContext);
    hold.AddPoint("where", where);
    contextRunner = std::make_unique<BMessageRunner>(BMessenger(this), &hold, kHoldTime, 1);
}

void WView::CloseContext()
{
    contextRunner.reset();
}

void WView::OpenContext(BPoint where)
{
    if (contextMenu == nullptr)
        return;
    _UpdatePlaceItems();
    BPoint screen = ConvertToScreen(where);
    BRect clickToOpen(screen.x, screen.y, screen.x + kClickToOpenSize, screen.y + kClickToOpenSize);
    contextMenu->Go(screen, true, true, clickToOpen, true);
}

// The other windows

void WView::OpenPrefs()
{
    if (prefsMessenger != nullptr) {
        prefsMessenger->SendMessage(kMsgPrefsActivate);
        return;
    }
    if (!_Alive())
        return;
    auto* window = new WPrefsWindow(prefs.get(), weather, new BMessenger(this));
    prefsMessenger = std::make_unique<BMessenger>(window);
    window->Show();
}

void WView::OpenInfo()
{
    if (infoMessenger != nullptr) {
        infoMessenger->SendMessage(kMsgInfoActivate);
        return;
    }
    if (!_Alive())
        return;
    auto* window = new WInfoWindow(prefs.get(), weather, new BMessenger(this));
    infoMessenger = std::make_unique<BMessenger>(window);
    window->Show();
}

void WView::ClosePrefs()
{
    if (prefsMessenger == nullptr)
        return;
    BMessage request(kMsgPrefsClose);
    BMessage reply;
    if (prefsMessenger->SendMessage(&request, &reply) != B_OK || reply.what != kMsgPrefsReply)
        (void)fprintf(stderr, "Could not tell WPrefsWindow to close.\n");
    prefsMessenger.reset();
}

void WView::CloseInfo()
{
    if (infoMessenger == nullptr)
        return;
    BMessage request(kMsgInfoClose);
    BMessage reply;
    status_t status = infoMessenger->SendMessage(&request, &reply);
    // A window that is going by itself (it takes no more messages, or
    // drops this one) stores its frame on its way: the application, as it
    // quits, asks every window, and the information window that finds
    // this view going closes on its own.
    bool gone = status == B_BAD_PORT_ID || reply.what == B_NO_REPLY || !infoMessenger->IsValid();
    if ((status != B_OK || reply.what != kMsgInfoReply) && !gone)
        (void)fprintf(stderr, "Could not tell WInfoWindow to close.\n");
    infoMessenger.reset();
}

bool WView::QuitRequested()
{
    // At the session's end (a signal) nobody is there to answer: the
    // preferences window's edits that were not saved go.
    if (prefsMessenger == nullptr || quitting_on_signal())
        return true;
    BMessage query(kMsgPrefsSaved);
    BMessage reply;
    if (prefsMessenger->SendMessage(&query, &reply) != B_OK || reply.what != kMsgPrefsReply) {
        (void)fprintf(stderr, "Could not ask WPrefsWindow if it was saved.\n");
        return true;
    }
    // A reply without the answer counts as not saved.
    bool saved = false;
    if (reply.FindBool("saved", &saved) == B_OK && saved)
        return true;

    int32 button = WPrefsWindow_Dialogue();
    BMessage answer(kMsgPrefsAnswer);
    answer.AddInt32("button", button);
    BMessage verdict;
    if (prefsMessenger->SendMessage(&answer, &verdict, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT) ==
            B_OK &&
        verdict.what == kMsgPrefsReply) {
        bool mayClose = true;
        verdict.FindBool("rtn", &mayClose);
        return mayClose;
    }
    (void)fprintf(stderr, "Could not ask WPrefsWindow if it should be saved.\n");
    return true;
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
