// SPDX-License-Identifier: GPL-3.0-or-later
#include "serve_reply.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "http/HTMLError.h"
#include "serve_files.h"
#include "serve_outlook.h"
#include "weather/WAlerts.h"
#include "weather/WOutlook.h"

namespace
{

// Passed to read_small_file as the limit for METAR reports and station files; alerts and outlooks
// have limits of their own.
constexpr off_t kMaxReportBytes = 64 * 1024;
// The reports of the NWS layout, served as observed this many minutes ago.
constexpr char kStationFiles[] = "/data/observations/metar/stations/";
constexpr int kStationFileAge = 7;

// Appends text to a head buffer; false once it no longer fits.
bool append(char* buffer, size_t size, size_t* used, const char* text, size_t length)
{
    // The last byte always stays free: with size 10 and 7 used, 3 more are refused. AddHeader
    // needs that byte for its NUL.
    if (*used + length >= size)
        return false;
    memcpy(buffer + *used, text, length);
    *used += length;
    return true;
}

bool append(char* buffer, size_t size, size_t* used, const char* text)
{
    return append(buffer, size, used, text, strlen(text));
}

// A failure can leave part of the field in the buffer with *used moved on, so a caller must drop
// the result or, as AddHeader does, work on a copy of the count.
bool append_field(char* buffer, size_t size, size_t* used, const char* name, const char* value)
{
    return append(buffer, size, used, name) && append(buffer, size, used, ": ", 2) &&
           append(buffer, size, used, value) && append(buffer, size, used, "\r\n", 2);
}

// Decimal digits of a non-negative number, into 24 bytes.
const char* decimal(int64 value, char* text)
{
    snprintf(text, 24, "%" PRId64, value);
    return text;
}

bool parse_decimal(const char* text, size_t length, int64* value)
{
    // Eighteen digits always fit an int64, so the sum below can't overflow. Empty text is no
    // number either. The length is passed because the first number of a range ends at a dash, not
    // at a NUL.
    if (length == 0 || length > 18)
        return false;
    int64 result = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        result = result * 10 + (text[i] - '0');
    }
    *value = result;
    return true;
}

// None leads to the whole file with 200, Satisfiable to the asked part with 206, Unsatisfiable to
// 416.
enum class RangeKind { None, Satisfiable, Unsatisfiable };

// "bytes=N-", "bytes=N-M" or "bytes=-N" against a size; anything else (a
// list of ranges, other units, bad numbers) is ignored as if absent.
RangeKind parse_range(const char* header, int64 size, int64* first, int64* last)
{
    if (strncmp(header, "bytes=", 6) != 0)
        return RangeKind::None;
    const char* ranges = header + 6;
    const char* dash = strchr(ranges, '-');
    if (dash == nullptr || strchr(ranges, ',') != nullptr)
        return RangeKind::None;
    size_t fromLength = size_t(dash - ranges);
    const char* to = dash + 1;
    size_t toLength = strlen(to);
    int64 a = 0;
    int64 b = 0;
    // No first number: the last b bytes are asked for. Of 1000 bytes, "bytes=-300" gives 700 to
    // 999, and "bytes=-2000" gives all, 0 to 999.
    if (fromLength == 0) {
        if (!parse_decimal(to, toLength, &b))
            return RangeKind::None;
        // The last zero bytes, or the end of an empty file, hold no byte to send.
        if (b == 0 || size == 0)
            return RangeKind::Unsatisfiable;
        *first = b >= size ? 0 : size - b;
        *last = size - 1;
        return RangeKind::Satisfiable;
    }
    if (!parse_decimal(ranges, fromLength, &a))
        return RangeKind::None;
    if (toLength == 0) {
        // An open end means up to the last byte. For a start past the end b is then below a, which
        // the size check further down answers, not the b < a test.
        b = size - 1;
    } else if (!parse_decimal(to, toLength, &b) || b < a) {
        // A backward range such as "bytes=5-3" counts as malformed, so the whole file is sent
        // instead of a 416.
        return RangeKind::None;
    }
    // An empty file ends here for every start, as even 0 is not below its size. Otherwise the end
    // is cut to the file: "bytes=900-2000" of 1000 bytes gives 900 to 999.
    if (a >= size)
        return RangeKind::Unsatisfiable;
    *first = a;
    *last = b >= size ? size - 1 : b;
    return RangeKind::Satisfiable;
}

