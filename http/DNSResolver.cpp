// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "http/HTTPUtils.h"
#include "http/ProcessWide.h"
#include "http/SocketCalls.h"
#include "http/Socket_IO.h"

DNSResolver::DNSResolver()
    : lock(new BLocker("dns_resolver"))
    , lastAddress(0)
{
    lastName[0] = '\0';
}

DNSResolver::~DNSResolver()
{
    delete lock;
}

status_t DNSResolver::ResolveName(const char* name, int32* address)
{
    if (name == nullptr || address == nullptr)
        return HOST_NOT_FOUND;
    BAutolock hold(*lock);
    // The cache holds only names that did resolve: an empty name must not
    // match the empty cache of a fresh resolver.
    if (lastName[0] != '\0' && strcmp(name, lastName) == 0) {
        *address = lastAddress;
        return 0;
    }
    int32 resolved = 0;
    if (int err = socket_call_resolve(name, &resolved); err != 0)
        return err;
    *address = resolved;
    strxcpy(lastName, name, sizeof(lastName) - 1);
    lastAddress = resolved;
    return 0;
}

namespace
{

constinit ProcessWide<DNSResolver> gResolver;

struct ResolverInit {
    ResolverInit() { gResolver.Construct(); }
};
NIMBOLO_EARLY_INIT ResolverInit gResolverInit;

} // namespace

constinit DNSResolver& dns_resolver = gResolver.object;
