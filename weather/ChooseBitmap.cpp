// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of the condition picture and its loading from the program
// file's 'BBMP' resources.

#include <iterator>

#include "app/Message.h"
#include "app/Roster.h"
#include "interface/Bitmap.h"
#include "locale/Translate.h"
#include "settings/StationCoordinates.h"
#include "settings/WPrefs.h"
#include "storage/File.h"
#include "storage/Resources.h"
#include "support/alert.h"
#include "weather/SunPosition.h"
#include "weather/WWeather.h"

namespace
{

constexpr char kAppSignature[] = "application/x-vnd.Quarvel-Nimbolo";
constexpr type_code kBitmapResourceType = four_cc("BBMP");

// Even ids of the large pictures; the small one follows each.
enum : int32 {
    kBlankIcon = 0,
    kUpdateIcon = 2,
    kSunIcon = 4,
    kPartlyCloudyIcon = 6,
    kCloudIcon = 8,
    kRainIcon = 10,
    kSnowIcon = 12,
    kLightningIcon = 14,
    // The night forms, after the first sixteen (whose ids stay as they are).
    kMoonIcon = 16,
    kPartlyCloudyNightIcon = 18,
};

// The picture of each phenomenon code (cond_str's rows), 0 for none.
constexpr int32 kConditionIcon[24] = {
    kBlankIcon,     kRainIcon,  kRainIcon,  kSnowIcon,  kSnowIcon,      kSnowIcon,
    kSnowIcon,      kRainIcon,  kRainIcon,  kRainIcon,  kCloudIcon,     kCloudIcon,
    kCloudIcon,     kCloudIcon, kCloudIcon, kCloudIcon, kCloudIcon,     kCloudIcon,
    kLightningIcon, kCloudIcon, kCloudIcon, kCloudIcon, kLightningIcon, kCloudIcon,
};

constexpr int32 kThunderstormQualifier = 8;

int32 sky_icon(int32 sky)
{
    switch (sky) {
    case 1:
        return kSunIcon;
    case 2:
    case 3:
    case 4:
        return kPartlyCloudyIcon;
    case 5:
        return kCloudIcon;
    default:
        return kBlankIcon;
    }
}

// The sun had set at the station when the report was observed. Without
// the report's time, or for a station the built-in list does not place,
// the day pictures stay.
bool observed_at_night(const WWeather& weather)
{
    WCoordinates where;
    return weather.status.observed != 0 && station_coordinates(weather.place.code, &where) &&
           is_night(where.latitude, where.longitude, weather.status.observed);
}

} // namespace

int32 WWeather::ChooseBitmapId() const
{
    int32 id = sky_icon(sky);
    // Codes outside the tables come only from a damaged record; they keep
    // the sky's picture instead of reading past the table.
    if (cond > 0 && cond < int32(std::size(kConditionIcon)))
        id = kConditionIcon[cond];
    if (condQual == kThunderstormQualifier)
        id = kLightningIcon;
    // Only the pictures with the sun in them have night forms.
    if ((id == kSunIcon || id == kPartlyCloudyIcon) && observed_at_night(*this))
        id = id == kSunIcon ? kMoonIcon : kPartlyCloudyNightIcon;
    // Values on screen give way to the update picture only for a requested
    // update; without values it shows while an attempt is under way (and
    // nothing, beside the view's "?", once it has failed).
    if (HasObservation() ? updating : AwaitsValues())
        id = kUpdateIcon;
    if (prefs != nullptr && prefs->opInDeskbar)
        id += 1;
    return id;
}

BBitmap* WWeather::ChooseBitmap()
{
    // The update thread writes the fields under the lock; they are read
    // under it too, and the file is loaded after it is given back.
    int32 id;
    {
        WSemHolder hold(sem);
        id = ChooseBitmapId();
    }
    BMessage archive;
    entry_ref ref;
    BFile file;
    if (be_roster->FindApp(kAppSignature, &ref) == B_OK)
        (void)file.SetTo(ref.path.c_str(), B_READ_ONLY);
    if (file.InitCheck() != B_OK) {
        alert("%s", _("Cannot load icons"));
    } else {
        BResources resources(&file);
        size_t size = 0;
        const void* data = resources.LoadResource(kBitmapResourceType, id, &size);
        // A resource that does not unflatten leaves the archive empty.
        if (data != nullptr &&
            archive.Unflatten(static_cast<const char*>(data), ssize_t(size)) != B_OK)
            archive.MakeEmpty();
    }
    return new BBitmap(&archive);
}
