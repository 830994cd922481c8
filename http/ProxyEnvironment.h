// SPDX-License-Identifier: GPL-3.0-or-later
// The proxy that the environment asks for, read the way curl reads it:
// https_proxy / HTTPS_PROXY for https URLs, http_proxy / HTTP_PROXY for
// http ones (the lower-case name first), all_proxy / ALL_PROXY for either,
// and no_proxy / NO_PROXY listing the hosts that are reached directly.
//
// Pure functions of their arguments and the environment; any thread.
#pragma once

#include "support/SupportDefs.h"

struct ProxyRoute {
    char host[256] = {};
    uint16 port = 0;
};

// The default port of a proxy given without one, as curl has it.
inline constexpr uint16 kDefaultProxyPort = 1080;

// True, with the proxy in *route, when the environment sends requests for
// `scheme` ("http" or "https") to `host` through a proxy. A proxy value
// that cannot be used (a scheme other than http, an empty host, a bad
// port) counts as none.
bool environment_proxy(const char* scheme, const char* host, ProxyRoute* route);

// A proxy value: "host", "host:port" or "http://host[:port][/]"; user
// information before an '@' is dropped. False when it cannot be used.
bool parse_proxy_value(const char* value, ProxyRoute* route);

// True when `host` is to be reached directly by a no_proxy list: entries
// separated by commas (spaces around them ignored), "*" for every host, a
// name matching the host or a domain it lies in (a leading '.' optional),
// an IPv4 address or an address range "a.b.c.d/bits". Case does not count;
// a port on an entry is ignored.
bool no_proxy_matches(const char* list, const char* host);
