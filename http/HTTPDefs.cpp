// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/HTTPDefs.h"

#include <cctype>
#include <cstring>

#include "http/HTTPDefsPrivate.h"
#include "http/ProcessWide.h"

// Holds the words of HTTP and two lookup tables, with the functions that read them. get_status_str
// scans the status table for a code, while the two http_find_method overloads use the method table
// in opposite directions, one comparing names and the other indexing by value. The one object
// built at run time is the time lock, which a static initialiser constructs in storage set aside
// for it.
const char* const kHEAD_ALLOW = "Allow";
const char* const kHEAD_AUTHORIZATION = "Authorization";
const char* const kHEAD_ENCODING = "Content-Encoding";
const char* const kHEAD_ACCEPT_ENCODING = "Accept-Encoding";
const char* const kHEAD_CONNECTION = "Connection";
const char* const kHEAD_LENGTH = "Content-Length";
const char* const kHEAD_TYPE = "Content-Type";
const char* const kHEAD_DATE = "Date";
const char* const kHEAD_EXPIRES = "Expires";
const char* const kHEAD_FROM = "From";
const char* const kHEAD_IF_MODIFIED = "If-Modified-Since";
const char* const kHEAD_IF_UNMODIFIED = "If-Unmodified-Since";
const char* const kHEAD_LAST_MODIFIED = "Last-Modified";
const char* const kHEAD_LOCATION = "Location";
const char* const kHEAD_PRAGMA = "Pragma";
const char* const kHEAD_REFRESHER = "Refresher";
const char* const kHEAD_SERVER = "Server";
const char* const kHEAD_HOST = "Host";
const char* const kHEAD_AGENT = "User-Agent";
const char* const kHEAD_AUTHENTICATE = "WWW-Authenticate";
const char* const kHEAD_RANGE = "Range";
const char* const kHEAD_CONTENT_RANGE = "Content-Range";

const char* const kCRLF = "\r\n";
// GMT is literal text here, so strftime converts nothing: a local time would still be labelled
// GMT.
const char* const kHTTP_DATE = "%a, %d %b %Y %H:%M:%S GMT";
const char* const kDEFAULT_VERSION = "HTTP/1.1";

const char* const kHTTP_POST = "POST";
const char* const kHTTP_GET = "GET";
const char* const kHTTP_HEAD = "HEAD";
const char* const kHTTP_OPTIONS = "OPTIONS";
const char* const kHTTP_PUT = "PUT";
const char* const kHTTP_DELETE = "DELETE";
const char* const kHTTP_TRACE = "TRACE";
const char* const kHTTP_UNKNOWN = "UNKNOWN";

namespace
{

struct StatusText {
    int32 code;
    const char* text;
};

// Searched from the top by exact code, so the order is free. A new status constant needs a row
// here, or its reason text is the default one.
const StatusText kStatusTexts[] = {
    {kHTTP_Continue, "Continue"},
    {kHTTP_OK, "OK"},
    {kHTTP_Created, "Created"},
    {kHTTP_Accepted, "Accepted"},
    {kHTTP_No_Content, "No Content"},
    {kHTTP_Partial_Content, "Partial Content"},
    {kHTTP_Moved_Permanently, "Moved Permanently"},
    {kHTTP_Moved_Temporarily, "Moved Temporarily"},
    {kHTTP_Not_Modified, "Not Modified"},
    {kHTTP_Bad_Request, "Bad Request"},
    {kHTTP_Unauthorized, "Unauthorized"},
    {kHTTP_Forbidden, "Forbidden"},
    {kHTTP_Not_Found, "Not Found"},
    {kHTTP_Precondition_Failed, "Precondition Failed"},
    {kHTTP_URI_Too_Long, "Request-URI Too Long"},
    {kHTTP_Header_Fields_Too_Large, "Request Header Fields Too Large"},
    {kHTTP_Internal_Server_Error, "Internal Server Error"},
    {kHTTP_Not_Implemented, "Not Implemented"},
    {kHTTP_Bad_Gateway, "Bad Gateway"},
    {kHTTP_Service_Unavailable, "Service Unavailable"},
};

const char* const kDefaultStatusText = "Undefined Response";

// Indexed by http_method.
const char* const* const kMethodNames[] = {
    &kHTTP_POST, &kHTTP_GET, &kHTTP_HEAD, &kHTTP_OPTIONS, &kHTTP_PUT, &kHTTP_DELETE, &kHTTP_TRACE,
};

constinit ProcessWide<BLocker> gTimeLock;

struct TimeLockInit {
    TimeLockInit() { gTimeLock.Construct("brTimeLock"); }
};
NIMBOLO_EARLY_INIT TimeLockInit gTimeLockInit;

} // namespace

// Binds to storage whose address is fixed before any constructor runs, so the reference itself
// needs no start-up order; the lock behind it is usable once gTimeLockInit has run.
constinit BLocker& brTimeLock = gTimeLock.object;

const char* get_status_str(int32 code)
{
    for (const StatusText& entry : kStatusTexts) {
        if (entry.code == code)
            return entry.text;
    }
    return kDefaultStatusText;
}

http_method http_find_method(const char* name)
{
    // strcmp must not be given a null pointer.
    if (name == nullptr)
        return METHOD_UNKNOWN;
    // Relies on the methods being numbered 0 to 6 without gaps, in table order. "GET" stops at 1;
    // "get" matches nothing and ends as METHOD_UNKNOWN.
    for (int32 value = METHOD_POST; value <= METHOD_TRACE; value++) {
        if (strcmp(name, *kMethodNames[value]) == 0)
            return http_method(value);
    }
    return METHOD_UNKNOWN;
}

const char* http_find_method(http_method method)
{
    int32 value = static_cast<int32>(method);
    // Guards the index below: METHOD_UNKNOWN is 7, one past the last entry, and the enum may hold
    // negative values too.
    if (value < 0 || value > METHOD_TRACE)
        return kHTTP_UNKNOWN;
    return *kMethodNames[value];
}

char* http_to_cgi_header(char* name)
{
    // The cast keeps bytes above 0x7f from reaching toupper as negative values, which it does not
    // accept. The length never changes, so the caller's buffer always suffices, but it must be
    // writable and terminated.
    for (char* p = name; *p != '\0'; p++) {
        *p = char(toupper(static_cast<unsigned char>(*p)));
        if (*p == '-')
            *p = '_';
    }
    return name;
}
