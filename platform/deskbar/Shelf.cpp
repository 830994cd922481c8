// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop shelf: the dragger's drop handler on the program's side, and
// the shelf host that holds one replicant.
#include "deskbar/Shelf.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/Application.h"
#include "app/QuitSignals.h"
#include "app/Roster.h"
#include "deskbar/HostSocket.h"
#include "interface/Dragger.h"
#include "interface/Screen.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "kernel/OS.h"
#include "locale/Translate.h"
#include "server/DisplayServer.h"
#include "support/Archivable.h"
#include "support/Errors.h"

namespace
{

// Moves a dragged view into another process as a flattened archive over a socket pair. On the
// sending side, drop_on_desktop gives a copy of the archive to a detached thread, where
// send_to_desktop_shelf launches the host, writes an int64 length and then the bytes, and waits
// for one status. The host reads the same framing in run_shelf_host, rebuilds the view, shows it
// and runs the application until the replicant goes. Its early exits write a status to the socket
// first, so the sender learns the reason without waiting for its time-out.
constexpr char kShelfSignature[] = "application/x-vnd.Nimbolo-ShelfHost";
// In microseconds. The wait is longer than the 5 s the host gives itself to read the archive,
// which leaves time for it to start and to report a failed read.
constexpr bigtime_t kShelfTimeout = 10000000;
constexpr bigtime_t kArchiveReadTimeout = 5000000;

// The class's static Instantiate(BMessage*) in the program image, by its
// mangled name; nullptr for a name that is not a plain identifier or a
// class without one.
instantiation_func find_instantiate(const char* className)
{
    // A result of 128 means no end was found within the limit, so 127 characters is the longest
    // name accepted; 0 stands for both null and empty.
    size_t length = className != nullptr ? strnlen(className, 128) : 0;
    if (length == 0 || length == 128 || isdigit(static_cast<unsigned char>(className[0])))
        return nullptr;
    for (size_t i = 0; i < length; i++) {
        if (!isalnum(static_cast<unsigned char>(className[i])) && className[i] != '_')
            return nullptr;
    }
    // A class named "Clock" gives "_ZN5Clock11InstantiateEP8BMessage". The length stands directly
    // before the name, so a leading digit would run into it.
    std::string symbol = "_ZN" + std::to_string(length) + className + "11InstantiateEP8BMessage";
    // The null name opens the running program itself. dlsym sees only dynamic symbols, so a
    // replicant's Instantiate has to be exported from the executable.
    void* self = dlopen(nullptr, RTLD_NOW);
    void* found = self != nullptr ? dlsym(self, symbol.c_str()) : nullptr;
    return reinterpret_cast<instantiation_func>(found);
}

// A borderless window on the desktop holding the replicant.
class ShelfWindow : public BWindow
{
public:
    explicit ShelfWindow(BRect frame)
        : BWindow(frame, "Desktop", B_NO_BORDER_WINDOW_LOOK, B_DESKTOP_WINDOW_FEEL,
                  B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
                      B_NOT_CLOSABLE)
    {
    }

    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        if (message->what == kMsgDeleteReplicant) {
            // The replicant's own message: it may be any view of ours.
            auto* view = dynamic_cast<BView*>(handler);
            // Only a view attached directly to this window is deleted. A nested view, or a handler
            // that is no view, leaves the window as it was.
            if (view != nullptr && view->Window() == this && view->Parent() == nullptr) {
                RemoveChild(view);
                delete view;
            }
            if (CountChildren() == 0)
                be_app->PostMessage(B_QUIT_REQUESTED);
            return;
        }
        BWindow::DispatchMessage(message, handler);
    }

    bool QuitRequested() override
    {
        // Closing the window alone would leave the application's loop running, so the host is
        // asked to quit as well.
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }
};

