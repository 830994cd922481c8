#include "serve_connection.h"

#include "weather/WAlerts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "http/HTMLError.h"
#include "http/HTTPMessage.h"
#include "serve_files.h"
#include "weather/WAlerts.h"

namespace
{

// Bounds on what one request may send before it is answered.
constexpr size_t kMaxHeadBytes = 16 * 1024;
constexpr int32 kMaxHeaderLines = 100;
constexpr size_t kMaxRequestLine = 4094; // a longer one arrives cut at 4095
constexpr off_t kMaxReportBytes = 64 * 1024;
// The reports of the NWS layout, served as observed this many minutes ago.
constexpr char kStationFiles[] = "/data/observations/metar/stations/";
constexpr int kStationFileAge = 7;
// No single read waits longer than a whole head may take to arrive, so that
// the head's deadline never needs to shorten the socket's time-out.
constexpr bigtime_t kReceiveTimeout = kHeadArrivalLimit;
constexpr bigtime_t kSendTimeout = 15000000;
constexpr bigtime_t kLingerTimeout = 1000000;

// Reads ahead from the socket so that the byte-at-a-time head reading costs
// no system call per byte, and refuses to give more than a head's limit.
class RequestReader : public BDataIO
{
public:
    RequestReader(BDataIO* socket, ConnectionPhase* phase)
        : fSocket(socket)
        , fPhase(phase)
    {
    }

    ssize_t Read(void* buffer, size_t size) override
    {
        if (fTaken >= fLimit) {
            fTooLarge = true;
            return B_ERROR;
        }
        if (fStart == fEnd) {
            ssize_t n = fSocket->Read(fBuffer, sizeof(fBuffer));
            if (n <= 0)
                return n;
            fStart = 0;
            fEnd = size_t(n);
        }
        // The first byte of a head ends a kept-alive connection's idleness.
        if (fTaken == 0 && fPhase->phase.load() == ConnectionPhase::Idle)
            fPhase->Set(ConnectionPhase::Head);
        size_t n = std::min({size, fEnd - fStart, fLimit - fTaken});
        memcpy(buffer, fBuffer + fStart, n);
        fStart += n;
        fTaken += n;
        return ssize_t(n);
    }
    ssize_t Write(const void*, size_t) override { return B_NOT_ALLOWED; }

    void BeginHead(size_t limit)
    {
        fLimit = limit;
        fTaken = 0;
        fTooLarge = false;
    }
    size_t Taken() const { return fTaken; }
    bool TooLarge() const { return fTooLarge; }

