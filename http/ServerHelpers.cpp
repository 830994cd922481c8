// SPDX-License-Identifier: GPL-3.0-or-later
// Error pages, replies and Basic authentication for the serving side.

#include <crypt.h>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>

#include "http/HTMLError.h"
#include "http/HTTPMessage.h"
#include "kernel/SymbolLookup.h"

// Builds small HTML error pages, attaches them to responses, sends replies and checks Basic
// credentials. SetHTMLMessage creates an HTMLError, which wraps a message between these two
// fragments, and makes it the response's body. The response owns that page through htmlBody, while
// body may point to it or to another stream, so the two pointers have to be kept in step whenever
// a page goes away.
const char* const kMessageHead = "<HTML>\r\n<HEAD><TITLE>Error</TITLE></HEAD>\r\n<BODY>\r\n<H1>";
const char* const kMessageTail = "</H1>\r\n</BODY>\r\n</HTML>\r\n";

HTMLError::HTMLError(const char* message)
{
    // The message is written as it stands, without HTML escaping, so markup in it reaches the page
    // as markup.
    Write(kMessageHead, strlen(kMessageHead));
    if (message != nullptr)
        Write(message, strlen(message));
    Write(kMessageTail, strlen(kMessageTail));
    // Writing leaves the position at the end; without the rewind a reader would find nothing left.
    Seek(0, SEEK_SET);
}

HTTPResponse::~HTTPResponse()
{
    delete htmlBody;
}

void HTTPResponse::BodyDeleting(BDataIO* deleted)
{
    // Forgetting a page that is being deleted elsewhere keeps the destructor and SetHTMLMessage
    // from deleting it a second time.
    if (deleted == htmlBody)
        htmlBody = nullptr;
}

HTMLError* HTTPResponse::SetHTMLMessage(int32 code, const char* message)
{
    SetStatusLine(code);
    if (htmlBody != nullptr) {
        // body is cleared only if it points to the old page, and before the delete, so that it
        // never dangles.
        if (body == htmlBody)
            body = nullptr;
        delete htmlBody;
        htmlBody = nullptr;
    }

    char statusText[1024];
    const char* text = message;
    // Without a message, 404 gets a page made from the version, code and status text, whereas 200
    // gets no page: the body is cleared, the length is 0 and null is returned.
    if (text == nullptr && code >= 400) {
        snprintf(statusText, sizeof(statusText), "%s %ld %s", version, long(code),
                 get_status_str(code));
        text = statusText;
    }
    if (text == nullptr) {
        body = nullptr;
        contentLength = 0;
        return nullptr;
    }

    htmlBody = new HTMLError(text);
    body = htmlBody;
    contentLength = int64(htmlBody->BufferLength());
    char length[32];
    snprintf(length, sizeof(length), "%ld", long(contentLength));
    AddHeader(kHEAD_LENGTH, length);
    AddHeader(kHEAD_TYPE, "text/html");
    return htmlBody;
}

int32 HTTPRequest::SendReply(HTTPResponse* response)
{
    if (replyIO == nullptr || response == nullptr)
        return -1;
    return response->SendMessage(replyIO, version[0] == '\0');
}

bool basic_authenticate(const char* authorization, const char* user, const char* password,
                        bool encrypted)
{
    if (authorization == nullptr || user == nullptr || password == nullptr)
        return false;
    char scheme[1024];
    const char* at = get_next_token(scheme, authorization, sizeof(scheme), " ", nullptr);
    if (strstr(scheme, "Basic") == nullptr)
        return false;
    char encoded[1024];
    get_next_token(encoded, at, sizeof(encoded), " ", nullptr);

    // 1023 characters decode to at most 768 bytes.
    char decoded[1024];
    int32 length = decode_base64(decoded, encoded, int32(strlen(encoded)));
    decoded[length] = '\0';

    char givenUser[256];
    char givenPassword[256];
    at = get_next_token(givenUser, decoded, sizeof(givenUser), ":", nullptr);
    get_next_token(givenPassword, at, sizeof(givenPassword), ":", nullptr);
    if (strcmp(givenUser, user) != 0)
        return false;
    if (!encrypted)
        return strcmp(givenPassword, password) == 0;

    // crypt() keeps its result in a static buffer; crypt_r is safe from any
    // thread. libcrypt is opened here, when a hash is first checked, so that
    // the programs carrying this library do not load it at every start.
    using CryptR = decltype(&crypt_r);
    // Runs once per process, and a failure is kept: every encrypted check is then refused. The
    // library is not closed, because the function pointer stays in use.
    static const CryptR cryptR = [] {
        CryptR found = nullptr;
        void* library = dlopen("libcrypt.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr || !find_symbol(library, "crypt_r", &found))
            return CryptR(nullptr);
        return found;
    }();
    if (cryptR == nullptr)
        return false;
    // crypt_data is large, so it goes on the heap rather than the stack. make_unique also zeroes
    // it, which crypt_r requires before first use.
    auto data = std::make_unique<crypt_data>();
    const char* hash = cryptR(givenPassword, password, data.get());
    // The stored hash serves as the salt argument too, since it begins with the method and salt;
    // the right password therefore reproduces it exactly. libcrypt may report failure with a
    // string starting with '*' instead of null.
    return hash != nullptr && hash[0] != '*' && strcmp(hash, password) == 0;
}
