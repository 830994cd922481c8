// SPDX-License-Identifier: GPL-3.0-or-later
// The weather view's other hosts: the replicant archive (a view dragged
// onto a desktop shelf) and the tray, including trays that draw the item
// themselves.
#include <memory>

#include "app/Looper.h"
#include "app/Message.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "app/Roster.h"
#include "deskbar/Deskbar.h"
#include "desktop/WAlertNotifier.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "interface/Bitmap.h"
#include "interface/PopUpMenu.h"
#include "locale/Translate.h"
#include "settings/SettingsWatcher.h"
#include "settings/WPrefs.h"
#include "support/Errors.h"
#include "support/alert.h"
#include "weather/WWeather.h"

// Carries the weather view into hosts other than its own window. Archive saves the settings, then
// records the signature and class name that Instantiate checks before it builds a copy with a
// WPrefs of its own. The tray is reached through BDeskbar, by program file to add the item and by
// view name to find or remove it.
WView::WView(BMessage* archive)
    : BView(archive)
    , prefs(new WPrefs)
{
    isReplicant = true;
    Init();
}

status_t WView::Archive(BMessage* into, bool deep) const
{
    // The copy on the shelf loads its settings from the file.
    if (prefs != nullptr) {
        WSemHolder hold(prefs->sem);
        prefs->Save();
    }
    (void)BView::Archive(into, deep);
    into->AddString("add_on", kAppSignature);
    into->AddString("class", kArchiveClassName);
    return B_OK;
}

BArchivable* WView::Instantiate(BMessage* archive)
{
    if (!validate_instantiation(archive, kArchiveClassName))
        return nullptr;
    return new WView(archive);
}

void WView::AddToDeskbar()
{
    entry_ref ref;
    status_t status = be_roster->FindApp(kAppSignature, &ref);
    if (status == B_OK)
        status = BDeskbar().AddItem(&ref);
    if (status != B_OK)
        // TRANSLATORS: %s is the reason, such as "Connection timed out".
        alert(_("Error Adding to Deskbar \"%s\""), strerror_status(status));
}

void WView::RemoveFromDeskbar()
{
    status_t status = BDeskbar().RemoveItem(kViewName);
    if (status != B_OK)
        alert(_("Error Removing fromt Deskbar \"%s\""), strerror_status(status));
}

bool WView::IsInDeskbar()
{
    return BDeskbar().HasItem(kViewName);
}

void WView::TrayActivate(BPoint)
{
    OpenInfo();
}

void WView::TraySecondaryActivate(BPoint)
{
    // Posted, so the update runs in the looper's thread; a detached view has no looper and ignores
    // the click.
    if (Looper() != nullptr)
        Looper()->PostMessage(kMsgUpdate, this);
}

void WView::TrayContextMenu(BPoint where)
{
    CloseContext();
    // The tray passes screen coordinates.
    OpenContext(ConvertFromScreen(where));
}

extern "C" BView* instantiate_deskbar_item()
{
    // BRect edges are inclusive: 0 to 16 makes 17 pixels a side.
    return new WView(BRect(0, 0, 16, 16), new WPrefs);
}