// For results other than Opened; whatever is neither Forbidden nor BadRequest becomes a 404. The
// path goes in unescaped, since SetError escapes the whole message.
void error_for(PathResult result, const char* path, Reply* reply)
{
    if (result == PathResult::Forbidden)
        reply->SetError(kHTTP_Forbidden, std::string("Forbidden: ") + path);
    else if (result == PathResult::BadRequest)
        reply->SetError(kHTTP_Bad_Request, std::string("Bad request path: ") + path);
    else
        reply->SetError(kHTTP_Not_Found, std::string("Not Found: ") + path);
}

// Takes over fd: it is closed here for a 416, and otherwise handed to the reply, whose CloseFile
// closes it. The caller must not close it as well.
void file_reply(const HTTPRequest& request, int fd, int64 size, const char* resolved,
                const char* type, Reply* reply)
{
    char range[4096];
    int64 first = 0;
    int64 last = size - 1;
    RangeKind kind = RangeKind::None;
    if (find_header(request, kHEAD_RANGE, range, sizeof(range)))
        kind = parse_range(range, size, &first, &last);
    char number[24];
    if (kind == RangeKind::Unsatisfiable) {
        close(fd);
        reply->code = 416;
        // format_head prefers this text to the one get_status_str has for the code.
        reply->reason = "Requested Range Not Satisfiable";
        reply->type = "text/plain";
        char value[48];
        snprintf(value, sizeof(value), "bytes */%s", decimal(size, number));
        reply->AddHeader(kHEAD_CONTENT_RANGE, value);
        return;
    }
    reply->code = kHTTP_OK;
    reply->type = type != nullptr ? type : content_type_for(resolved);
    reply->fileFd = fd;
    reply->offset = first;
    // Both ends are part of the range, hence the + 1: 700 to 999 is 300 bytes.
    reply->length = kind == RangeKind::Satisfiable ? last - first + 1 : size;
    reply->AddHeader("Accept-Ranges", "bytes");
    if (kind == RangeKind::Satisfiable) {
        reply->code = kHTTP_Partial_Content;
        char value[80];
        snprintf(value, sizeof(value), "bytes %" PRId64 "-%" PRId64 "/%" PRId64, first, last, size);
        reply->AddHeader(kHEAD_CONTENT_RANGE, value);
    }
}

// A null type lets file_reply choose by the extension of the resolved path, which may be the
// index.html of a folder. The size comes from the status that open_below_root fills in along with
// the descriptor.
void static_reply(const HTTPRequest& request, const ServeConfig& config, const char* path,
                  Reply* reply, const char* type = nullptr)
{
    int fd = -1;
    char resolved[kMaxPathLength];
    struct stat info;
    PathResult result = open_below_root(config.root, path, &fd, resolved, config.rootFd, &info);
    if (result != PathResult::Opened)
        error_for(result, path, reply);
    else
        file_reply(request, fd, int64(info.st_size), resolved, type, reply);
}

// The value of name=value in a query of &-separated items, unescaped.
bool query_value(const std::string& query, const char* name, std::string* value)
{
    size_t length = strlen(name);
    size_t at = 0;
    // After the last item `at` is size + 1, which ends the loop; at == size is still looked at, as
    // an empty item.
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        std::string item = query.substr(at, end - at);
        // The size test comes first so that item[length] exists. The name must match whole and as
        // written, without unescaping; the first match wins, and "zone=" counts as found with an
        // empty value.
        if (item.size() > length && item.compare(0, length, name) == 0 && item[length] == '=') {
            std::string raw = item.substr(length + 1);
            std::vector<char> out(raw.size() + 1);
            int32 n = uri_unescape_str(out.data(), raw.c_str(), int32(raw.size()));
            value->assign(out.data(), size_t(n));
            return true;
        }
        at = end + 1;
    }
    return false;
}

// An open file of the served folder, read whole (up to a limit); false
// when it is not there.
bool read_below_root(const ServeConfig& config, const std::string& path, size_t limit,
                     std::string* content, PathResult* result = nullptr)
{
    // read_small_file closes the descriptor, so nothing is left open on return. `result` is
    // written on failure too, which lets station_reply tell a 403 from a 404.
    int fd = -1;
    char resolved[kMaxPathLength];
    PathResult opened = open_below_root(config.root, path.c_str(), &fd, resolved, config.rootFd);
    if (result != nullptr)
        *result = opened;
    if (opened != PathResult::Opened)
        return false;
    *content = read_small_file(fd, limit);
    return true;
}

