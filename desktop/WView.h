// SPDX-License-Identifier: GPL-3.0-or-later
// The weather view: the applet's condition icon with the temperature, in
// its own window (WWindow), in the tray or on a desktop shelf.
//
// Ownership: the view owns its preferences record (handed to the
// constructor), the weather record (made when the view is attached), its
// offscreen image, its context menu, its timers and the messengers to the
// information and preferences windows. The two windows borrow the records;
// the view is the only party that closes them (a synchronous handshake,
// 'wicl'/'wpcl'), and it does so before it releases the records. Quit()
// releases everything; the destructor calls it.
//
// Threads: everything runs on the thread of the window that hosts the view,
// one message at a time. The view waits for replies of the information and
// preferences windows, which never wait for it. "prefs sem" guards the
// preferences record and "weather sem" the weather record; the view never
// holds both.
//
// The view draws from its offscreen image only: UpdateImage composes the
// condition picture and the temperature into it when the data or the
// colour changes, and Draw copies the damaged part to the screen.
//
// Every change the user makes to the settings is written to the settings
// file within a second (SaveSoon), and changes another program makes to the
// file while the view runs are taken in (WSettingsWatcher, WPrefs::Reload).
//
// Each place of the list has a weather record of its own (WPlaceRecords),
// all updated on the view's timer; the view draws the record of the place
// shown, and switching the place shows that place's record as it stands.
//
// Each alert of every place is notified once on the desktop (WAlertNotifier),
// from a thread of the notifier's own, made when the first alert is shown
// while a session bus is there.
//
// In the tray the view is also a BTrayItem: trays that draw their items
// themselves (StatusNotifierItem hosts) get its pictures, tooltip and menu,
// and their clicks do what the view's own gestures do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "deskbar/TrayItem.h"
#include "desktop/WIconLayout.h"
#include "desktop/WPlaceRecords.h"
#include "interface/Point.h"
#include "interface/View.h"
#include "weather/WAlerts.h"

class BBitmap;
class BFont;
class BMenuItem;
class BMessageRunner;
class BMessenger;
class BPopUpMenu;
class WAlertNotifier;
class WPrefs;
class WSettingsWatcher;
class WWeather;

class WView : public BView, public BTrayItem
{
public:
    // Takes ownership of `prefs`.
    WView(BRect frame, WPrefs* prefs);
    // From a replicant archive: loads a preferences record of its own.
    explicit WView(BMessage* archive);
    ~WView() override;

    status_t Archive(BMessage* into, bool deep = true) const override;
    void MessageReceived(BMessage* message) override;
    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    // The Menu key and Shift-F10 open the context menu (WViewKeys.cpp).
    void KeyDown(const char* bytes, int32 numBytes) override;
    // A tray slot of another size: the image is made again at the view's
    // new size and drawn for it.
    void FrameResized(float width, float height) override;

    // The replicant archive protocol: nullptr unless the archive names the
    // class "WView".
    static BArchivable* Instantiate(BMessage* archive);

    // The tray. Failures are shown with alert().
    static void AddToDeskbar();
    static void RemoveFromDeskbar();
    static bool IsInDeskbar();

    // Brings the update timer in line with opUpdateSpeed (minutes; 0 for
    // no timed updates).
    void SetPulse();
    // Writes the settings file within the next half second: changes that
    // come close together (a window dragged) are written once.
    void SaveSoon();
    // Composes the icon and the temperature into the offscreen image and
    // invalidates the view.
    void UpdateImage();

    void OpenPrefs();
    void OpenInfo();
    void ClosePrefs();
    void CloseInfo();
    // May the view go away? Asks an open preferences window whether it is
    // saved, and the user whether to save it when it is not.
    bool QuitRequested();
    // Releases everything the view owns; harmless when called again.
    void Quit();

    // The press-and-hold timer (one second) and the context menu.
    void SetContext(BPoint where);
    void CloseContext();
    void OpenContext(BPoint where);

    // BTrayItem: a picture at any size, the tooltip, the menu; a click
    // opens the information window (as a double-click does), a middle
    // click updates, and the menu pops up at the point asked for.
    BBitmap* TrayPicture(int32 size) override;
    void GetTrayToolTip(std::string* title, std::string* text) override;
    bool TrayNeedsAttention() override;
    // Not while an update is under way: its report, forecast and alerts
    // come one after the other (a pause before another attempt counts as
    // settled: the failure is the update's result for now).
    bool TrayIsSettled() override;
    BPopUpMenu* TrayMenu() override { return contextMenu.get(); }
    void TrayActivate(BPoint where) override;
    void TraySecondaryActivate(BPoint where) override;
    void TrayContextMenu(BPoint where) override;
    // Up shows the place before, down the next one, as the wheel over the
    // applet's window does.
    void TrayScroll(int32 delta, TrayScrollAxis axis) override;

