// SPDX-License-Identifier: GPL-3.0-or-later
// The weather view and the settings file: a colour dropped on the view,
// changes written to the file soon after they are made, and the changes
// another program made to the file taken in and acted on.
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "app/Message.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "settings/SettingsFile.h"
#include "settings/WPrefs.h"
#include "support/TypeConstants.h"
#include "support/WSem.h"

namespace
{

// Changes this close together are written to the settings file once.
constexpr bigtime_t kSaveDelay = 500000;

} // namespace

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