void metar_reply(const ServeConfig& config, const std::string& query, Reply* reply)
{
    std::string code;
    bool valid = query_value(query, "cccc", &code) && code.size() == 4;
    for (char& c : code) {
        // Only letters and digits pass, so the code can't bring a slash or a dot into the file
        // path built below. The loop runs on after a bad character, so the error message shows the
        // whole code in capitals.
        valid = valid && isalnum(static_cast<unsigned char>(c));
        c = char(toupper(static_cast<unsigned char>(c)));
    }
    if (!valid) {
        reply->SetError(kHTTP_Bad_Request, "Bad station code \"" + code + "\"");
        return;
    }
    std::string report;
    if (!read_below_root(config, "/metar/" + code + ".txt", kMaxReportBytes, &report)) {
        reply->SetError(kHTTP_Not_Found, "No report for station " + code);
        return;
    }
    // The page adds its own blank line after the report, and that one should be the first.
    while (!report.empty() && isspace(static_cast<unsigned char>(report.back())))
        report.pop_back();
    // Line feeds only: the report ends at the first blank line, which a
    // carriage return would hide.
    std::string clean;
    for (char c : report) {
        if (c != '\r')
            clean += c;
    }
    reply->SetPage(kHTTP_OK, "text/html",
                   "<html>\n<head><title>Current weather report for " + code +
                       "</title></head>\n<body>\n<pre>\n" + html_escape(clean) +
                       "\n\n</pre>\n</body>\n</html>\n");
}

// A station file of the NWS layout, dated a few minutes before now.
void station_reply(const ServeConfig& config, const char* path, Reply* reply)
{
    // No request is passed in, so a Range header has no effect here: the rewritten text always
    // goes out whole.
    std::string content;
    PathResult result = PathResult::NotFound;
    if (!read_below_root(config, path, kMaxReportBytes, &content, &result)) {
        error_for(result, path, reply);
        return;
    }
    reply->SetPage(kHTTP_OK, "text/plain",
                   refresh_station_file(content, time(nullptr), kStationFileAge));
}

// /alerts/active?zone=WAZ558: the file alerts/active/WAZ558.json moved to
// the present, or no alerts for a zone without a file.
void alerts_reply(const ServeConfig& config, const std::string& query, Reply* reply)
{
    std::string zone;
    bool valid = query_value(query, "zone", &zone) && zone.size() == 6;
    for (size_t i = 0; valid && i < zone.size(); i++) {
        unsigned char c = static_cast<unsigned char>(zone[i]);
        // Three letters, then three digits. The loop ends at the first mismatch: "wa1558" fails at
        // its third character.
        valid = i < 3 ? isalpha(c) != 0 : isdigit(c) != 0;
        zone[i] = char(toupper(c));
    }
    if (!valid) {
        reply->SetError(kHTTP_Bad_Request, "Bad zone \"" + zone + "\"");
        return;
    }
    std::string content;
    // A file that can't be opened for whatever reason gives the empty collection, not an error.
    // The zone is known to be letters and digits by now, so it needs no escaping in the path or in
    // the JSON.
    if (read_below_root(config, "/alerts/active/" + zone + ".json", kMaxAlertsReply, &content)) {
        content = refresh_alert_file(content, time(nullptr));
    } else {
        content = "{\"type\": \"FeatureCollection\", \"features\": [], \"title\": \"Current "
                  "watches, warnings, and advisories for " +
                  zone + "\"}\n";
    }
    reply->SetPage(kHTTP_OK, "application/geo+json", std::move(content));
}

// /v1/forecast?latitude=..&longitude=..: the sample answer of the station
// at that point moved to the present, or the service's refusal.
void outlook_reply(const ServeConfig& config, const std::string& query, Reply* reply)
{
    std::string latitude, longitude;
    std::string code;
    // Without both values the code stays empty and the refusal below answers. strtod reads text
    // that starts with no number as 0.
    if (query_value(query, "latitude", &latitude) && query_value(query, "longitude", &longitude))
        code = outlook_station(config.root, strtod(latitude.c_str(), nullptr),
                               strtod(longitude.c_str(), nullptr));
    std::string content;
    if (code.empty() ||
        !read_below_root(config, "/v1/forecast/" + code + ".json", kMaxOutlookReply, &content)) {
        // SetPage rather than SetError, because the refusal has a JSON body. A missing value, a
        // point with no station near it and a file that can't be opened all get this same answer.
        reply->SetPage(kHTTP_Bad_Request, "application/json",
                       "{\"error\":true,\"reason\":\"The sample service has no forecast for "
                       "this place\"}");
        return;
    }
    reply->SetPage(kHTTP_OK, "application/json; charset=utf-8",
                   refresh_outlook_file(content, time(nullptr)));
}

bool is_state_code(const char* state, size_t length)
{
    // The length is given because the state is followed by the rest of the path, not by a NUL.
    // Dots fail the test below, so ".." is no state, while "--" passes.
    if (length != 2)
        return false;
    for (size_t i = 0; i < length; i++) {
        if (!isalpha(static_cast<unsigned char>(state[i])) && state[i] != '-')
            return false;
    }
    return true;
}

