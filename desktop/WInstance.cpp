// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WInstance.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/Message.h"
#include "kernel/OS.h"
#include "storage/FindDirectory.h"
#include "storage/Path.h"

namespace
{

// Lets one process per settings directory hold an flock, and has later starts reach that holder
// through a socket. Both paths come from one hashed key, so starts on the same directory meet at
// the same files. Claim must return First before Serve will run, since the lock is what entitles a
// process to replace the socket. Release undoes both, and the destructor calls it.
constexpr char kRole[] = "app";
constexpr char kForward[] = "forward";
constexpr bigtime_t kRequestTimeout = 1000000;
constexpr bigtime_t kRetryPause = 50000;

// Separate processes must compute the same key, so the hash depends on nothing but the bytes of
// the text.
uint64 fnv1a(const std::string& text)
{
    uint64 hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace

WInstance::WInstance() = default;

WInstance::~WInstance()
{
    Release();
}

std::string WInstance::KeyOfSettingsDirectory()
{
    BPath settings;
    std::string path;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false) == B_OK)
        path = settings.Path();
    // The same directory by another name (a link, "..") is the same.
    char resolved[PATH_MAX];
    // When the path cannot be resolved, it is hashed as it was found.
    if (!path.empty() && realpath(path.c_str(), resolved) != nullptr)
        path = resolved;
    // Sixteen hex digits and the final zero.
    char key[17];
    (void)snprintf(key, sizeof(key), "%016llx", static_cast<unsigned long long>(fnv1a(path)));
    return key;
}

status_t WInstance::_Paths()
{
    if (!fSocketPath.empty())
        return B_OK;
    std::string key = KeyOfSettingsDirectory();
    if (status_t status = deskbar::host_socket_path(kRole, key.c_str(), &fSocketPath);
        status != B_OK)
        return status;
    return deskbar::host_socket_path(kRole, (key + ".lock").c_str(), &fLockPath);
}

InstanceClaim WInstance::Claim(bigtime_t wait)
{
    if (fLock >= 0)
        return InstanceClaim::First;
    if (_Paths() != B_OK)
        return InstanceClaim::Failed;
    int fd = open(fLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return InstanceClaim::Failed;
    // The deadline is checked only after a failed request, so even a wait of 0 tries the lock and
    // the holder once.
    bigtime_t deadline = system_time() + wait;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fLock = fd;
            return InstanceClaim::First;
        }
        // An interrupted call counts as a lock that is taken: the loop goes on and tries again.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            close(fd);
            return InstanceClaim::Failed;
        }
        std::string reply;
        // Any other reply, "gone" included, leads to another turn, which tries the lock first; a
        // holder that has ended by then makes this process First.
        if (deskbar::host_request(fSocketPath, kForward, &reply, kRequestTimeout) == B_OK &&
            reply == "ok") {
            close(fd);
            return InstanceClaim::HandedOver;
        }
        // The holder is not listening yet, or is on its way out.
        if (system_time() >= deadline) {
            close(fd);
            return InstanceClaim::NoAnswer;
        }
        (void)snooze(kRetryPause);
    }
}

status_t WInstance::Serve(const BMessenger& target)
{
    if (fLock < 0 || fServer.joinable())
        return B_NOT_ALLOWED;
    // Only the lock's holder listens, so a socket found here is one a
    // holder that ended left behind.
    (void)unlink(fSocketPath.c_str());
    if (status_t status = fListener.Listen(fSocketPath); status != B_OK)
        return status;
    // The messenger is copied into the thread, but the listener is reached through this object, so
    // Release must join before the object goes.
    fServer = std::thread([this, target] {
        std::string request;
        for (int connection; (connection = fListener.Accept(&request)) >= 0;) {
            if (request == kForward) {
                bool posted = target.SendMessage(kMsgBringForward) == B_OK;
                deskbar::HostListener::Reply(connection, posted ? "ok" : "gone");
            } else {
                deskbar::HostListener::Reply(connection, request == "ping" ? "yes" : "?");
            }
        }
    });
    return B_OK;
}

void WInstance::Release()
{
    // Closing the listener has to end the Accept loop, or the join would wait forever. The lock
    // goes last, so that no successor replaces the socket while this thread still serves.
    fListener.Close();
    if (fServer.joinable())
        fServer.join();
    if (fLock >= 0) {
        close(fLock);
        fLock = -1;
    }
}
