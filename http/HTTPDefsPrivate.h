// SPDX-License-Identifier: GPL-3.0-or-later
// Words of HTTP that only the library itself uses.
#pragma once

// The version every message carries after InitMessage.
extern const char* const kDEFAULT_VERSION;

extern const char* const kHTTP_POST;
extern const char* const kHTTP_GET;
extern const char* const kHTTP_HEAD;
extern const char* const kHTTP_OPTIONS;
extern const char* const kHTTP_PUT;
extern const char* const kHTTP_DELETE;
extern const char* const kHTTP_TRACE;
extern const char* const kHTTP_UNKNOWN;
