// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsWatcher.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "storage/AttributeSidecar.h"
#include "support/Errors.h"

namespace
{

// Changes closer together than this are one change: a save writes many
// attributes and renames two files.
constexpr int kSettleMilliseconds = 100;

} // namespace

// Watches the folder and not the file itself, because an inotify watch follows the inode and would
// be lost once a save renames a new file into place. _Concerns then picks out the two names that
// matter.
WSettingsWatcher::WSettingsWatcher(const std::string& file, const BMessenger& target,
                                   uint32 what)
    : fTarget(target),
      fWhat(what)
{
    size_t slash = file.rfind('/');
    if (slash == std::string::npos) {
        fStatus = B_BAD_VALUE;
        return;
    }
    // For "/name" the slash is at 0 and substr would give an empty path, so the root is named
    // explicitly.
    std::string folder = slash == 0 ? std::string("/") : file.substr(0, slash);
    fLeaf = file.substr(slash + 1);
    std::string store = attribute_sidecar::path_for(file);
    fStoreLeaf = store.substr(store.rfind('/') + 1);

    fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fInotify < 0 || fWake < 0 ||
        inotify_add_watch(fInotify, folder.c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB) < 0) {
        fStatus = status_from_errno(errno);
        return;
    }
    // Started last: _Watch reads the names and both descriptors without a lock, so they must be
    // set by now.
    fThread = spawn_thread(_Run, "settings watch", B_LOW_PRIORITY, this);
    if (fThread < 0) {
        fStatus = fThread;
        return;
    }
    fStatus = resume_thread(fThread);
}

WSettingsWatcher::~WSettingsWatcher()
{
    // The thread polls both descriptors, so it is joined before they are closed.
    if (fThread >= 0) {
        uint64 one = 1;
        (void)!write(fWake, &one, sizeof(one));
        status_t ignored;
        (void)wait_for_thread(fThread, &ignored);
    }
    if (fInotify >= 0)
        close(fInotify);
    if (fWake >= 0)
        close(fWake);
}

int32 WSettingsWatcher::_Run(void* data)
{
    static_cast<WSettingsWatcher*>(data)->_Watch();
    return 0;
}

bool WSettingsWatcher::_Concerns(const char* name) const
{
    return fLeaf == name || fStoreLeaf == name;
}

void WSettingsWatcher::_Watch()
{
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool pending = false;
    for (;;) {
        pollfd fds[2] = {{fWake, POLLIN, 0}, {fInotify, POLLIN, 0}};
        // Every event in the folder restarts the wait, even one for another file: with a change
        // pending, events at 0, 60 and 120 ms give one message at about 220 ms.
        int ready = poll(fds, 2, pending ? kSettleMilliseconds : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Tested before the timeout, so stopping drops a change still pending.
        if (fds[0].revents != 0)
            return;
        if (ready == 0) {
            // Quiet for a while after a change: now it is whole.
            pending = false;
            (void)fTarget.SendMessage(fWhat);
            continue;
        }
        ssize_t length;
        // Drains the queue until the non-blocking read fails; a blocking one would hang here, deaf
        // to fWake.
        while ((length = read(fInotify, buffer, sizeof(buffer))) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && _Concerns(event->name))
                    pending = true;
                // Records vary in length: len counts the name with its padding.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }
}
