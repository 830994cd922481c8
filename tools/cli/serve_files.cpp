// SPDX-License-Identifier: GPL-3.0-or-later
#include "serve_files.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "http/HTTPUtils.h"
#include "weather/WAlerts.h"

namespace
{

// Whether resolved is root itself or lies below it.
bool is_below(const std::string& root, const char* resolved)
{
    size_t length = strlen(resolved);
    if (length < root.size() || root.compare(0, root.size(), resolved, root.size()) != 0)
        return false;
    return length == root.size() || resolved[root.size()] == '/';
}

// Appends text to a path buffer of kMaxPathLength bytes; false when it
// does not fit.
bool append_path(char* path, size_t* length, const char* text, size_t count)
{
    if (*length + count >= kMaxPathLength)
        return false;
    memcpy(path + *length, text, count);
    *length += count;
    path[*length] = '\0';
    return true;
}

// The real path of a candidate and an open regular file for it, refusing
// whatever resolves outside root.
PathResult open_regular(const std::string& root, const char* candidate, int* fd, char* resolved,
                        struct stat* info, int depth = 0)
{
    char real[PATH_MAX];
    if (realpath(candidate, real) == nullptr)
        return errno == EACCES ? PathResult::Forbidden : PathResult::NotFound;
    if (!is_below(root, real))
        return PathResult::Forbidden;
    // The real path has no links left; O_NOFOLLOW catches one put in its
    // place since, O_NONBLOCK keeps a FIFO from blocking the open.
    int file = open(real, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return errno == ENOENT ? PathResult::NotFound : PathResult::Forbidden;
    if (fstat(file, info) != 0 || !S_ISREG(info->st_mode)) {
        bool directory = S_ISDIR(info->st_mode);
        close(file);
        size_t length = strlen(real);
        if (directory && depth == 0 && append_path(real, &length, "/index.html", 11))
            return open_regular(root, real, fd, resolved, info, 1);
        return directory ? PathResult::NotFound : PathResult::Forbidden;
    }
    // O_NONBLOCK does nothing to a regular file's reads: it stays set.
    *fd = file;
    size_t length = strnlen(real, kMaxPathLength - 1);
    memcpy(resolved, real, length);
    resolved[length] = '\0';
    return PathResult::Opened;
}

// The same through openat2 beneath the root's descriptor: no link may lead
// out of it and ".." cannot climb above it. `relative` (kMaxPathLength
// bytes) gets "/index.html" appended for a directory. Forbidden with errno
// ENOSYS where the kernel lacks the call.
PathResult open_beneath(int rootFd, char* relative, size_t length, int* fd, struct stat* info,
                        int depth = 0)
{
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = length == 0 ? "." : relative + 1; // without its leading '/'
    int file = int(syscall(SYS_openat2, rootFd, path, &how, sizeof(how)));
    if (file < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return PathResult::NotFound;
        return PathResult::Forbidden; // EXDEV (it would leave root), ELOOP, EACCES ...
    }
    if (fstat(file, info) != 0 || !S_ISREG(info->st_mode)) {
        bool directory = S_ISDIR(info->st_mode);
        close(file);
        if (directory && depth == 0 && append_path(relative, &length, "/index.html", 11))
            return open_beneath(rootFd, relative, length, fd, info, 1);
        return directory ? PathResult::NotFound : PathResult::Forbidden;
    }
    *fd = file;
    return PathResult::Opened;
}

} // namespace

bool decode_path(const char* raw, size_t length, char* decoded)
{
    // uri_unescape_str reads a '+' as a space, which is right for a query
    // but not for a path: a path's '+' goes in already escaped. A bad escape
    // is refused here rather than read leniently.
    char escaped[3 * kMaxPathLength];
    size_t used = 0;
    for (size_t i = 0; i < length; i++) {
        if (raw[i] == '%' &&
            (i + 2 >= length || !isxdigit(uchar(raw[i + 1])) || !isxdigit(uchar(raw[i + 2]))))
            return false;
        if (raw[i] == '\0' || used + 4 > sizeof(escaped))
            return false;
        if (raw[i] == '+') {
            memcpy(escaped + used, "%2B", 3);
            used += 3;
        } else {
            escaped[used++] = raw[i];
        }
    }
    escaped[used] = '\0';
    int32 n = uri_unescape_str(decoded, escaped, int32(kMaxPathLength - 1));
    // An encoded NUL would cut the path short when it is used as a C string.
    return memchr(decoded, '\0', size_t(n)) == nullptr;
}

PathResult open_below_root(const std::string& root, const char* path, int* fd, char* resolved,
                           int rootFd, struct stat* info)
{
    struct stat ignored;
    if (info == nullptr)
        info = &ignored;
    if (path[0] != '/')
        return PathResult::BadRequest;
    // Rebuild the path from its segments: "." and empty ones go, ".." is
    // refused outright rather than resolved.
    char relative[kMaxPathLength];
    size_t length = 0;
    relative[0] = '\0';
    const char* at = path + 1;
    for (;;) {
        const char* slash = strchrnul(at, '/');
        size_t count = size_t(slash - at);
        if (count == 2 && at[0] == '.' && at[1] == '.')
            return PathResult::Forbidden;
        if (count > 0 && !(count == 1 && at[0] == '.') &&
            (!append_path(relative, &length, "/", 1) || !append_path(relative, &length, at, count)))
            return PathResult::NotFound;
        if (*slash == '\0')
            break;
        at = slash + 1;
    }
    if (rootFd >= 0) {
        PathResult result = open_beneath(rootFd, relative, length, fd, info);
        if (result != PathResult::Forbidden || errno != ENOSYS) {
            size_t used = 0;
            resolved[0] = '\0';
            if (!append_path(resolved, &used, root.data(), root.size()) ||
                !append_path(resolved, &used, relative, strlen(relative)))
                resolved[0] = '\0';
            return result;
        }
    }
    char candidate[kMaxPathLength];
    size_t used = 0;
    candidate[0] = '\0';
    if (!append_path(candidate, &used, root.data(), root.size()) ||
        !append_path(candidate, &used, relative, length))
        return PathResult::NotFound;
    return open_regular(root, candidate, fd, resolved, info);
}

const char* content_type_for(const char* name)
{
    static const struct {
        const char* extension;
        const char* type;
    } kTypes[] = {
        {".html", "text/html"},      {".htm", "text/html"},       {".txt", "text/plain"},
        {".css", "text/css"},        {".js", "text/javascript"},  {".json", "application/json"},
        {".xml", "application/xml"}, {".png", "image/png"},       {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},     {".gif", "image/gif"},       {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},    {".pdf", "application/pdf"}, {".gz", "application/gzip"},
        {".zip", "application/zip"},
    };
    const char* dot = strrchr(name, '.');
    const char* slash = strrchr(name, '/');
    if (dot != nullptr && (slash == nullptr || dot > slash)) {
        for (const auto& entry : kTypes) {
            if (strcasecmp(dot, entry.extension) == 0)
                return entry.type;
        }
    }
    return "application/octet-stream";
}

std::string refresh_station_file(const std::string& content, time_t now, int minutesAgo)
{
    size_t lineEnd = content.find('\n');
    if (lineEnd == std::string::npos)
        return content;
    time_t when = now - time_t(minutesAgo) * 60;
    tm utc;
    if (gmtime_r(&when, &utc) == nullptr)
        return content;
    char date[32];
    char group[16];
    if (strftime(date, sizeof(date), "%Y/%m/%d %H:%M", &utc) == 0 ||
        strftime(group, sizeof(group), "%d%H%MZ", &utc) == 0)
        return content;
    // The date line: digits, slashes, a space and a colon only.
    bool dated = lineEnd >= 16 && content.find_first_not_of("0123456789/: \r") >= lineEnd;
    std::string out = dated ? std::string(date) + (content[lineEnd - 1] == '\r' ? "\r" : "") +
                                  content.substr(lineEnd)
                            : content;
    // The first group of six digits and a Z on the report's line.
    size_t reportStart = dated ? out.find('\n') + 1 : 0;
    size_t reportEnd = out.find('\n', reportStart);
    if (reportEnd == std::string::npos)
        reportEnd = out.size();
    for (size_t at = reportStart; at + 7 <= reportEnd; at++) {
        bool boundary = at == reportStart || out[at - 1] == ' ';
        bool ends = at + 7 == reportEnd || out[at + 7] == ' ' || out[at + 7] == '\r';
        if (boundary && ends && out[at + 6] == 'Z' &&
            out.find_first_not_of("0123456789", at) == at + 6) {
            out.replace(at, 7, group);
            break;
        }
    }
    return out;
}

std::string html_escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string read_small_file(int fd, size_t limit)
{
    std::string content;
    char chunk[4096];
    while (content.size() <= limit) {
        ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        content.append(chunk, size_t(n));
    }
    close(fd);
    return content;
}

namespace
{

constexpr size_t kIsoLength = 25; // "2026-01-15T10:00:00-08:00"

// The quoted time at text[at] (after its quote): its moment and offset.
bool iso_at(const std::string& text, size_t at, time_t* when, int* offsetMinutes)
{
    if (at + kIsoLength >= text.size() || text[at + kIsoLength] != '"')
        return false;
    std::string value = text.substr(at, kIsoLength);
    if (!parse_iso8601(value.c_str(), when))
        return false;
    int hours = (value[20] - '0') * 10 + (value[21] - '0');
    int minutes = (value[23] - '0') * 10 + (value[24] - '0');
    *offsetMinutes = (value[19] == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

} // namespace

std::string refresh_alert_file(const std::string& content, time_t now)
{
    const std::string key = "\"updated\": \"";
    size_t updatedAt = content.rfind(key);
    time_t updated = 0;
    int ignored = 0;
    if (updatedAt == std::string::npos ||
        !iso_at(content, updatedAt + key.size(), &updated, &ignored))
        return content;
    time_t shift = now - updated;
    return rewrite_quoted(content, [&](size_t at, std::string* out) -> size_t {
        time_t when = 0;
        int offset = 0;
        if (!iso_at(content, at, &when, &offset))
            return 0;
        time_t local = when + shift + offset * 60;
        tm parts;
        char text[40];
        if (gmtime_r(&local, &parts) == nullptr)
            return 0;
        strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &parts);
        *out += text;
        out->append(content, at + 19, 6); // the offset as written
        return kIsoLength;
    });
}

std::string rewrite_quoted(const std::string& content,
                           const std::function<size_t(size_t at, std::string* out)>& rewrite)
{
    std::string out;
    out.reserve(content.size());
    size_t at = 0;
    while (at < content.size()) {
        size_t quote = content.find('"', at);
        if (quote == std::string::npos) {
            out.append(content, at, std::string::npos);
            break;
        }
        out.append(content, at, quote + 1 - at);
        at = quote + 1 + rewrite(quote + 1, &out);
    }
    return out;
}
