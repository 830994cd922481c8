// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WNotifiedAlerts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "http/HTTPUtils.h"
#include "kernel/OS.h"
#include "locale/FormatText.h"
#include "locale/Translate.h"
#include "settings/SettingsDirectory.h"
#include "support/Errors.h"

namespace
{

// How long Change waits for another copy of the applet to let go of the
// lock: it holds it for one small read and write.
constexpr int kLockTries = 50;
// In microseconds, as snooze takes them: 50 tries with 2000 between them wait about a tenth of a
// second.
constexpr bigtime_t kLockPause = 2000;

bool plain_byte(unsigned char c)
{
    // The space is left out because it ends the id on its line, and "%" because it starts an
    // escape. A newline lies below the space, so an escaped id cannot break its line in two.
    return c > ' ' && c < 0x7f && c != '%';
}

std::string escape_id(const std::string& id)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (char c : id) {
        // Where char is signed, a byte such as 0xC3 would be negative and shift to a negative
        // index into kHex. Unsigned, it gives 12 and 3, so "%C3".
        auto byte = static_cast<unsigned char>(c);
        if (plain_byte(byte)) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xf];
        }
    }
    return escaped;
}

// False for anything but plain bytes and well-formed %XX.
bool unescape_id(std::string_view text, std::string* id)
{
    id->clear();
    for (size_t i = 0; i < text.size(); i++) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '%') {
            // Both digits must lie inside the text: in "a%4" the "%" is at 1, and 1 + 2 is not
            // below the size 3, so the text is refused. The second digit is looked up only after a
            // good first one. "%41" gives 4 * 16 + 1 = 65, an "A".
            int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
            int low = high >= 0 ? hex_value(text[i + 2]) : -1;
            if (low < 0)
                return false;
            *id += char(high * 16 + low);
            i += 2;
        } else if (plain_byte(byte)) {
            *id += char(byte);
        } else {
            return false;
        }
    }
    // A line that starts with its space has an empty id and thus does not read as an alert.
    return !id->empty();
}

bool parse_line(std::string_view line, WNotifiedAlert* alert)
{
    size_t space = line.find(' ');
    if (space == std::string_view::npos || !unescape_id(line.substr(0, space), &alert->id))
        return false;
    std::string_view number = line.substr(space + 1);
    long long value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars stops at the first character that is no digit, so the number must reach the end
    // of the line: "12x" is refused, and so is a second space before the number.
    if (error != std::errc() || end != number.data() + number.size() || number.empty() || value < 0)
        return false;
    alert->forget = time_t(value);
    return true;
}

bool shown_id(const std::vector<WAlert>& shown, const std::string& id)
{
    return std::any_of(shown.begin(), shown.end(),
                       [&](const WAlert& alert) { return alert.id == id; });
}

// An advisory lock of the file at `path` (made empty when missing), held
// while the object lives; none when it cannot be had in time. Since the
// file is replaced by a rename, a lock taken on the file that was there
// before is let go and taken on the new one.
class FileLock
{
public:
    // None for an empty path.
    explicit FileLock(const std::string& path)
    {
        for (int i = 0; i < kLockTries && !path.empty(); i++) {
            int fd =
                open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
            if (fd < 0)
                return;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held, there;
                if (fstat(fd, &held) == 0 && stat(path.c_str(), &there) == 0 &&
                    held.st_ino == there.st_ino && held.st_dev == there.st_dev) {
                    fFd = fd;
                    return;
                }
                close(fd);
                continue;
            }
            int error = errno;
            close(fd);
            if (error != EWOULDBLOCK && error != EINTR)
                return;
            (void)snooze(kLockPause);
        }
        // Unlocked, the worst is an alert notified by two copies at once.
    }
    ~FileLock()
    {
        if (fFd >= 0)
            close(fFd); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fFd = -1;
};

} // namespace

std::vector<WNotifiedAlert> parse_notified_alerts(std::string_view text)
{
    std::vector<WNotifiedAlert> alerts;
    std::unordered_set<std::string> seen;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is taken whole, and the text shrinks on each pass, so the
        // loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        WNotifiedAlert alert;
        // The id enters the set only once its line has parsed, so a bad line does not shut out a
        // good one after it. Of two good lines with the same id the first wins, with its forget
        // time.
        if (line.size() <= kMaxNotifiedLine && parse_line(line, &alert) &&
            seen.insert(alert.id).second)
            alerts.push_back(std::move(alert));
    }
    return alerts;
}

std::string format_notified_alerts(const std::vector<WNotifiedAlert>& alerts)
{
    std::string text;
    for (const WNotifiedAlert& alert : alerts) {
        // The bound applies to the escaped line without its newline, as in parse_notified_alerts:
        // an id of 400 bytes that all need escaping makes 1200 characters and is left out.
        std::string line = escape_id(alert.id) + ' ' + std::to_string(alert.forget);
        if (alert.id.empty() || line.size() > kMaxNotifiedLine)
            continue;
        text += line;
        text += '\n';
    }
    return text;
}

time_t notified_forget_time(const WAlert& alert, time_t now)
{
    // An `until` of 0 stands for no end. An alert that ends at 1000000 may be forgotten after
    // 1086400, whatever `now` is.
    return alert.until != 0 ? alert.until + kNotifiedGrace : now + kNotifiedWithoutEnd;
}