void iwin_reply(const HTTPRequest& request, const ServeConfig& config, const char* path,
                Reply* reply)
{
    // /iwin/<STATE>/zone.html or /iwin/<STATE>/state.html
    const char* state = path + 6;
    // route has already matched "/iwin/", so path + 6 is inside the text. Without a further slash
    // the page is empty and fails both comparisons, and "zone.html/x" fails them as well.
    const char* slash = strchr(state, '/');
    size_t stateLength = slash == nullptr ? strlen(state) : size_t(slash - state);
    const char* page = slash == nullptr ? "" : slash + 1;
    if (!is_state_code(state, stateLength) ||
        (strcmp(page, "zone.html") != 0 && strcmp(page, "state.html") != 0)) {
        reply->SetError(kHTTP_Not_Found, std::string("No forecast page at ") + path);
        return;
    }
    // The type is fixed, but the file goes the usual way, ranges included.
    static_reply(request, config, path, reply, "text/html");
}

// Splits a request target into its path and query (kMaxPathLength bytes
// each); an absolute target is taken by its path. False when it is neither
// form.
bool split_target(const char* target, char* path, size_t* pathLength, char* query)
{
    const char* rest = target;
    if (strncmp(rest, "http://", 7) == 0) {
        const char* slash = strchr(rest + 7, '/');
        rest = slash == nullptr ? "/" : slash;
    }
    if (rest[0] != '/')
        return false;
    size_t end = strcspn(rest, "?#");
    // A path that doesn't fit with its NUL is refused, since a cut one could name another file; a
    // query too long is only cut to fit.
    if (end >= kMaxPathLength)
        return false;
    memcpy(path, rest, end);
    path[end] = '\0';
    *pathLength = end;
    query[0] = '\0';
    if (rest[end] == '?') {
        size_t length = strcspn(rest + end + 1, "#");
        if (length >= kMaxPathLength)
            length = kMaxPathLength - 1;
        memcpy(query, rest + end + 1, length);
        query[length] = '\0';
    }
    return true;
}

} // namespace

void Reply::Reset()
{
    // Has to come before the rest is set anew: the descriptor of the last answer is known only
    // here and would leak.
    CloseFile();
    code = kHTTP_OK;
    reason = nullptr;
    type = nullptr;
    offset = 0;
    length = 0;
    page.clear();
    extraHeaders[0] = '\0';
    extraLength = 0;
    keepAlive = true;
}

void Reply::CloseFile()
{
    if (fileFd >= 0)
        close(fileFd);
    // With -1 in place a second call does nothing, so SetError, SetPage and Reset can all call
    // this freely.
    fileFd = -1;
}

void Reply::SetError(int32 errorCode, const std::string& message, bool keep)
{
    // A reply has either a file or a page, so a file already attached is closed first. Fields
    // added by AddHeader stay.
    CloseFile();
    code = errorCode;
    reason = nullptr;
    type = "text/html";
    page.assign(kMessageHead);
    page += html_escape(message);
    page += kMessageTail;
    length = int64(page.size());
    keepAlive = keep;
}

void Reply::SetPage(int32 pageCode, const char* pageType, std::string body)
{
    CloseFile();
    code = pageCode;
    type = pageType;
    page = std::move(body);
    // Taken from page, as body has been moved from. keepAlive and reason are left as they are.
    length = int64(page.size());
}

void Reply::AddHeader(const char* name, const char* value)
{
    // The count is a copy, so a field is added whole or not at all. One that doesn't fit is
    // dropped without a word, and whatever part of it was written lies past extraLength, where
    // format_head doesn't read.
    size_t used = extraLength;
    if (append_field(extraHeaders, sizeof(extraHeaders), &used, name, value)) {
        extraLength = used;
        extraHeaders[extraLength] = '\0';
    }
}

// Every token is counted, even past the third, whose text is dropped, so the caller can tell a
// line with too few or too many. Runs of spaces count as one: "GET  /a HTTP/1.1" has three tokens.
void split_request_line(const char* text, RequestLine* line)
{
    char* fields[] = {line->method, line->target, line->version};
    const size_t sizes[] = {sizeof(line->method), sizeof(line->target), sizeof(line->version)};
    for (char* field : fields)
        field[0] = '\0';
    line->methodCut = false;
    line->tokens = 0;
    const char* at = text;
    for (;;) {
        while (*at == ' ')
            at++;
        if (*at == '\0')
            return;
        size_t length = strcspn(at, " ");
        if (line->tokens < 3) {
            size_t size = sizes[line->tokens];
            // Room is left for the NUL: a field of 8 bytes keeps 7 characters of a token of 8 or
            // more. Only for the method is the cut recorded, in methodCut.
            size_t kept = length < size ? length : size - 1;
            memcpy(fields[line->tokens], at, kept);
            fields[line->tokens][kept] = '\0';
            if (line->tokens == 0)
                line->methodCut = kept < length;
        }
        line->tokens++;
        at += length;
    }
}

