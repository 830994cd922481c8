// SPDX-License-Identifier: GPL-3.0-or-later
// The alerts the applet has notified, kept in a small file of their own in
// the settings directory ("Nimbolo_notified_alerts"), so that a restart,
// a switch between the window and the tray, or a second copy of the
// applet on the same settings does not notify them again.
//
// The file holds one alert a line: its id, a space, and the time (seconds
// since the epoch) after which it may be forgotten once it is no longer
// shown. Ids are written with every byte outside "!".."~" and the "%"
// itself as %XX, so that any id the service sends fits on its line. The
// file is read up to kMaxNotifiedFile bytes; lines that are too long or
// do not read as such a line are skipped; it is written whole, to a
// temporary file renamed over it.
//
// The path is looked at as the settings file's is: a link to a regular
// file is followed, and the file it leads to is locked, read and replaced
// (the temporary file beside it), so that the link stays a link. Where
// anything else stands (a directory, FIFO, device, socket, a link that
// leads nowhere) nothing is opened, read or written there.
//
// Plain values and functions; WNotifiedFile's Change may be called from
// any thread (it takes a lock shared with every process).
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/SupportDefs.h"
#include "weather/WAlerts.h"

constexpr char kNotifiedAlertsFile[] = "Nimbolo_notified_alerts";
// More of a file than this is not read.
constexpr size_t kMaxNotifiedFile = 64 * 1024;
// A longer line (an id escaped past it) is not kept.
constexpr size_t kMaxNotifiedLine = 1024;
// The file keeps at most so many alerts: those shown, then those to be
// forgotten last.
constexpr size_t kMaxNotifiedAlerts = 256;
// An alert is remembered this long past its end (the service may still
// send it a while), and one without an end this long past its notice.
constexpr time_t kNotifiedGrace = 24 * 3600;
constexpr time_t kNotifiedWithoutEnd = 7 * 24 * 3600;

struct WNotifiedAlert {
    std::string id;
    time_t forget = 0;
    bool operator==(const WNotifiedAlert&) const = default;
};

// The lines of `text` that read as alerts, in their order; an id that comes
// twice is kept once.
std::vector<WNotifiedAlert> parse_notified_alerts(std::string_view text);
// The file's text for `alerts` (those whose line would be too long left out).
std::string format_notified_alerts(const std::vector<WNotifiedAlert>& alerts);

// When `alert`, notified at `now`, may be forgotten once no longer shown.
time_t notified_forget_time(const WAlert& alert, time_t now);
// Drops the alerts past their time that are not in `shown`, then, beyond
// kMaxNotifiedAlerts, those not shown that are to be forgotten first.
void prune_notified_alerts(std::vector<WNotifiedAlert>* alerts, const std::vector<WAlert>& shown,
                           time_t now);

// The file at `path` (none for an empty path: it reads as empty, and
// Change changes nothing but gives B_NO_INIT), changed under a lock shared by every copy of the
// applet (an advisory lock of the file, waited for a short while at most:
// a copy that keeps it locked does not stop this one).
class WNotifiedFile
{
public:
    explicit WNotifiedFile(std::string path)
        : fPath(std::move(path))
    {
    }

    // Reads the alerts (none when the file is missing), lets `change`
    // change them, and writes them back when it says it did. B_OK;
    // B_BAD_TYPE when no file stands at the path (a directory, ...) and
    // it was left alone; the error of reading or writing the file.
    // *problem (when given) says what went wrong, as words that follow
    // the path ("is a directory", "cannot be written (Permission
    // denied)").
    [[nodiscard]] status_t Change(const std::function<bool(std::vector<WNotifiedAlert>*)>& change,
                                  std::string* problem = nullptr) const;
    // The alerts in the file now (none when there is none, or it cannot be
    // read).
    std::vector<WNotifiedAlert> Read() const;

    const std::string& Path() const { return fPath; }

private:
    // The file to use for the path: the path, or the regular file a link
    // leads to. B_OK; B_BAD_TYPE (*problem says what stands there) or the
    // error of looking.
    [[nodiscard]] status_t _Resolve(std::string* file, std::string* problem) const;
    // B_OK (none for a missing file), or the error of reading `file`.
    [[nodiscard]] static status_t _Read(const std::string& file,
                                        std::vector<WNotifiedAlert>* alerts);
    [[nodiscard]] static status_t _Write(const std::string& file,
                                         const std::vector<WNotifiedAlert>& alerts);

    std::string fPath;
};
