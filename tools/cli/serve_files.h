// SPDX-License-Identifier: GPL-3.0-or-later
// The file side of nimbolo-cli serve: turning a request path into an open
// file that lies inside the served folder, and the small texts around it.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include <cstddef>
#include <sys/stat.h>

// Why a path could not be opened.
enum class PathResult { Opened, NotFound, Forbidden, BadRequest };

// The longest request path (decoded, or a file's path below the root).
inline constexpr size_t kMaxPathLength = 4096;

// Decodes %XX escapes of a request path of `length` bytes (a '+' stays a
// '+') into `decoded`, kMaxPathLength bytes with its NUL. False for a bad
// escape or an encoded NUL.
[[nodiscard]] bool decode_path(const char* raw, size_t length, char* decoded);

// Opens the regular file a decoded request path names below root. ".."
// segments, symbolic links that lead out of root, and anything that is not
// a regular file (a directory is tried with index.html) are refused. On
// success *fd is the open file and `resolved` (kMaxPathLength bytes) its
// path, index.html included (the real path when rootFd is -1). With rootFd,
// an open descriptor of root, the kernel resolves the path and keeps it
// beneath root in one call, and nothing is allocated. `info`, when given,
// receives the file's status.
[[nodiscard]] PathResult open_below_root(const std::string& root, const char* path, int* fd,
                                         char* resolved, int rootFd = -1,
                                         struct stat* info = nullptr);

// The Content-Type for a file name, by its extension.
const char* content_type_for(const char* name);

// A station file of the NWS layout ("2026/12/22 15:53" on the first line,
// the report on the next) as if observed `minutesAgo` before `now`: the
// date line and the report's first day/time group ("221553Z") are set to
// that moment, so that the sample service's reports never look old. Other
// text is returned as it is.
std::string refresh_station_file(const std::string& content, time_t now, int minutesAgo);

// An alert file moved in time: every quoted ISO 8601 time with offset is
// shifted by as much as `now` is past the file's last "updated" time, and
// written with its own offset again, so that the sample alerts are as
// current (or as long expired) as when the file was written. A file
// without "updated" is returned as it is.
std::string refresh_alert_file(const std::string& content, time_t now);

// `content` with the text after each double quote offered to `rewrite`,
// which appends a replacement to `out` and gives the bytes it replaces
// (0: none; the text stays).
std::string rewrite_quoted(const std::string& content,
                           const std::function<size_t(size_t at, std::string* out)>& rewrite);

// Text with &, <, >, " and ' replaced by their HTML entities.
std::string html_escape(const std::string& text);

// Reads a whole small file, at most `limit` bytes (a few more at most),
// and closes it.
std::string read_small_file(int fd, size_t limit);
