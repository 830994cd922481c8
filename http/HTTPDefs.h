// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed words of HTTP as the library uses them: header names, the line
// end, the date format, status codes and their reason texts, request
// methods, and the CGI form of a header name. Constant data and pure
// functions, safe from any thread.
#pragma once

#include "support/Locker.h"
#include "support/SupportDefs.h"

// Header names; lookups compare them without regard to case.
extern const char* const kHEAD_ALLOW;
extern const char* const kHEAD_AUTHORIZATION;
extern const char* const kHEAD_ENCODING;
extern const char* const kHEAD_ACCEPT_ENCODING;
extern const char* const kHEAD_CONNECTION;
extern const char* const kHEAD_LENGTH;
extern const char* const kHEAD_TYPE;
extern const char* const kHEAD_DATE;
extern const char* const kHEAD_EXPIRES;
extern const char* const kHEAD_FROM;
extern const char* const kHEAD_IF_MODIFIED;
extern const char* const kHEAD_IF_UNMODIFIED;
extern const char* const kHEAD_LAST_MODIFIED;
extern const char* const kHEAD_LOCATION;
extern const char* const kHEAD_PRAGMA;
extern const char* const kHEAD_REFRESHER;
extern const char* const kHEAD_SERVER;
extern const char* const kHEAD_HOST;
extern const char* const kHEAD_AGENT;
extern const char* const kHEAD_AUTHENTICATE;
extern const char* const kHEAD_RANGE;
extern const char* const kHEAD_CONTENT_RANGE;

// Carriage return and line feed: the empty line that ends a header block.
extern const char* const kCRLF;
// strftime format of an HTTP date (RFC 1123), for a time broken down in UTC.
extern const char* const kHTTP_DATE;

// Status codes. get_status_str gives their reason texts.
inline constexpr int32 kHTTP_Continue = 100;
inline constexpr int32 kHTTP_OK = 200;
inline constexpr int32 kHTTP_Created = 201;
inline constexpr int32 kHTTP_Accepted = 202;
inline constexpr int32 kHTTP_No_Content = 204;
inline constexpr int32 kHTTP_Partial_Content = 206;
inline constexpr int32 kHTTP_Moved_Permanently = 301;
inline constexpr int32 kHTTP_Moved_Temporarily = 302;
inline constexpr int32 kHTTP_Not_Modified = 304;
inline constexpr int32 kHTTP_Bad_Request = 400;
inline constexpr int32 kHTTP_Unauthorized = 401;
inline constexpr int32 kHTTP_Forbidden = 403;
inline constexpr int32 kHTTP_Not_Found = 404;
inline constexpr int32 kHTTP_Precondition_Failed = 412;
inline constexpr int32 kHTTP_URI_Too_Long = 414;
inline constexpr int32 kHTTP_Header_Fields_Too_Large = 431;
inline constexpr int32 kHTTP_Internal_Server_Error = 500;
inline constexpr int32 kHTTP_Not_Implemented = 501;
inline constexpr int32 kHTTP_Bad_Gateway = 502;
inline constexpr int32 kHTTP_Service_Unavailable = 503;
inline constexpr int32 kHTTP_Default = 0; // any other code: "Undefined Response"

// Any int32 value may be held (values outside 0..6 name no method).
enum http_method : int32 {
    METHOD_POST = 0,
    METHOD_GET = 1,
    METHOD_HEAD = 2,
    METHOD_OPTIONS = 3,
    METHOD_PUT = 4,
    METHOD_DELETE = 5,
    METHOD_TRACE = 6,
    METHOD_UNKNOWN = 7,
};

// The reason text of a status code; "Undefined Response" for codes not in
// the table. Never null.
const char* get_status_str(int32 code);
// The method of an exact, case-sensitive name; METHOD_UNKNOWN otherwise.
http_method http_find_method(const char* name);
// The name of a method; "UNKNOWN" for values outside 0..6. Never null.
const char* http_find_method(http_method method);
// Upper-cases the name and turns '-' into '_', in place ("Content-Type"
// becomes "CONTENT_TYPE"); returns the same pointer.
char* http_to_cgi_header(char* name);

// A process-wide lock for callers that serialise time conversions. It
// exists before any caller and is never torn down; nothing in the library
// takes it.
extern BLocker& brTimeLock;