// Whether the point lies in one of this program's windows (a drag that
// ended where it started means nothing).
bool on_own_window(BPoint screen)
{
    if (!display::DisplayServer::Running())
        return false;
    for (const display::WindowInfo& window : display::DisplayServer::Get()->Windows()) {
        const display::IntRect& f = window.frame;
        // The edges count as inside. Popups and hidden windows do not, so a drop over one of them
        // still goes to the desktop.
        if (window.visible && !window.popup && screen.x >= f.left && screen.x <= f.right &&
            screen.y >= f.top && screen.y <= f.bottom)
            return true;
    }
    return false;
}

void drop_on_desktop(const BMessage& archive)
{
    BPoint where;
    if (archive.FindPoint("_drop_point_", &where) != B_OK || on_own_window(where))
        return;
    // The thread outlives this call and the caller's archive, so it works on a copy that the
    // lambda keeps alive.
    auto copy = std::make_shared<BMessage>(archive);
    std::thread([copy] {
        status_t status = send_to_desktop_shelf(*copy);
        if (status != B_OK)
            // TRANSLATORS: %s is the reason ("Connection timed out").
            (void)fprintf(stderr, _("The view could not be put on the desktop: %s\n"),
                          strerror_status(status));
    }).detach();
}

// The archive is read and its class found before the BApplication exists, so those failures simply
// return; from there on, an early exit must delete app too.
int run_shelf_host(int fd)
{
    int64 size = 0;
    // One deadline covers both reads, so a slow sender gets 5 s in total and not 5 s for each.
    bigtime_t deadline = system_time() + kArchiveReadTimeout;
    if (deskbar::read_exactly(fd, &size, sizeof(size), deadline) != B_OK || size <= 0 ||
        size > kMaxFlattenedMessageSize) {
        deskbar::write_host_status(fd, B_BAD_VALUE);
        return 1;
    }
    std::vector<char> flat(static_cast<size_t>(size));
    BMessage archive;
    if (deskbar::read_exactly(fd, flat.data(), flat.size(), deadline) != B_OK ||
        archive.Unflatten(flat.data(), ssize_t(flat.size())) != B_OK) {
        deskbar::write_host_status(fd, B_BAD_VALUE);
        return 1;
    }
    const char* className = nullptr;
    instantiation_func instantiate = nullptr;
    if (archive.FindString("class", &className) != B_OK ||
        (instantiate = find_instantiate(className)) == nullptr) {
        deskbar::write_host_status(fd, B_BAD_VALUE);
        return 1;
    }

    auto* app = new BApplication(kShelfSignature);
    (void)quit_on_signals();
    if (display::DisplayServer::Get()->Kind() != display::BackendKind::X11) {
        deskbar::write_host_status(fd, B_UNSUPPORTED);
        delete app;
        return 1;
    }
    BRect frame;
    // This has to come before instantiate, because it rewrites the "_frame" from which the view is
    // made.
    if (fit_archived_view(&archive, BScreen().Frame(), &frame) != B_OK) {
        deskbar::write_host_status(fd, B_BAD_VALUE);
        delete app;
        return 1;
    }
    BArchivable* object = instantiate(&archive);
    auto* view = dynamic_cast<BView*>(object);
    if (view == nullptr) {
        delete object;
        deskbar::write_host_status(fd, B_BAD_VALUE);
        delete app;
        return 1;
    }
    // The view may have made itself another size; the window takes it.
    frame.right = frame.left + view->Bounds().Width();
    frame.bottom = frame.top + view->Bounds().Height();
    auto* window = new ShelfWindow(frame);
    // The window carries the screen position; the view fills it from the origin.
    view->MoveTo(0, 0);
    window->AddChild(view);
    window->Show();
    // Taken before Run, since the window may be gone by the time Run returns and its thread is
    // waited for.
    thread_id windowThread = window->Thread();
    // Sent before Run, which lasts as long as the replicant does; the sender would otherwise time
    // out.
    deskbar::write_host_status(fd, B_OK);
    app->Run();
    // The view may write its settings, or show an error box, on its way out.
    BApplication::WaitForWindowsToEnd(windowThread);
    delete app;
    return 0;
}

} // namespace

