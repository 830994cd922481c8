// SPDX-License-Identifier: GPL-3.0-or-later
#include "http/ProxyEnvironment.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{

// Decides from environment variables whether a request goes through a proxy, and splits the
// proxy's value into host and port. environment_proxy picks the value by scheme, lets the no_proxy
// list veto it, and only then parses it. The list is cut at commas and each trimmed entry is
// tested as a wildcard, an IPv4 range or a name suffix. An empty variable counts as unset
// throughout, so an empty lower-case name falls through to the upper-case one.
const char* first_set(const char* lower, const char* upper)
{
    const char* value = getenv(lower);
    if (value == nullptr || value[0] == '\0')
        value = getenv(upper);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Takes a length because the text may be a slice of a longer list; inet_pton needs a terminated
// string, hence the copy. The address comes back in host byte order, so that masks can be applied
// to it as a number.
bool parse_ipv4(const char* text, size_t length, uint32* address)
{
    char copy[16];
    if (length == 0 || length >= sizeof(copy))
        return false;
    memcpy(copy, text, length);
    copy[length] = '\0';
    in_addr parsed;
    if (inet_pton(AF_INET, copy, &parsed) != 1)
        return false;
    *address = ntohl(parsed.s_addr);
    return true;
}

// One no_proxy entry, [begin, end) with the spaces around it removed.
bool entry_matches(const char* begin, const char* end, const char* host, size_t hostLength)
{
    if (end - begin == 1 && *begin == '*')
        return true;
    // An address range.
    if (const char* slash = static_cast<const char*>(memchr(begin, '/', size_t(end - begin)))) {
        uint32 network = 0;
        uint32 address = 0;
        char* bitsEnd = nullptr;
        long bits = strtol(slash + 1, &bitsEnd, 10);
        // The number must end exactly where the entry ends. A host that is a name rather than an
        // IPv4 address never matches a range, as nothing is resolved here.
        if (bitsEnd != end || bits < 0 || bits > 32 ||
            !parse_ipv4(begin, size_t(slash - begin), &network) ||
            !parse_ipv4(host, hostLength, &address))
            return false;
        uint32 mask = bits == 0 ? 0 : ~uint32(0) << (32 - bits);
        return (network & mask) == (address & mask);
    }
    // A port after the name does not count.
    if (const char* colon = static_cast<const char*>(memchr(begin, ':', size_t(end - begin))))
        end = colon;
    if (begin < end && *begin == '.')
        begin++;
    size_t length = size_t(end - begin);
    if (length == 0 || length > hostLength)
        return false;
    const char* tail = host + hostLength - length;
    if (strncasecmp(tail, begin, length) != 0)
        return false;
    return length == hostLength || tail[-1] == '.';
}

} // namespace

bool no_proxy_matches(const char* list, const char* host)
{
    if (list == nullptr || host == nullptr || host[0] == '\0')
        return false;
    size_t hostLength = strlen(host);
    // A host name given with a final dot is the same host.
    if (hostLength > 1 && host[hostLength - 1] == '.')
        hostLength--;
    const char* at = list;
    while (*at != '\0') {
        const char* end = strchr(at, ',');
        if (end == nullptr)
            end = at + strlen(at);
        const char* begin = at;
        const char* last = end;
        while (begin < last && (*begin == ' ' || *begin == '\t'))
            begin++;
        while (last > begin && (last[-1] == ' ' || last[-1] == '\t'))
            last--;
        if (begin < last && entry_matches(begin, last, host, hostLength))
            return true;
        // Stepping past the comma but not past the terminator ends the loop at the end of the
        // list. Empty entries, as in "a,,b", were skipped above.
        at = *end == ',' ? end + 1 : end;
    }
    return false;
}

bool parse_proxy_value(const char* value, ProxyRoute* route)
{
    const char* at = value;
    if (const char* scheme = strstr(at, "://")) {
        if (size_t(scheme - at) != 4 || strncasecmp(at, "http", 4) != 0)
            return false;
        at = scheme + 3;
    }
    const char* end = at + strcspn(at, "/?#");
    // This must come before the search for the port's colon, since user information may hold a
    // colon of its own.
    if (const char* user = static_cast<const char*>(memchr(at, '@', size_t(end - at))))
        at = user + 1;
    const char* colon = static_cast<const char*>(memchr(at, ':', size_t(end - at)));
    const char* hostEnd = colon != nullptr ? colon : end;
    size_t hostLength = size_t(hostEnd - at);
    if (hostLength == 0 || hostLength >= sizeof(route->host))
        return false;
    uint16 port = kDefaultProxyPort;
    if (colon != nullptr) {
        char digits[8];
        size_t count = size_t(end - colon - 1);
        if (count == 0 || count >= sizeof(digits))
            return false;
        memcpy(digits, colon + 1, count);
        digits[count] = '\0';
        char* digitsEnd = nullptr;
        long number = strtol(digits, &digitsEnd, 10);
        // strtol would accept a leading space or sign, so the first character is checked to be a
        // digit. At most seven characters get here, too few to overflow a long.
        if (*digitsEnd != '\0' || digits[0] < '0' || digits[0] > '9' || number < 1 ||
            number > 65535)
            return false;
        port = uint16(number);
    }
    memcpy(route->host, at, hostLength);
    route->host[hostLength] = '\0';
    route->port = port;
    return true;
}

bool environment_proxy(const char* scheme, const char* host, ProxyRoute* route)
{
    const char* value = strcasecmp(scheme, "https") == 0 ? first_set("https_proxy", "HTTPS_PROXY")
                                                         : first_set("http_proxy", "HTTP_PROXY");
    // The general variable is consulted only when the specific one is unset or empty; a specific
    // value that later fails to parse does not fall back to it.
    if (value == nullptr)
        value = first_set("all_proxy", "ALL_PROXY");
    if (value == nullptr)
        return false;
    if (no_proxy_matches(first_set("no_proxy", "NO_PROXY"), host))
        return false;
    return parse_proxy_value(value, route);
}
