// SPDX-License-Identifier: GPL-3.0-or-later
// URI escaping, unescaping, splitting and joining.

#include "http/HTTPUtils.h"

#include <cstring>

// Splits URI text into parts, joins them again, and escapes or unescapes single strings. parse_URI
// scans from left to right and fills the fixed fields of a brokenURI; URI_to_string appends those
// fields through PieceWriter. Neither touches escapes, which are left to uri_unescape_str and
// uri_esc_str. Text too long for its field or buffer is cut, and the result stays terminated.
const char* const kReservedChars = ";/?:@&=+ \"#%<>";

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace
{

// The byte two characters give as hexadecimal digits; a pair that is not
// two digits gives its leading digit's value, or 0.
char hex_pair(const char* p)
{
    int high = hex_value(p[0]);
    // The terminator is no digit either, so p[1] is read only when p[0] is a character.
    if (high < 0)
        return 0;
    int low = p[1] != '\0' ? hex_value(p[1]) : -1;
    return char(low < 0 ? high : high * 16 + low);
}

// Copies at most n characters of the range [from, to) into a field of
// n + 1 bytes.
void copy_range(char* field, const char* from, const char* to, size_t n)
{
    size_t length = size_t(to - from);
    if (length > n)
        length = n;
    memcpy(field, from, length);
    field[length] = '\0';
}

void copy_rest(char* field, const char* from, size_t n)
{
    copy_range(field, from, from + strlen(from), n);
}

// Appends pieces with strxcpy, each limited to what is left of size - 1
// characters; a cut piece makes the next one start over its last character,
// so the text never passes size - 1.
class PieceWriter
{
public:
    PieceWriter(char* out, size_t size)
        : fAt(out)
        , fLast(out + size - 1)
    {
        *out = '\0';
    }

    // A piece that leaves room to spare puts fAt on its terminator, which the next piece
    // overwrites. One that exactly fills the room counts as cut.
    void Append(const char* piece) { fAt = strxcpy(fAt, piece, size_t(fLast - fAt)); }

private:
    char* fAt;
    char* fLast; // the terminator's place when the text is full
};

} // namespace

// out needs n + 1 bytes. %41 becomes A. A pair cut off by the end of the text gives one last byte
// and ends the loop, since stepping over three characters would pass the terminator. %00 stores a
// zero byte, so rely on the returned length, not on strlen.
int32 uri_unescape_str(char* out, const char* in, int32 n)
{
    int32 written = 0;
    while (*in != '\0' && written < n) {
        if (*in == '%') {
            bool complete = in[1] != '\0' && in[2] != '\0';
            out[written++] = hex_pair(in + 1);
            if (!complete)
                break;
            in += 3;
        } else {
            out[written++] = *in == '+' ? ' ' : *in;
            in++;
        }
    }
    out[written] = '\0';
    return written;
}

// out needs n + 1 bytes. Bytes outside kReservedChars, control and non-ASCII ones included, pass
// unchanged. A space listed in keep stays a space even with plusForSpace.
int32 uri_esc_str(char* out, const char* in, int32 n, bool plusForSpace, const char* keep)
{
    static const char kHex[] = "0123456789abcdef";
    int32 written = 0;
    for (; *in != '\0' && written < n; in++) {
        char c = *in;
        bool reserved = strchr(kReservedChars, c) != nullptr;
        bool kept = keep != nullptr && strchr(keep, c) != nullptr;
        if (!reserved || kept) {
            out[written++] = c;
        } else if (c == ' ' && plusForSpace) {
            out[written++] = '+';
        } else {
            // An escape is written whole or not at all, and only with more than three places left
            // below n. & (0x26) becomes %26.
            if (written + 3 >= n)
                break;
            unsigned char byte = static_cast<unsigned char>(c);
            out[written++] = '%';
            out[written++] = kHex[byte >> 4];
            out[written++] = kHex[byte & 15];
        }
    }
    out[written] = '\0';
    return written;
}

void parse_URI(const char* text, brokenURI* uri)
{
    // The early returns below rely on this: a part that is not found stays an empty string.
    memset(uri, 0, sizeof(*uri));
    uri->relative = 1;
    uri->pathType = 2;

    const char* at = text;
    if (const char* colon = strchr(text, ':')) {
        uri->relative = 0;
        copy_range(uri->scheme, text, colon, sizeof(uri->scheme) - 1);
        at = colon + 1;
        // Steps over two characters, normally the slashes, without testing them; the check keeps a
        // text such as "http:" from being overrun.
        for (int i = 0; i < 2 && *at != '\0'; i++)
            at++;
        const char* separator = strpbrk(at, ":/");
        if (separator == nullptr) {
            copy_rest(uri->host, at, sizeof(uri->host) - 1);
            return;
        }
        copy_range(uri->host, at, separator, sizeof(uri->host) - 1);
        if (*separator == ':') {
            const char* portStart = separator + 1;
            const char* slash = strchr(portStart, '/');
            if (slash == nullptr) {
                copy_rest(uri->port, portStart, sizeof(uri->port) - 1);
                return;
            }
            copy_range(uri->port, portStart, slash, sizeof(uri->port) - 1);
            at = slash;
        } else {
            at = separator + 1;
        }
    }

    if (*at == '/') {
        uri->pathType = 0;
        at++;
    } else if (*at == '\0') {
        return;
    } else {
        uri->pathType = 1;
    }

    const char* mark = strpbrk(at, ";?#");
    if (mark == nullptr) {
        copy_rest(uri->path, at, sizeof(uri->path) - 1);
        return;
    }
    copy_range(uri->path, at, mark, sizeof(uri->path) - 1);
    // The text behind a '#' that ends the path is not kept.
    if (*mark == '#')
        return;
    if (*mark == ';') {
        const char* question = strchr(mark + 1, '?');
        if (question == nullptr) {
            copy_rest(uri->params, mark + 1, sizeof(uri->params) - 1);
            return;
        }
        copy_range(uri->params, mark + 1, question, sizeof(uri->params) - 1);
        copy_rest(uri->query, question + 1, sizeof(uri->query) - 1);
        return;
    }
    copy_rest(uri->query, mark + 1, sizeof(uri->query) - 1);
}

char* URI_to_string(const brokenURI* uri, char* out, size_t size, bool fullForm)
{
    // PieceWriter needs room for a character besides the terminator: with none, strxcpy would
    // return the place before out.
    if (size < 2) {
        if (size == 1)
            out[0] = '\0';
        return out;
    }
    PieceWriter writer(out, size);
    if (fullForm && uri->scheme[0] != '\0') {
        writer.Append(uri->scheme);
        writer.Append("://");
        writer.Append(uri->host);
        if (uri->port[0] != '\0') {
            writer.Append(":");
            writer.Append(uri->port);
        }
    }
    // parse_URI takes the leading slash off the path, so it is put back here; an empty path gives
    // "/".
    if (uri->path[0] != '/')
        writer.Append("/");
    writer.Append(uri->path);
    if (uri->params[0] != '\0') {
        writer.Append(";");
        writer.Append(uri->params);
    }
    if (uri->query[0] != '\0') {
        writer.Append("?");
        writer.Append(uri->query);
    }
    // Measured anew, because after a cut the writer stands on the last character, not on the
    // terminator.
    return out + strlen(out);
}
