// The weather view's other hosts: the replicant archive (a view dragged
// onto a desktop shelf) and the tray.
//
// FIXME: the tray and the shelf host are not built yet; until they are,
// adding to and removing from the tray fail with B_UNSUPPORTED, which the
// user sees as the alerts below, and the tray never holds the view.
#include <memory>

#include "app/Message.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "app/Roster.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "interface/Bitmap.h"
#include "interface/PopUpMenu.h"
#include "settings/WPrefs.h"
#include "support/Errors.h"
#include "support/alert.h"
#include "weather/WWeather.h"

namespace
{

status_t tray_add(const entry_ref&)
{
    return B_UNSUPPORTED;
}

status_t tray_remove(const char*)
{
    return B_UNSUPPORTED;
}

bool tray_has(const char*)
{
    return false;
}

} // namespace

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
        prefs->sem.get();
        prefs->Save();
        prefs->sem.rel();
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
        status = tray_add(ref);
    if (status != B_OK)
        alert("Error Adding to Deskbar \"%s\"", strerror_status(status));
}

void WView::RemoveFromDeskbar()
{
    status_t status = tray_remove(kViewName);
    if (status != B_OK)
        alert("Error Removing fromt Deskbar \"%s\"", strerror_status(status));
}

bool WView::IsInDeskbar()
{
    return tray_has(kViewName);
}

extern "C" BView* instantiate_deskbar_item()
{
    return new WView(BRect(0, 0, 16, 16), new WPrefs);
}
