// SPDX-License-Identifier: GPL-3.0-or-later
// parse_alerts on arbitrary replies, in a buffer of exactly their size and
// its terminator. What it keeps must be what is shown: sorted, capped,
// none ended, no text past its cut; the ISO 8601 reader runs on the
// input's first line as well.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "weather/WAlerts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr time_t kNow = 1768500000;
    std::unique_ptr<char[]> payload(new char[size + 1]);
    memcpy(payload.get(), data, size);
    std::vector<WAlert> alerts;
    char reason[256];
    WAlertsParse result = parse_alerts(payload.get(), size, kNow, &alerts, reason, sizeof(reason));
    if (result != WAlertsParse::Read && !alerts.empty())
        abort();
    if (alerts.size() > kMaxShownAlerts)
        abort();
    for (size_t i = 0; i < alerts.size(); i++) {
        const WAlert& a = alerts[i];
        if (a.until != 0 && a.until <= kNow)
            abort();
        if (a.description.size() > kMaxAlertText || a.event.size() > kMaxAlertText)
            abort();
        if (i > 0 && alerts[i - 1].severity < a.severity)
            abort();
    }

    std::string line(reinterpret_cast<const char*>(data),
                     strnlen(reinterpret_cast<const char*>(data), size));
    line = line.substr(0, line.find('\n'));
    time_t when;
    (void)parse_iso8601(line.c_str(), &when);
    (void)is_json_media_type(line.c_str());
    return 0;
}