void prune_notified_alerts(std::vector<WNotifiedAlert>* alerts, const std::vector<WAlert>& shown,
                           time_t now)
{
    // An alert still shown stays however old its time is; dropped, it would count as new again.
    std::erase_if(*alerts, [&](const WNotifiedAlert& alert) {
        return alert.forget < now && !shown_id(shown, alert.id);
    });
    if (alerts->size() <= kMaxNotifiedAlerts)
        return;
    // Those shown first, then the later ones to forget; the order of the
    // file stays otherwise.
    std::vector<WNotifiedAlert> ranked = *alerts;
    // Ranks a copy, so that the list itself keeps its order. Of 300 alerts with 10 shown, those 10
    // and the 246 others with the latest times stay, and 44 go.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](const WNotifiedAlert& a, const WNotifiedAlert& b) {
                         bool aShown = shown_id(shown, a.id);
                         bool bShown = shown_id(shown, b.id);
                         if (aShown != bShown)
                             return aShown;
                         return a.forget > b.forget;
                     });
    ranked.resize(kMaxNotifiedAlerts);
    std::unordered_set<std::string> kept;
    for (const WNotifiedAlert& alert : ranked)
        kept.insert(alert.id);
    std::erase_if(*alerts, [&](const WNotifiedAlert& alert) { return kept.count(alert.id) == 0; });
}

status_t WNotifiedFile::_Resolve(std::string* file, std::string* problem) const
{
    SettingsFileInfo info = inspect_settings_file(fPath.c_str());
    switch (info.entry) {
    case SettingsEntry::Missing:
    case SettingsEntry::File:
        *file = info.file;
        return B_OK;
    case SettingsEntry::NotAFile:
        *problem = info.problem;
        return B_BAD_TYPE;
    case SettingsEntry::Unusable:
        break;
    }
    // TRANSLATORS: said of a file after its path; %s is the reason
    // ("Permission denied").
    *problem = format_text(_("cannot be looked at (%s)"), strerror_status(info.error));
    return info.error;
}

status_t WNotifiedFile::_Read(const std::string& file, std::vector<WNotifiedAlert>* alerts)
{
    alerts->clear();
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? B_OK : status_from_errno(errno);
    // Something else put there since the path was looked at is not read.
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return B_BAD_TYPE;
    }
    std::string text(kMaxNotifiedFile, '\0');
    size_t length = 0;
    status_t status = B_OK;
    while (length < text.size()) {
        ssize_t got = read(fd, text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            status = status_from_errno(errno);
        if (got <= 0)
            break;
        length += size_t(got);
    }
    close(fd);
    if (status != B_OK)
        return status;
    text.resize(length);
    // A file cut at the bound ends in a part of a line, which is not one.
    if (length == kMaxNotifiedFile) {
        size_t lastLine = text.rfind('\n');
        text.resize(lastLine == std::string::npos ? 0 : lastLine + 1);
    }
    *alerts = parse_notified_alerts(text);
    return B_OK;
}

std::vector<WNotifiedAlert> WNotifiedFile::Read() const
{
    std::vector<WNotifiedAlert> alerts;
    std::string file, problem;
    if (fPath.empty() || _Resolve(&file, &problem) != B_OK || _Read(file, &alerts) != B_OK)
        return {};
    return alerts;
}

status_t WNotifiedFile::Change(const std::function<bool(std::vector<WNotifiedAlert>*)>& change,
                               std::string* problem) const
{
    std::string ignored;
    if (problem == nullptr)
        problem = &ignored;
    std::vector<WNotifiedAlert> alerts;
    if (fPath.empty()) {
        (void)change(&alerts);
        *problem = _("is not there (no settings directory)");
        return B_NO_INIT;
    }
    // What cannot be read is not written over either: the alerts are
    // changed in memory only.
    std::string file;
    status_t status = _Resolve(&file, problem);
    FileLock lock(status == B_OK ? file : std::string());
    if (status == B_OK) {
        status = _Read(file, &alerts);
        if (status == B_BAD_TYPE)
            *problem = _("is not a regular file");
        else if (status != B_OK)
            *problem = format_text(_("cannot be read (%s)"), strerror_status(status));
    }
    if (!change(&alerts) || status != B_OK)
        return status;
    status = _Write(file, alerts);
    if (status != B_OK)
        *problem = format_text(_("cannot be written (%s)"), strerror_status(status));
    return status;
}

status_t WNotifiedFile::_Write(const std::string& file, const std::vector<WNotifiedAlert>& alerts)
{
    std::string text = format_notified_alerts(alerts);
    // Beside the file, so that the rename replaces it in one step. Made
    // anew, never opened where it stands: a FIFO or a link left there
    // would be written through.
    std::string temporary = file + ".tmp";
    (void)unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return status_from_errno(errno);
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            status_t status = n < 0 ? status_from_errno(errno) : B_IO_ERROR;
            close(fd);
            unlink(temporary.c_str());
            return status;
        }
        written += size_t(n);
    }
    if (close(fd) != 0 || rename(temporary.c_str(), file.c_str()) != 0) {
        status_t status = status_from_errno(errno);
        unlink(temporary.c_str());
        return status;
    }
    return B_OK;
}
