// SPDX-License-Identifier: GPL-3.0-or-later
// parse_iwin on arbitrary pages and zones. The first six bytes are the
// zone code, the rest the page, in a buffer of exactly its size.
// iwin_range_match is asked about every zone line of the page, and the
// upper-case and mixed-case cleanings run over the whole input.
// (fuzz_metar_matchers holds the zone-line search against regexec.)

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "settings/WPrefs.h"
#include "weather/GroupShapes.h"
#include "weather/WWeather.h"

namespace
{

WPrefs* gPrefs;
WWeather* gWeather;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gPrefs = new WPrefs(WPrefsStorage::MemoryOnly);
    gWeather = new WWeather(gPrefs, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    char zone[7];
    memcpy(zone, data, 6);
    zone[6] = '\0';
    size_t length = size - 6;
    std::unique_ptr<char[]> page(new char[length + 1]);
    memcpy(page.get(), data + 6, length);
    page[length] = '\0';
    size_t textLength = strlen(page.get());

    size_t from = 0;
    while (from <= textLength) {
        size_t found = find_zone_line(page.get(), from, textLength);
        if (found == textLength)
            break;
        (void)iwin_range_match(page.get() + found, zone);
        from = found + 1;
    }

    parse_iwin(gWeather, zone, page.get());
    const char* text = gWeather->GetForeStr();
    size_t produced = strlen(text);
    if (strcmp(text, kForecastNotAvailable) != 0 && produced > textLength)
        abort();

    // Cleaning never lengthens a text, in either case form.
    for (ForecastCase letters : {ForecastCase::Upper, ForecastCase::Mixed}) {
        std::unique_ptr<char[]> copy(new char[length + 1]);
        memcpy(copy.get(), data + 6, length);
        if (clean_forecast(copy.get(), length, letters) > length)
            abort();
    }
    (void)forecast_case(page.get(), length);
    return 0;
}