    // For tests and the hosts: the records (null once the view has quit).
    WPrefs* Prefs() const { return prefs.get(); }
    // The record of the place shown.
    WWeather* Weather() const { return weather; }
    // The records of every place (null once the view has quit).
    const WPlaceRecords* Records() const { return records.get(); }
    const BBitmap* Image() const { return image.get(); }
    BPopUpMenu* ContextMenu() const { return contextMenu.get(); }
    bool IsPrefsOpen() const { return prefsMessenger != nullptr; }
    bool IsInfoOpen() const { return infoMessenger != nullptr; }
    bool IsContextArmed() const { return contextRunner != nullptr; }
    bool IsPulseRunning() const { return pulseRunner != nullptr; }
    BMessageRunner* PulseRunner() const { return pulseRunner.get(); }
    BMessageRunner* DueRunner() const { return dueRunner.get(); }

private:
    void Init();
    void MakeImage();
    // The condition picture for a tray icon of `size` pixels: the small
    // one at 17 and below, else the large one (to be scaled).
    std::unique_ptr<BBitmap> _TrayPictureSource(int32 size);
    // The temperature as the icon shows it, or a plain "?" while there is
    // no value and none on its way; false when it shows none. *stale tells
    // whether it is to be drawn dimmed (out of date).
    bool _TemperatureText(char (&text)[kTemperatureTextSize], IconLayout layout, bool* stale);
    // The severity of the most severe alert shown and its event; false
    // while none is shown.
    bool _ShownAlert(WAlertSeverity* severity, std::string* event = nullptr,
                     size_t* count = nullptr);
    void _About();
    void _Paste(BMessage* message);
    void _UpdateNow();
    // An update post of the record tagged "record" (none: the one shown).
    void _HasData(BMessage* message);
    // Brings the records in line with the list of places (WPlaceRecords)
    // and updates those of new places; the information window is given
    // the record shown before a record it may read goes.
    void _FollowPlaces();
    // Every record's Update, or UpdateIfDue.
    void _UpdateAll(bool dueOnly);
    // Hands the alerts shown to the notifier.
    void _NotifyAlerts();
    void _CheckDue();
    void _SaveNow();
    // Another program changed the settings file: what it changed is taken
    // in and acted on (a new place or source is fetched).
    void _TakeSettings();
    void _SwitchMode();
    void _QuitCommand();
    // Another start on the same settings asked for the applet's windows.
    void _BringForward();
    // The places as radio items at the top of the context menu, the one
    // shown marked, when there are two or more (WViewPlaces.cpp).
    void _UpdatePlaceItems();
    // Makes place `index` the place shown, or with a negative index the
    // place `step` places on from it (round the list); updates at once.
    void _ShowPlace(int32 index, int32 step);
    // True while the view still has what the message needs (before Quit).
    bool _Alive() const { return prefs != nullptr && weather != nullptr && image != nullptr; }

    bool isReplicant = false;
    std::unique_ptr<WPrefs> prefs;
    std::unique_ptr<WSettingsWatcher> settingsWatcher;
    std::unique_ptr<BMessageRunner> saveRunner;
    // The update timer's first interval is still the spread one.
    bool pulseSpread = false;
    std::unique_ptr<BMessenger> prefsMessenger;
    std::unique_ptr<BMessenger> infoMessenger;
    // The open About box, if any (it frees itself when closed).
    std::unique_ptr<BMessenger> aboutBox;
    std::unique_ptr<BBitmap> image;
    BView* imageView = nullptr; // owned by image
    std::unique_ptr<BFont> imageFont;
    std::unique_ptr<BPopUpMenu> contextMenu;
    // Owned by contextMenu.
    BMenuItem* deskbarItem = nullptr;
    BMenuItem* aboutItem = nullptr;
    BMenuItem* prefsItem = nullptr;
    BMenuItem* updateItem = nullptr;
    BMenuItem* infoItem = nullptr;
    BMenuItem* quitItem = nullptr;
    std::vector<BMenuItem*> placeItems; // and the separator after them
    std::unique_ptr<WPlaceRecords> records;
    WWeather* weather = nullptr; // the record shown, one of records
    std::unique_ptr<WAlertNotifier> notifier;
    std::unique_ptr<BMessageRunner> pulseRunner;
    // kMsgCheckDue, every kDueCheckInterval.
    std::unique_ptr<BMessageRunner> dueRunner;
    std::string shownStatus;
    bool shownStale = false;
    // The applet's window posts kMsgAppIcon after its first drawing.
    bool appIconPending = false;
    // How many alerts were in force when the image was last made, so that
    // one that ends between updates takes its badge with it.
    size_t shownAlertCount = 0;
    std::unique_ptr<BMessageRunner> contextRunner;
    BPoint lastMousePoint{-1, -1};
    bool clickArmed = false;
};

// The tray's entry point: a new view of 17 x 17 units with a preferences
// record of its own.
extern "C" BView* instantiate_deskbar_item();
