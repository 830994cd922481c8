// SPDX-License-Identifier: GPL-3.0-or-later
// What nimbolo-cli serve answers to one request, and the head it sends:
// the route from a request's target to a file of the served folder or a
// page of the sample weather services (see serve_connection.h), and the
// refusals of requests that cannot be answered.
//
// A Reply belongs to one connection and is reused for each of its
// requests: a plain file's answer is made without allocating (the file
// goes out by its descriptor, the head into the connection's buffer); the
// pages the sample services and the error answers make are strings.
#pragma once

#include <string>

#include "http/HTTPMessage.h"
#include "http/HTTPUtils.h"

struct ServeConfig {
    std::string root; // an absolute path without symbolic links or trailing '/'
    int rootFd = -1;  // root opened as a directory, for lookups beneath it
};

// A request line's three tokens.
struct RequestLine {
    char method[16];
    char target[4096];
    char version[16];
    bool methodCut = false; // the method was longer than its field
    int tokens = 0;         // words on the line, past the three too
};

// Splits a request line at its spaces into `line`, each token cut to its
// field; a request of the oldest form has an empty version.
void split_request_line(const char* text, RequestLine* line);

struct Reply {
    int32 code = 200;
    const char* reason = nullptr; // null: the library's phrase for the code
    const char* type = nullptr;   // Content-Type
    // The body: a file, sent from `offset` by sendfile and closed after it,
    // or `page` when fileFd is -1.
    int fileFd = -1;
    int64 offset = 0;
    int64 length = 0;
    std::string page;
    // Further complete header lines, each with its CR LF.
    char extraHeaders[256];
    size_t extraLength = 0;
    bool keepAlive = true;

    Reply() { extraHeaders[0] = '\0'; }
    ~Reply() { CloseFile(); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    // Ready for the next request; the page keeps its storage.
    void Reset();
    void CloseFile();
    // An escaped HTML page telling `message`, as text/html.
    void SetError(int32 code, const std::string& message, bool keepAlive = true);
    // A generated body.
    void SetPage(int32 code, const char* type, std::string body);
    // Appends "name: value\r\n" (cut, never overflowing, when too long).
    void AddHeader(const char* name, const char* value);
};

// The answer to a parsed request of GET or HEAD.
void route(const HTTPRequest& request, const RequestLine& line, const ServeConfig& config,
           Reply* reply);

// The answer to a head that could not be read; the connection closes after
// it, since where the next request would begin is not known.
void refuse_head(HeadError error, bool tooLarge, Reply* reply);

// The value of a header whose name is exactly name, into value (size bytes).
bool find_header(const HTTPRequest& request, const char* name, char* value, size_t size);

// Writes the head of `reply` into buffer (size bytes): the status line, the
// length and type, the further headers, Server, Date (`date`) and, for a
// reply that closes, Connection: close. Returns its length, 0 when it does
// not fit.
[[nodiscard]] size_t format_head(const Reply& reply, const char* date, char* buffer, size_t size);
