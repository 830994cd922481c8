// SPDX-License-Identifier: GPL-3.0-or-later
// The notified-alerts file on arbitrary contents: whatever it holds, the
// alerts read from it have ids, and are written back as a file that reads
// as the same alerts (ids of any bytes survive their escaping).

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop/WNotifiedAlerts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<WNotifiedAlert> read = parse_notified_alerts(text);
    for (const WNotifiedAlert& alert : read) {
        if (alert.id.empty())
            abort();
    }
    std::string written = format_notified_alerts(read);
    if (parse_notified_alerts(written) != read)
        abort();
    return 0;
}
