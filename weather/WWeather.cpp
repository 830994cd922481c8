#include "weather/WWeather.h"

#include "weather/GroupShapes.h"

const char kForecastNotAvailable[] =
    "Forecast not available in this area.\n\n"
    "Forecasts are only available in some parts of the united states.";

WWeather::WWeather(WPrefs* prefs_, BHandler* target_)
    : updating(true)
    , sem("weather sem")
    , reTime(kTimePattern)
    , reWind(kWindPattern)
    , reVis(kVisPattern)
    , reSky(kSkyPattern)
    , reTemp(kTempPattern)
    , rePres(kPresPattern)
    , reCond(kCondPattern)
    , reZone(kZonePattern)
    , prefs(prefs_)
    , target(target_)
    , timeStr()
{
    BlankInfo();
}

WWeather::~WWeather()
{
    // Taken for good: whoever still holds the record finishes first, and
    // the lock is deleted held, with the members, so nobody can take it
    // again.
    (void)sem.get();
}

void WWeather::BlankInfo()
{
    vis = kBlankReal;
    pres = kBlankReal;
    timeStr[0] = '\0';
    temp = kBlankValue;
    dew = kBlankValue;
    windSpeed = kBlankValue;
    hum = kBlankValue;
    sky = 0;
    cond = 0;
    condQual = 0;
    windDir = 0;
    std::unique_ptr<char[]> empty(new char[1]);
    empty[0] = '\0';
    SetForecast(std::move(empty));
}

void WWeather::SetForecast(std::unique_ptr<char[]> text)
{
    fore = std::move(text);
}
