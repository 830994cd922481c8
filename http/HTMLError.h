// SPDX-License-Identifier: GPL-3.0-or-later
// Server-side helpers: an HTML error page as a memory stream, and the check
// of HTTP Basic credentials. HTTPResponse::SetHTMLMessage and
// HTTPRequest::SendReply (HTTPMessage.h) use them to answer requests.
#pragma once

#include "support/DataIO.h"

// "<HTML>\r\n<HEAD><TITLE>Error</TITLE></HEAD>\r\n<BODY>\r\n<H1>"
extern const char* const kMessageHead;
// "</H1>\r\n</BODY>\r\n</HTML>\r\n"
extern const char* const kMessageTail;

// The page kMessageHead, message, kMessageTail, positioned at its start.
// The message goes in as it is, without HTML escaping.
class HTMLError : public BMallocIO
{
public:
    explicit HTMLError(const char* message);
};

// Whether an Authorization value ("Basic <base64 of user:password>")
// carries the expected user and password. With encrypted, password is a
// crypt() hash that the received password must hash to.
bool basic_authenticate(const char* authorization, const char* user, const char* password,
                        bool encrypted);
