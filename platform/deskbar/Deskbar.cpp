// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskbar/Deskbar.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "app/Roster.h"
#include "deskbar/HostSocket.h"
#include "kernel/OS.h"
#include "support/Errors.h"

namespace
{

// Both in microseconds: 10 s for a host to start and report, 3 s for a running one to answer.
constexpr bigtime_t kAddTimeout = 10000000;
constexpr bigtime_t kRequestTimeout = 3000000;

} // namespace

status_t BDeskbar::AddItem(entry_ref* addon, int32* id)
{
    // Set before any check, so the caller finds 0 on failure as well.
    if (id != nullptr)
        *id = 0;
    if (addon == nullptr || addon->path.empty())
        return B_BAD_VALUE;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return B_IO_ERROR;
    // Only the write end goes to the host, which reports through it.
    fcntl(fds[1], F_SETFD, 0);
    // The host inherits the descriptor under the same number, so the number as text is enough to
    // find it.
    std::string fd = std::to_string(fds[1]);
    const char* args[] = {kDeskbarHostArgument, fd.c_str()};
    status_t launched = be_roster->Launch(addon, 2, args);
    // Our copy of the write end has to go before the read: while it is open, a host that ends
    // without reporting would cause no end of file, and the wait would last the full time-out.
    close(fds[1]);
    if (launched != B_OK) {
        close(fds[0]);
        return launched;
    }
    status_t status = deskbar::read_host_status(fds[0], kAddTimeout);
    close(fds[0]);
    return status;
}

status_t BDeskbar::RemoveItem(const char* name)
{
    std::string path;
    if (status_t status = deskbar::host_socket_path("tray", name, &path); status != B_OK)
        return status == B_BAD_VALUE ? B_NAME_NOT_FOUND : status;
    std::string reply;
    status_t status = deskbar::host_request(path, "remove", &reply, kRequestTimeout);
    // No host at that socket means there is no item of that name.
    if (status == B_ENTRY_NOT_FOUND)
        return B_NAME_NOT_FOUND;
    if (status != B_OK)
        return status;
    // The host closes its socket before it replies "ok", so HasItem is false from here on, though
    // the process may still be ending.
    return reply == "ok" ? B_OK : B_ERROR;
}

bool BDeskbar::HasItem(const char* name) const
{
    std::string path;
    if (deskbar::host_socket_path("tray", name, &path) != B_OK)
        return false;
    std::string reply;
    // A time-out or any other failed request also counts as no item.
    return deskbar::host_request(path, "has", &reply, kRequestTimeout) == B_OK && reply == "yes";
}
