// SPDX-License-Identifier: GPL-3.0-or-later
// Response and request heads read from arbitrary bytes, the way a socket
// delivers them (one byte per read), followed by header lookups and a
// resend of what was read; a request reused from input to input (with
// InitMessage) must read each head exactly as a fresh one does.

#include <cstdint>
#include <cstring>
#include <vector>

#include "http/HTTPMessage.h"

namespace
{

class BytesIO : public BDataIO
{
public:
    BytesIO(const uint8_t* data, size_t size)
        : fData(data, data + size)
    {
    }
    ssize_t Read(void* buffer, size_t size) override
    {
        size_t n = std::min(size, fData.size() - fAt);
        if (n > 0)
            memcpy(buffer, fData.data() + fAt, n);
        fAt += n;
        return ssize_t(n);
    }
    ssize_t Write(const void*, size_t size) override { return ssize_t(size); }

private:
    std::vector<uint8_t> fData;
    size_t fAt = 0;
};

void exercise(HTTPMessage& message, const uint8_t* data, size_t size)
{
    BytesIO wire(data, size);
    message.ReceiveMessage(&wire);
    if (strlen(message.GetStartLine()) > 4095 || strlen(message.GetVersion()) > 15)
        __builtin_trap();
    char value[8];
    message.FindHeader("Content-Length", value, sizeof(value));
    message.FindHeader("connection: close", nullptr, 0);
    for (int32 i = 0; i < message.CountHeaders(); i++) {
        if (strlen(message.HeaderAt(i)) > 4095)
            __builtin_trap();
    }
    BytesIO sink(nullptr, 0);
    message.SetMessageBody(nullptr);
    message.SendMessage(&sink, false);
}

void compare_with_reused(const HTTPRequest& fresh, int32 freshCount, const uint8_t* data,
                         size_t size)
{
    static HTTPRequest reused;
    reused.InitMessage();
    BytesIO wire(data, size);
    if (reused.ReceiveMessage(&wire) != freshCount || reused.headError != fresh.headError ||
        strcmp(reused.GetStartLine(), fresh.GetStartLine()) != 0 ||
        strcmp(reused.GetVersion(), fresh.GetVersion()) != 0 ||
        reused.GetContentLength() != fresh.GetContentLength() ||
        reused.CountHeaders() != fresh.CountHeaders())
        __builtin_trap();
    for (int32 i = 0; i < fresh.CountHeaders(); i++) {
        if (strcmp(reused.HeaderAt(i), fresh.HeaderAt(i)) != 0)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HTTPResponse response;
    exercise(response, data, size);
    HTTPRequest fresh;
    BytesIO wire(data, size);
    int32 freshCount = fresh.ReceiveMessage(&wire);
    compare_with_reused(fresh, freshCount, data, size);
    HTTPRequest request;
    exercise(request, data, size);
    brokenURI uri;
    request.ParseURI(&uri);
    return 0;
}
