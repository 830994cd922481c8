// SPDX-License-Identifier: GPL-3.0-or-later
// The place shown, switched from the context menu (the places as radio
// items at its top, when there are two or more) and with the mouse wheel
// over the applet.
#include <cstdio>

#include "app/Looper.h"
#include "app/Message.h"
#include "app/Messenger.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "interface/MenuItem.h"
#include "interface/PopUpMenu.h"
#include "settings/WPlaces.h"
#include "support/WSem.h"
#include "weather/WWeather.h"

void WView::_UpdatePlaceItems()
{
    if (contextMenu == nullptr || prefs == nullptr)
        return;
    for (BMenuItem* item : placeItems) {
        (void)contextMenu->RemoveItem(item);
        delete item;
    }
    placeItems.clear();
    WPlaceList list;
    {
        WSemHolder hold(prefs->sem);
        list = places_of(*prefs);
    }
    // One place is the place shown: the menu stays as it always was.
    if (list.places.size() < 2)
        return;
    BMessenger self(this);
    int32 at = 0;
    for (size_t i = 0; i < list.places.size(); i++) {
        auto* message = new BMessage(kMsgShowPlace);
        message->AddInt32("index", int32(i));
        auto* item = new BMenuItem(list.places[i].name, message);
        item->SetMarked(i == list.shown);
        item->SetTarget(self);
        contextMenu->AddItem(item, at++);
        placeItems.push_back(item);
    }
    auto* separator = new BSeparatorItem();
    contextMenu->AddItem(separator, at);
    placeItems.push_back(separator);
}

void WView::_ShowPlace(int32 index, int32 step)
{
    if (!_Alive())
        return;
    {
        WSemHolder hold(prefs->sem);
        WPlaceList list = places_of(*prefs);
        size_t count = list.places.size();
        if (count == 0)
            return;
        size_t to = size_t(index);
        if (index < 0 && list.shown >= count)
            to = step > 0 ? 0 : count - 1; // none shown: the first or the last
        else if (index < 0)
            to = step > 0 ? (list.shown + 1) % count : (list.shown + count - 1) % count;
        if (to >= count || to == list.shown)
            return;
        list.shown = to;
        set_places(*prefs, list);
    }
    _UpdatePlaceItems();
    // The place's own record, as it stands: drawn at once, fetched only
    // when it holds nothing, or nothing current, and is not fetching.
    _FollowPlaces();
    bool fetch;
    {
        WSemHolder hold(weather->sem);
        fetch = (!weather->HasObservation() || weather->IsStale()) && !weather->AwaitsValues();
    }
    if (fetch)
        weather->Update();
    if (infoMessenger != nullptr)
        infoMessenger->SendMessage(kMsgInfoUpdate);
    UpdateImage();
    SaveSoon();
}

void WView::TrayScroll(int32 delta, TrayScrollAxis axis)
{
    if (axis == TrayScrollAxis::Vertical && delta != 0)
        _ShowPlace(-1, delta > 0 ? -1 : 1);
}