void route(const HTTPRequest& request, const RequestLine& line, const ServeConfig& config,
           Reply* reply)
{
    char rawPath[kMaxPathLength];
    char query[kMaxPathLength];
    size_t rawLength = 0;
    // Split before decoding, so that an escaped "?" (%3F) stays part of the path. The query stays
    // escaped until query_value has split it, so %26 in a value doesn't end the item.
    if (!split_target(line.target, rawPath, &rawLength, query)) {
        reply->SetError(kHTTP_Bad_Request, std::string("Bad request target: ") + line.target);
        return;
    }
    char path[kMaxPathLength];
    if (!decode_path(rawPath, rawLength, path)) {
        reply->SetError(kHTTP_Bad_Request, std::string("Bad request path: ") + rawPath);
        return;
    }

    // The decoded path is compared, so an escaped spelling reaches the same handler. Whatever
    // matches no service is looked up as a plain file below the root.
    if (strcmp(path, "/cgi-bin/mgetmetar.pl") == 0)
        metar_reply(config, query, reply);
    else if (strcmp(path, "/alerts/active") == 0)
        alerts_reply(config, query, reply);
    else if (strcmp(path, "/v1/forecast") == 0)
        outlook_reply(config, query, reply);
    else if (strncmp(path, "/iwin/", 6) == 0)
        iwin_reply(request, config, path, reply);
    else if (strncmp(path, kStationFiles, sizeof(kStationFiles) - 1) == 0)
        station_reply(config, path, reply);
    else
        static_reply(request, config, path, reply);
}

void refuse_head(HeadError error, bool tooLarge, Reply* reply)
{
    // tooLarge decides before the error is looked at, whatever that error is.
    if (tooLarge || error == HeadError::HeaderLineTooLong || error == HeadError::HeadTooLarge) {
        reply->SetError(kHTTP_Header_Fields_Too_Large, "Request header fields too large", false);
        return;
    }
    // Every refusal passes false for keep: after a head that couldn't be read, it isn't known
    // where a next request would start, so the connection can't be used again.
    switch (error) {
    case HeadError::StartLineTooLong:
        reply->SetError(kHTTP_URI_Too_Long, "Request line too long", false);
        break;
    case HeadError::BadLine:
        reply->SetError(kHTTP_Bad_Request, "Malformed request head", false);
        break;
    case HeadError::BadFraming:
        reply->SetError(kHTTP_Bad_Request, "Conflicting or malformed message framing", false);
        break;
    default:
        reply->SetError(kHTTP_Bad_Request, "Incomplete request", false);
    }
}

bool find_header(const HTTPRequest& request, const char* name, char* value, size_t size)
{
    return request.FindExactHeader(name, value, size) != nullptr;
}

// Gives the length of the head, or 0 when it doesn't fit, in which case the buffer may hold a part
// that must not be sent. No NUL is written, so the length is the only mark of the end.
size_t format_head(const Reply& reply, const char* date, char* buffer, size_t size)
{
    char status[128];
    snprintf(status, sizeof(status), "HTTP/1.1 %ld %s\r\n", long(reply.code),
             reply.reason != nullptr ? reply.reason : get_status_str(reply.code));
    char number[24];
    size_t used = 0;
    // The chain stops at the first piece that doesn't fit. An empty date leaves out its field, and
    // "Connection: close" is added only when the connection is not kept. The last CRLF is the
    // blank line that ends the head.
    bool fits = append(buffer, size, &used, status) &&
                append_field(buffer, size, &used, kHEAD_LENGTH, decimal(reply.length, number)) &&
                append_field(buffer, size, &used, kHEAD_TYPE, reply.type) &&
                append(buffer, size, &used, reply.extraHeaders, reply.extraLength) &&
                append_field(buffer, size, &used, kHEAD_SERVER, "nimbolo-cli") &&
                (date[0] == '\0' || append_field(buffer, size, &used, kHEAD_DATE, date)) &&
                (reply.keepAlive || append_field(buffer, size, &used, kHEAD_CONNECTION, "close")) &&
                append(buffer, size, &used, "\r\n", 2);
    return fits ? used : 0;
}
