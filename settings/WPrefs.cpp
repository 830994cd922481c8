#include "settings/WPrefs.h"

#include <cstring>

const char kNoLocationCode[] = "----";

namespace
{

const char kDefaultMetarServer[] = "http://weather.noaa.gov/cgi-bin/mgetmetar.pl?cccc=";
const char kDefaultIwinServer[] = "http://iwin.nws.noaa.gov/iwin/";

// The platform's panel background colour.
constexpr rgb_color kPanelBackground = {216, 216, 216, 255};

} // namespace

void copy_setting(char* field, size_t size, const char* source)
{
    if (size == 0)
        return;
    size_t length = source != nullptr ? strnlen(source, size - 1) : 0;
    if (length > 0)
        memcpy(field, source, length);
    field[length] = '\0';
}

WPrefs::WPrefs()
    : sem("prefs sem")
{
    SetDefaults();
}

void WPrefs::SetDefaults()
{
    opFirstOpen = true;
    opInDeskbar = false;
    opMetric = true;
    opDetailed = true;
    opUpdateSpeed = 15;
    opWinRect = BRect(10, 30, 110, 110);
    opPrefRect = BRect(200, 200, 500, 600);
    opInfoRect = BRect(200, 200, 600, 434);
    copy_setting(opMetarServer, kDefaultMetarServer);
    copy_setting(opIwinServer, kDefaultIwinServer);
    copy_setting(opLocName, "None");
    copy_setting(opLocCode, kNoLocationCode);
    copy_setting(opLocZone, "------");
    copy_setting(opLocRadar, "---");
    rgb = kPanelBackground;
    opUseProxy = false;
    copy_setting(opProxyServer, "None");
    opProxyPort = 0;
}