// On a screen of (0, 0, 1919, 1079), a frame of (10, 10, 209, 109) is 199 wide and 99 high.
// Dropped at (1900, 500) with the grip at (20, 30), its corner would be at (1880, 470); left is
// clamped to 1919 - 199 = 1720, and the window becomes (1720, 470, 1919, 569).
status_t fit_archived_view(BMessage* archive, BRect screen, BRect* window)
{
    auto finite = [](float value) { return std::isfinite(value); };
    BRect frame;
    BPoint where, offset;
    if (archive == nullptr || window == nullptr || !screen.IsValid() ||
        archive->FindRect("_frame", &frame) != B_OK ||
        archive->FindPoint("_drop_point_", &where) != B_OK ||
        archive->FindPoint("_drop_offset_", &offset) != B_OK)
        return B_BAD_VALUE;
    // A NaN would pass through std::clamp unchanged, so it has to be refused here.
    if (!finite(frame.left) || !finite(frame.top) || !finite(frame.right) ||
        !finite(frame.bottom) || !frame.IsValid() || !finite(where.x) || !finite(where.y) ||
        !finite(offset.x) || !finite(offset.y))
        return B_BAD_VALUE;
    // A difference of finite floats may still be infinite: min takes care.
    float width = std::min(frame.right - frame.left, screen.Width());
    float height = std::min(frame.bottom - frame.top, screen.Height());
    if (archive->ReplaceRect("_frame", BRect(0, 0, width, height)) != B_OK)
        return B_BAD_VALUE;
    // Width and height were cut to the screen's above, which keeps the upper bound from falling
    // below the lower one, as std::clamp requires.
    float left = std::clamp(where.x - offset.x, screen.left, screen.right - width);
    float top = std::clamp(where.y - offset.y, screen.top, screen.bottom - height);
    *window = BRect(left, top, left + width, top + height);
    return B_OK;
}

void install_desktop_shelf()
{
    (void)BDragger::SetDropHandler(drop_on_desktop);
}

status_t send_to_desktop_shelf(const BMessage& archive)
{
    const char* addOn = nullptr;
    entry_ref program;
    if (archive.FindString("add_on", &addOn) != B_OK)
        return B_BAD_VALUE;
    if (status_t status = be_roster->FindApp(addOn, &program); status != B_OK)
        return status;
    ssize_t size = archive.FlattenedSize();
    if (size <= 0)
        return B_BAD_VALUE;
    std::vector<char> flat(static_cast<size_t>(size));
    if (archive.Flatten(flat.data(), size) != B_OK)
        return B_BAD_VALUE;

    int fds[2];
    // Both ends start as close-on-exec, so the sender's end does not leak into the host.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return B_IO_ERROR;
    // Only the host's end goes to the host.
    fcntl(fds[1], F_SETFD, 0);
    // The descriptor keeps its number across the launch, so the host can be told of it as text.
    std::string fd = std::to_string(fds[1]);
    const char* args[] = {kShelfHostArgument, fd.c_str()};
    status_t status = be_roster->Launch(&program, 2, args);
    // With this copy closed, the host's end disappears when the host dies, and the read below can
    // notice that instead of waiting out the time-out.
    close(fds[1]);
    if (status == B_OK) {
        // Must stay an int64 in native byte order, as run_shelf_host reads it.
        int64 length = size;
        if (!deskbar::write_all(fds[0], &length, sizeof(length)) ||
            !deskbar::write_all(fds[0], flat.data(), flat.size()))
            status = B_ERROR; // the host is gone already
        else
            status = deskbar::read_host_status(fds[0], kShelfTimeout);
    }
    close(fds[0]);
    return status;
}

bool run_shelf_host_if_asked(int argc, char** argv, int* exitStatus)
{
    if (argc < 2 || argv == nullptr || strcmp(argv[1], kShelfHostArgument) != 0)
        return false;
    // Without a usable descriptor there is nobody to report to, so the exit status of 1 is the
    // only sign of failure.
    int fd = deskbar::host_report_fd(argc, argv);
    *exitStatus = fd < 0 ? 1 : run_shelf_host(fd);
    return true;
}