    // Bytes that have arrived and not been taken yet.
    bool HasBuffered() const { return fStart != fEnd; }

private:
    BDataIO* fSocket;
    ConnectionPhase* fPhase;
    char fBuffer[16 * 1024];
    size_t fStart = 0;
    size_t fEnd = 0;
    size_t fLimit = SIZE_MAX;
    size_t fTaken = 0;
    bool fTooLarge = false;
};

// What to answer: a status with either an error text (sent as an escaped
// HTML page) or a body of a given type and length.
struct Reply {
    int32 code = kHTTP_OK;
    std::string reason; // for a code the library's table does not name
    std::string message;
    std::string type;
    std::unique_ptr<BDataIO> body;
    int64 length = 0;
    int64 offset = 0;                 // of a file body: where in the file it begins
    std::vector<std::string> headers; // further complete header lines
    bool keepAlive = true;
};

Reply error_reply(int32 code, const std::string& message, bool keepAlive = true)
{
    Reply reply;
    reply.code = code;
    reply.message = message;
    reply.keepAlive = keepAlive;
    return reply;
}

Reply body_reply(int32 code, const std::string& type, std::unique_ptr<BDataIO> body, int64 length)
{
    Reply reply;
    reply.code = code;
    reply.type = type;
    reply.body = std::move(body);
    reply.length = length;
    return reply;
}

// The value of a header whose name is exactly name.
bool find_header(const HTTPRequest& request, const char* name, std::string* value)
{
    char text[4096];
    if (request.FindExactHeader(name, text, sizeof(text)) == nullptr)
        return false;
    value->assign(text);
    return true;
}

bool parse_decimal(const std::string& text, int64* value)
{
    if (text.empty() || text.size() > 18)
        return false;
    int64 result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}

enum class RangeKind { None, Satisfiable, Unsatisfiable };

// "bytes=N-", "bytes=N-M" or "bytes=-N" against a size; anything else (a
// list of ranges, other units, bad numbers) is ignored as if absent.
RangeKind parse_range(const std::string& header, int64 size, int64* first, int64* last)
{
    if (header.compare(0, 6, "bytes=") != 0)
        return RangeKind::None;
    std::string ranges = header.substr(6);
    size_t dash = ranges.find('-');
    if (dash == std::string::npos || ranges.find(',') != std::string::npos)
        return RangeKind::None;
    std::string from = ranges.substr(0, dash);
    std::string to = ranges.substr(dash + 1);
    int64 a = 0;
    int64 b = 0;
    if (from.empty()) {
        if (!parse_decimal(to, &b))
            return RangeKind::None;
        if (b == 0 || size == 0)
            return RangeKind::Unsatisfiable;
        *first = b >= size ? 0 : size - b;
        *last = size - 1;
        return RangeKind::Satisfiable;
    }
    if (!parse_decimal(from, &a))
        return RangeKind::None;
    if (to.empty()) {
        b = size - 1;
    } else if (!parse_decimal(to, &b) || b < a) {
        return RangeKind::None;
    }
    if (a >= size)
        return RangeKind::Unsatisfiable;
    *first = a;
    *last = b >= size ? size - 1 : b;
    return RangeKind::Satisfiable;
}

Reply error_for(PathResult result, const std::string& path)
{
    if (result == PathResult::Forbidden)
        return error_reply(kHTTP_Forbidden, "Forbidden: " + path);
    if (result == PathResult::BadRequest)
        return error_reply(kHTTP_Bad_Request, "Bad request path: " + path);
    return error_reply(kHTTP_Not_Found, "Not Found: " + path);
}

Reply file_reply(const HTTPRequest& request, int fd, const std::string& resolved, const char* type)
{
    auto file = std::make_unique<FileIO>(fd);
    struct stat info;
    if (fstat(fd, &info) != 0)
        return error_reply(kHTTP_Internal_Server_Error, "The file cannot be read");
    int64 size = info.st_size;
    // The library counts a body in 32 bits.
    if (size > INT32_MAX)
        return error_reply(kHTTP_Internal_Server_Error, "The file is too large to serve");

    std::string range;
    int64 first = 0;
    int64 last = size - 1;
    RangeKind kind = RangeKind::None;
    if (find_header(request, kHEAD_RANGE, &range))
        kind = parse_range(range, size, &first, &last);
    if (kind == RangeKind::Unsatisfiable) {
        Reply reply = body_reply(416, "text/plain", nullptr, 0);
        reply.reason = "Requested Range Not Satisfiable";
        reply.headers.push_back("Content-Range: bytes */" + std::to_string(size));
        return reply;
    }
    int32 code = kHTTP_OK;
    std::vector<std::string> headers = {"Accept-Ranges: bytes"};
    if (kind == RangeKind::Satisfiable) {
        if (lseek(fd, off_t(first), SEEK_SET) != off_t(first))
            return error_reply(kHTTP_Internal_Server_Error, "The file cannot be read");
        code = kHTTP_Partial_Content;
        headers.push_back("Content-Range: bytes " + std::to_string(first) + "-" +
                          std::to_string(last) + "/" + std::to_string(size));
    }
    Reply reply =
        body_reply(code, type != nullptr ? type : content_type_for(resolved), std::move(file),
                   kind == RangeKind::Satisfiable ? last - first + 1 : size);
    reply.headers = std::move(headers);
    reply.offset = first;
    return reply;
}

Reply static_reply(const HTTPRequest& request, const ServeConfig& config, const std::string& path,
                   const char* type = nullptr)
{
    int fd = -1;
    std::string resolved;
    PathResult result = open_below_root(config.root, path, &fd, &resolved, config.rootFd);
    if (result != PathResult::Opened)
        return error_for(result, path);
    return file_reply(request, fd, resolved, type);
}

// The value of name=value in a query of &-separated items, unescaped.
bool query_value(const std::string& query, const char* name, std::string* value)
{
    size_t length = strlen(name);
    size_t at = 0;
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        std::string item = query.substr(at, end - at);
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

Reply metar_reply(const ServeConfig& config, const std::string& query)
{
    std::string code;
    bool valid = query_value(query, "cccc", &code) && code.size() == 4;
    for (char& c : code) {
        valid = valid && isalnum(static_cast<unsigned char>(c));
        c = char(toupper(static_cast<unsigned char>(c)));
    }
    if (!valid)
        return error_reply(kHTTP_Bad_Request, "Bad station code \"" + code + "\"");

    int fd = -1;
    std::string resolved;
    PathResult result =
        open_below_root(config.root, "/metar/" + code + ".txt", &fd, &resolved, config.rootFd);
    if (result != PathResult::Opened)
        return error_reply(kHTTP_Not_Found, "No report for station " + code);
    FileIO file(fd);
    std::string report;
    char chunk[4096];
    for (;;) {
        ssize_t n = file.Read(chunk, sizeof(chunk));
        if (n <= 0 || off_t(report.size()) > kMaxReportBytes)
            break;
        report.append(chunk, size_t(n));
    }
    while (!report.empty() && isspace(static_cast<unsigned char>(report.back())))
        report.pop_back();
    // Line feeds only: the report ends at the first blank line, which a
    // carriage return would hide.
    std::string clean;
    for (char c : report) {
        if (c != '\r')
            clean += c;
    }
    std::string page = "<html>\n<head><title>Current weather report for " + code +
                       "</title></head>\n<body>\n<pre>\n" + html_escape(clean) +
                       "\n\n</pre>\n</body>\n</html>\n";
    auto body = std::make_unique<BMallocIO>();
    body->Write(page.data(), page.size());
    body->Seek(0, SEEK_SET);
    return body_reply(kHTTP_OK, "text/html", std::move(body), int64(page.size()));
}

// A station file of the NWS layout, dated a few minutes before now.
Reply station_reply(const ServeConfig& config, const std::string& path)
{
    int fd = -1;
    std::string resolved;
    PathResult result = open_below_root(config.root, path, &fd, &resolved, config.rootFd);
    if (result != PathResult::Opened)
        return error_for(result, path);
    FileIO file(fd);
    std::string content;
    char chunk[4096];
    for (;;) {
        ssize_t n = file.Read(chunk, sizeof(chunk));
        if (n <= 0 || off_t(content.size()) > kMaxReportBytes)
            break;
        content.append(chunk, size_t(n));
    }
    std::string fresh = refresh_station_file(content, time(nullptr), kStationFileAge);
    auto body = std::make_unique<BMallocIO>();
    body->Write(fresh.data(), fresh.size());
    body->Seek(0, SEEK_SET);
    return body_reply(kHTTP_OK, "text/plain", std::move(body), int64(fresh.size()));
}

// /alerts/active?zone=WAZ558: the file alerts/active/WAZ558.json moved to
// the present, or no alerts for a zone without a file.
Reply alerts_reply(const ServeConfig& config, const std::string& query)
{
    std::string zone;
    bool valid = query_value(query, "zone", &zone) && zone.size() == 6;
    for (size_t i = 0; valid && i < zone.size(); i++) {
        unsigned char c = static_cast<unsigned char>(zone[i]);
        valid = i < 3 ? isalpha(c) != 0 : isdigit(c) != 0;
        zone[i] = char(toupper(c));
    }
    if (!valid)
        return error_reply(kHTTP_Bad_Request, "Bad zone \"" + zone + "\"");
    int fd = -1;
    std::string resolved;
    std::string content;
    if (open_below_root(config.root, "/alerts/active/" + zone + ".json", &fd, &resolved) ==
        PathResult::Opened) {
        FileIO file(fd);
        char chunk[4096];
        for (;;) {
            ssize_t n = file.Read(chunk, sizeof(chunk));
            if (n <= 0 || content.size() > kMaxAlertsReply)
                break;
            content.append(chunk, size_t(n));
        }
        content = refresh_alert_file(content, time(nullptr));
    } else {
        content = "{\"type\": \"FeatureCollection\", \"features\": [], \"title\": \"Current "
                  "watches, warnings, and advisories for " +
                  zone + "\"}\n";
    }
    auto body = std::make_unique<BMallocIO>();
    body->Write(content.data(), content.size());
    body->Seek(0, SEEK_SET);
    return body_reply(kHTTP_OK, "application/geo+json", std::move(body), int64(content.size()));
}

bool is_state_code(const std::string& state)
{
    if (state.size() != 2)
        return false;
    for (char c : state) {
        if (!isalpha(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return true;
}

Reply iwin_reply(const HTTPRequest& request, const ServeConfig& config, const std::string& path)
{
    // /iwin/<STATE>/zone.html or /iwin/<STATE>/state.html
    std::string rest = path.substr(6);
    size_t slash = rest.find('/');
    std::string state = slash == std::string::npos ? rest : rest.substr(0, slash);
    std::string page = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (!is_state_code(state) || (page != "zone.html" && page != "state.html"))
        return error_reply(kHTTP_Not_Found, "No forecast page at " + path);
    return static_reply(request, config, path, "text/html");
}

// Splits a request target into its path and query; an absolute target is
// taken by its path. False when it is neither form.
bool split_target(const std::string& target, std::string* path, std::string* query)
{
    std::string rest = target;
    if (rest.compare(0, 7, "http://") == 0) {
        size_t slash = rest.find('/', 7);
        rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/')
        return false;
    size_t end = rest.find_first_of("?#");
    *path = rest.substr(0, end);
    query->clear();
    if (end != std::string::npos && rest[end] == '?') {
        size_t hash = rest.find('#', end);
        *query =
            rest.substr(end + 1, hash == std::string::npos ? std::string::npos : hash - end - 1);
    }
    return true;
}

Reply route(const HTTPRequest& request, const ServeConfig& config)
{
    char method[16];
    char target[4096];
    char version[16];
    request.GetRequestLine(method, target, version);
    std::string rawPath;
    std::string query;
    if (!split_target(target, &rawPath, &query))
        return error_reply(kHTTP_Bad_Request, std::string("Bad request target: ") + target);
    std::string path;
    if (!decode_path(rawPath, &path))
        return error_reply(kHTTP_Bad_Request, "Bad request path: " + rawPath);

    if (path == "/cgi-bin/mgetmetar.pl")
        return metar_reply(config, query);
    if (path == "/alerts/active")
        return alerts_reply(config, query);
    if (path.compare(0, 6, "/iwin/") == 0)
        return iwin_reply(request, config, path);
    if (path.compare(0, sizeof(kStationFiles) - 1, kStationFiles) == 0)
        return station_reply(config, path);
    return static_reply(request, config, path);
}

void add_date(HTTPResponse* response)
{
    time_t now = time(nullptr);
    tm parts;
    char date[64];
    if (gmtime_r(&now, &parts) != nullptr && strftime(date, sizeof(date), kHTTP_DATE, &parts) > 0)
        response->AddHeader(kHEAD_DATE, date);
}

// Sends `length` bytes of the file from `from` straight from the page
// cache; false when the connection failed first.
bool send_file(int socket, FileIO* file, int64 from, int64 length)
{
    off_t offset = off_t(from);
    while (length > 0) {
        ssize_t sent = sendfile(socket, file->Descriptor(), &offset, size_t(length));
        if (sent <= 0)
            return false; // the send time-out, a gone peer, or a file cut short
        length -= sent;
    }
    return true;
}

// Sends the reply; false when the connection cannot carry more.
bool send_reply(HTTPRequest* request, Reply* reply, bool headOnly, int socket)
{
    HTTPResponse response;
    if (!reply->message.empty()) {
        response.SetHTMLMessage(reply->code, html_escape(reply->message).c_str());
    } else {
        if (reply->reason.empty())
            response.SetStatusLine(reply->code);
        else
            response.SetStatusLine((std::to_string(reply->code) + " " + reply->reason).c_str());
        char length[32];
        snprintf(length, sizeof(length), "%" PRId64, reply->length);
        response.AddHeader(kHEAD_LENGTH, length);
        response.AddHeader(kHEAD_TYPE, reply->type.c_str());
        response.SetMessageBody(reply->body.get());
        response.SetContentLength(reply->length);
    }
    for (const std::string& line : reply->headers)
        response.AddHeader(line.c_str());
    response.AddHeader(kHEAD_SERVER, "nimbolo-cli");
    add_date(&response);
    if (!reply->keepAlive)
        response.AddHeader(kHEAD_CONNECTION, "close");
    if (headOnly)
        response.SetMessageBody(nullptr);
    // A file goes out by sendfile after the head, without passing through
    // user space; a request of the oldest form gets the body alone.
    auto* file = dynamic_cast<FileIO*>(response.GetMessageBody());
    if (file != nullptr && request->version[0] != '\0' && socket >= 0) {
        return response.SendHeaders(request->GetReplyIO(), false) >= 0 &&
               send_file(socket, file, reply->offset, reply->length);
    }
    int32 sent = request->SendReply(&response);
    if (sent < 0)
        return false;
    // A body cut short leaves the client waiting for bytes that never come.
    return headOnly || response.GetMessageBody() == nullptr ||
           sent == int32(response.GetContentLength());
}

// Ends the sending side and reads what the peer still sends, for a moment:
// closing with unread input would reset the connection and could destroy
// the reply before the peer has read it.
void linger_close(TCP_IO* connection)
{
    constexpr size_t kMaxDrained = 256 * 1024;
    shutdown(connection->GetSocket(), SHUT_WR);
    connection->SetTimeouts(kLingerTimeout, kLingerTimeout);
    char sink[4096];
    size_t drained = 0;
    while (drained < kMaxDrained) {
        ssize_t n = connection->Read(sink, sizeof(sink));
        if (n <= 0)
            break;
        drained += size_t(n);
    }
}

// The answer to a head that could not be read; the connection closes after
// it, since where the next request would begin is not known.
Reply refusal_for(HeadError error, bool tooLarge)
{
    if (tooLarge || error == HeadError::HeaderLineTooLong || error == HeadError::HeadTooLarge) {
        Reply reply =
            error_reply(kHTTP_Header_Fields_Too_Large, "Request header fields too large", false);
        return reply;
    }
    switch (error) {
    case HeadError::StartLineTooLong:
        return error_reply(kHTTP_URI_Too_Long, "Request line too long", false);
    case HeadError::BadLine:
        return error_reply(kHTTP_Bad_Request, "Malformed request head", false);
    case HeadError::BadFraming:
        return error_reply(kHTTP_Bad_Request, "Conflicting or malformed message framing", false);
    default:
        return error_reply(kHTTP_Bad_Request, "Incomplete request", false);
    }
}

bool is_version(const char* version)
{
    return strcmp(version, "HTTP/1.1") == 0 || strcmp(version, "HTTP/1.0") == 0;
}

} // namespace

void ConnectionPhase::Set(Phase value)
{
    since.store(system_time());
    phase.store(value);
}

void serve_connection(TCP_IO* connection, const ServeConfig& config,
                      const std::atomic<bool>& stopping, ConnectionPhase* phase)
{
    connection->SetTimeouts(kSendTimeout, kReceiveTimeout);
    // Head and body leave in separate writes; without this the body of a
    // small reply waits for the client's delayed acknowledgement.
    int one = 1;
    setsockopt(connection->GetSocket(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

    RequestReader reader(connection, phase);
    bool first = true;
    while (!stopping.load()) {
        HTTPRequest request;
        request.SetReplyIO(connection);
        reader.BeginHead(kMaxHeadBytes);
        phase->Set(first || reader.HasBuffered() ? ConnectionPhase::Head : ConnectionPhase::Idle);
        first = false;
        connection->SetDeadline(system_time() + kHeadArrivalLimit);
        int32 received = request.ReceiveMessage(&reader);
        connection->SetDeadline(0);
        phase->Set(ConnectionPhase::Answering);
        if (received < 0) {
            // Nothing at all: the peer closed an idle connection.
            if (reader.Taken() == 0 && !reader.TooLarge())
                return;
            request.SetVersion("HTTP/1.0");
            Reply reply = refusal_for(request.headError, reader.TooLarge());
            if (send_reply(&request, &reply, false, connection->GetSocket()))
                linger_close(connection);
            return;
        }
        reader.BeginHead(SIZE_MAX);

        char method[16];
        char target[4096];
        char version[16];
        request.GetRequestLine(method, target, version);
        bool simple = version[0] == '\0';
        bool headOnly = request.GetMethod() == METHOD_HEAD;

        Reply reply;
        if (simple && (request.GetMethod() != METHOD_GET || target[0] != '/')) {
            request.SetVersion("HTTP/1.0");
            reply = error_reply(kHTTP_Bad_Request, "Malformed request line", false);
        } else if (strlen(request.GetStartLine()) > kMaxRequestLine) {
            request.SetVersion("HTTP/1.0");
            reply = error_reply(kHTTP_URI_Too_Long, "Request line too long", false);
        } else if (!simple && !is_version(version)) {
            request.SetVersion("HTTP/1.0");
            reply = error_reply(kHTTP_Bad_Request, "Unsupported protocol version", false);
        } else if (request.CountHeaders() > kMaxHeaderLines) {
            reply = error_reply(kHTTP_Bad_Request, "Too many header lines", false);
        } else if (request.GetMethod() != METHOD_GET && request.GetMethod() != METHOD_HEAD) {
            reply = error_reply(kHTTP_Not_Implemented,
                                std::string("Method not implemented: ") + method, false);
        } else {
            reply = route(request, config);
        }

        std::string value;
        bool hasBody = (find_header(request, kHEAD_LENGTH, &value) && value != "0") ||
                       find_header(request, "Transfer-Encoding", &value);
        bool clientCloses = find_header(request, kHEAD_CONNECTION, &value) &&
                            strcasecmp(value.c_str(), "close") == 0;
        // A request body is never read, so a connection that carried one
        // cannot be trusted for the next request.
        if (simple || strcmp(version, "HTTP/1.1") != 0 || clientCloses || hasBody ||
            stopping.load())
            reply.keepAlive = false;

        if (!send_reply(&request, &reply, headOnly, connection->GetSocket()))
            return;
        if (!reply.keepAlive) {
            linger_close(connection);
            return;
        }
    }
}

void refuse_connection(TCP_IO* connection)
{
    connection->SetTimeouts(1000000, 1000000);
    HTTPRequest request;
    request.SetVersion("HTTP/1.0");
    request.SetReplyIO(connection);
    // No lingering here: this runs on the accepting thread.
    Reply reply = error_reply(kHTTP_Service_Unavailable, "Too many connections", false);
    send_reply(&request, &reply, false, -1);
}
