// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/DisplayServer.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "app/AppDefs.h"
#include "app/Application.h"
#include "app/Deadline.h"
#include "app/Message.h"
#include "server/Png.h"

namespace display
{

namespace
{

// Runs the one display server of the process, which stands between the window threads and a
// backend, X11 or headless. Start, Prepare and Get create it under sServerLock; its own thread
// opens the backend, then alternates between queued work and display events. Calls about a window
// look it up by id under fLock and queue closures, which the thread runs with fLock held, so the
// backend is called on that thread only. Callers that need a result wait on fChanged. Where both
// are held, fLock is taken before a window's surfaceLock.
std::mutex sServerLock;
DisplayServer* sServer = nullptr;
// A connection that Prepare started and nobody has waited for yet (both
// under sServerLock).
DisplayServer* sPending = nullptr;
// Good for a single get(), which _Await does; AwaitPrepared only waits on it.
std::future<status_t> sPendingOpened;

// The desktop behind the windows of the headless screen.
constexpr uint32 kDesktopPixel = 0xff336698;
// Makes a frame at least one and at most kMaxSurfaceEdge pixels long each way, moving only right
// and bottom. The edges are inclusive: left 10 with right 5 becomes 10 to 10, one pixel wide.
IntRect sane_frame(IntRect frame)
{
    frame.right = std::max(frame.right, frame.left);
    frame.bottom = std::max(frame.bottom, frame.top);
    frame.right = std::min(frame.right, frame.left + kMaxSurfaceEdge - 1);
    frame.bottom = std::min(frame.bottom, frame.top + kMaxSurfaceEdge - 1);
    return frame;
}

void shutdown_at_exit()
{
    // Only a server without windows: a window thread still running would
    // otherwise start a new server while the process ends.
    std::lock_guard<std::mutex> lock(sServerLock);
    if (sServer != nullptr && sServer->Windows().empty()) {
        DisplayServer* server = sServer;
        sServer = nullptr;
        delete server;
    }
    // A connection nobody came for: its thread ends once it is open.
    delete sPending;
    sPending = nullptr;
}

// The caller holds sServerLock, which guards the flag. atexit would run the handler once for each
// registration.
void shutdown_at_exit_once()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        atexit(shutdown_at_exit);
    }
}

} // namespace

// Holds sServerLock until the backend has opened or failed, so a second caller waits and then gets
// B_BUSY. When X11 fails, Automatic goes on to a headless server, while an explicit X11 request
// gets the error.
status_t DisplayServer::Start(BackendKind kind)
{
    std::lock_guard<std::mutex> lock(sServerLock);
    if (sServer != nullptr)
        return B_BUSY;
    shutdown_at_exit_once();

    const char* display = getenv("DISPLAY");
    bool tryX11 = kind == BackendKind::X11 ||
                  (kind == BackendKind::Automatic && display != nullptr && display[0] != '\0');
    // Owns the prepared server from here on, so each way out either uses or deletes it. sPending
    // is emptied before sServer is set: the two are never set together.
    std::unique_ptr<DisplayServer> pending(sPending);
    sPending = nullptr;
    if (tryX11) {
        std::unique_ptr<DisplayServer> server;
        status_t status;
        if (pending != nullptr) {
            server = std::move(pending);
            status = server->_Await(&sPendingOpened);
        } else {
            server.reset(new DisplayServer(BackendKind::X11, make_x11_backend()));
            status = server->_Launch();
        }
        if (status == B_OK) {
            sServer = server.release();
            return B_OK;
        }
        if (kind == BackendKind::X11)
            return status;
        fprintf(stderr, "display: cannot open the X display \"%s\"; windows stay off-screen\n",
                display);
    }
    pending.reset(); // a headless server was asked for
    auto server = std::unique_ptr<DisplayServer>(
        new DisplayServer(BackendKind::Headless, make_headless_backend()));
    status_t status = server->_Launch();
    if (status == B_OK)
        sServer = server.release();
    return status;
}

// Starts connecting without waiting for the result, so that Start finds the connection under way.
// Does nothing when a server or a pending one exists, or when DISPLAY is unset or empty. A failed
// open shows only when Start takes the result.
void DisplayServer::Prepare()
{
    std::lock_guard<std::mutex> lock(sServerLock);
    const char* display = getenv("DISPLAY");
    if (sServer != nullptr || sPending != nullptr || display == nullptr || display[0] == '\0')
        return;
    shutdown_at_exit_once();
    auto server =
        std::unique_ptr<DisplayServer>(new DisplayServer(BackendKind::X11, make_x11_backend()));
    if (server->_Spawn(&sPendingOpened) == B_OK)
        sPending = server.release();
}

void DisplayServer::AwaitPrepared()
{
    // The server's thread opens the connection without this lock.
    std::lock_guard<std::mutex> lock(sServerLock);
    // wait() leaves the result in the future, where Start's _Await still needs it.
    if (sPending != nullptr && sPendingOpened.valid())
        sPendingOpened.wait();
}

DisplayServer* DisplayServer::Get()
{
    {
        std::lock_guard<std::mutex> lock(sServerLock);
        if (sServer != nullptr)
            return sServer;
    }
    // Another thread may start the server between the two locks. Start then returns B_BUSY
    // although a server exists, so the test below looks at sServer and not at the status.
    status_t status = Start(BackendKind::Automatic);
    std::lock_guard<std::mutex> lock(sServerLock);
    if (sServer == nullptr) {
        // Headless needs nothing but memory; failing here is unrecoverable.
        fprintf(stderr, "display: the display server cannot start (%d)\n", int(status));
        abort();
    }
    return sServer;
}

bool DisplayServer::Running()
{
    std::lock_guard<std::mutex> lock(sServerLock);
    return sServer != nullptr;
}

void DisplayServer::Shutdown()
{
    DisplayServer* server;
    DisplayServer* pending;
    {
        std::lock_guard<std::mutex> lock(sServerLock);
        server = sServer;
        sServer = nullptr;
        pending = sPending;
        sPending = nullptr;
    }
    // Deleting waits for the server's thread. Done outside sServerLock, it does not hold up
    // callers of Get() or Running() meanwhile.
    delete server;
    delete pending;
}

DisplayServer::DisplayServer(BackendKind kind, std::unique_ptr<Backend> backend)
    : fKind(kind)
    , fBackend(std::move(backend))
{
    fWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// fQuitting is set before the wake, so the woken thread is sure to find it. If the connection is
// still being opened, the wait lasts until Open returns. The descriptor is closed last because the
// thread sleeps on it.
DisplayServer::~DisplayServer()
{
    if (fThread >= 0) {
        {
            std::lock_guard<std::recursive_mutex> lock(fLock);
            fQuitting = true;
        }
        _Wake();
        status_t ignored;
        wait_for_thread(fThread, &ignored);
    }
    if (fWakeFd >= 0)
        close(fWakeFd);
}

// Passes from _Spawn to the new thread, which owns it and reports the result of Open through the
// promise.
struct LaunchData {
    DisplayServer* server;
    std::promise<status_t> opened;
};

status_t DisplayServer::_Launch()
{
    std::future<status_t> opened;
    status_t status = _Spawn(&opened);
    return status == B_OK ? _Await(&opened) : status;
}

status_t DisplayServer::_Spawn(std::future<status_t>* opened)
{
    if (fWakeFd < 0 || fBackend == nullptr)
        return B_NO_INIT;
    auto data = std::make_unique<LaunchData>();
    data->server = this;
    *opened = data->opened.get_future();
    fThread = spawn_thread(_ThreadEntry, "display server", B_DISPLAY_PRIORITY, data.get());
    if (fThread < 0)
        return fThread;
    // Given up before resume_thread lets the thread run, so that it is the only owner when it
    // deletes the data. When spawning fails, the unique_ptr above still frees it.
    data.release(); // the thread's now
    resume_thread(fThread);
    return B_OK;
}

// Blocks until Open has returned on the server's thread. After a failure that thread ends by
// itself; it is waited for here, and fThread is reset so that the destructor does not wait for it
// again.
status_t DisplayServer::_Await(std::future<status_t>* opened)
{
    status_t status = opened->get();
    if (status != B_OK) {
        status_t ignored;
        wait_for_thread(fThread, &ignored);
        fThread = -1;
    }
    return status;
}

int32 DisplayServer::_ThreadEntry(void* data)
{
    std::unique_ptr<LaunchData> launch(static_cast<LaunchData*>(data));
    DisplayServer* self = launch->server;
    status_t status = self->fBackend->Open(self);
    if (status == B_OK) {
        // Written before set_value: whoever has taken the result from the future also sees the
        // screen and the scale.
        self->fScreen = self->fBackend->ScreenFrame();
        self->fScale.store(self->fBackend->DisplayScale(), std::memory_order_relaxed);
    }
    launch->opened.set_value(status);
    launch.reset();
    if (status != B_OK)
        return status;
    self->_Loop();
    // Windows still there at the end are destroyed before Close, while the backend still has its
    // connection.
    std::lock_guard<std::recursive_mutex> lock(self->fLock);
    for (auto& [id, window] : self->fWindows)
        self->fBackend->DestroyWindow(window.get());
    self->fWindows.clear();
    self->fBackend->Close();
    return B_OK;
}

// Each round takes the whole queue, runs it in order under fLock and then sleeps in the backend
// without the lock. Work queued by a running item lands in fQueue for the next round, so the
// vector being walked does not change.
void DisplayServer::_Loop()
{
    std::vector<std::function<void()>> work;
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(fLock);
            work.swap(fQueue);
            // What was asked before the end still happens (windows are
            // destroyed, their X resources freed).
            for (auto& item : work)
                item();
            if (fQuitting)
                return;
        }
        bool any = !work.empty();
        // Cleared outside fLock: a closure may hold the last reference to a destroyed window.
        work.clear();
        if (any) {
            // Sync, WorkArea and TrayBackground wait for results that work items have just
            // written.
            fChanged.notify_all();
            // More may have been queued meanwhile; look before sleeping.
            std::lock_guard<std::recursive_mutex> lock(fLock);
            if (!fQueue.empty())
                continue;
        }
        // A _Wake between the check above and the sleep is not lost: the eventfd stays readable
        // until it is read, so the wait ends at once.
        fBackend->WaitForEvents(fWakeFd, this);
    }
}

// `counts` is false for work that only asks or waits, such as Sync's, so that WaitForIdle does not
// take its own questions for activity. May be called with fLock held, since that lock is
// recursive.
void DisplayServer::_Queue(std::function<void()> work, bool counts)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        fQueue.push_back(std::move(work));
    }
    if (counts)
        NoteActivity();
    _Wake();
}

void DisplayServer::_Wake()
{
    uint64 one = 1;
    ssize_t ignored = write(fWakeFd, &one, sizeof(one));
    (void)ignored; // a full counter still wakes the thread
}

// The shared pointer keeps the window usable after the lock is released, even if DestroyWindow
// takes it out of the map meanwhile.
std::shared_ptr<ServerWindow> DisplayServer::_Find(int32 id)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto found = fWindows.find(id);
    return found != fWindows.end() ? found->second : nullptr;
}

// Needs fLock, which queued work has. With orders 3, 5 and 4, raising the first gives it 6 and
// raising the second changes nothing; when all are 0 the window gets 1.
void DisplayServer::_Raise(ServerWindow* window)
{
    uint64 top = 0;
    for (auto& [id, other] : fWindows)
        top = std::max(top, other->zOrder);
    if (window->zOrder != top || top == 0)
        window->zOrder = top + 1;
}

IntRect DisplayServer::ScreenFrame()
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return fScreen;
}

// Waits up to a second for the server's thread and falls back to the whole screen. The closure
// shares the answer's memory, so it can still write there after this call has given up.
IntRect DisplayServer::WorkArea()
{
    // Panels come and go: asked of the display each time.
    auto area = std::make_shared<IntRect>(ScreenFrame());
    _Queue([this, area] { *area = fBackend->WorkArea(); }, false);
    if (Sync(1000000) != B_OK)
        return ScreenFrame();
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return *area;
}

int32 DisplayServer::CreateWindow(const WindowSpec& spec, const Scale& scale, IntRect frame,
                                  const BMessenger& target)
{
    // Limited in units and again in pixels, because scaling can carry an edge past
    // kMaxSurfaceEdge: at scale 2 a frame of that many units would be twice too long.
    frame = sane_frame(scale.FrameToPixels(sane_frame(frame)));
    std::lock_guard<std::recursive_mutex> lock(fLock);
    int32 id = fNextId++;
    auto window =
        std::make_shared<ServerWindow>(id, scale, spec_in_pixels(spec, scale), frame, target);
    window->ResizeSurface(frame);
    fWindows[id] = window;
    // Queued while fLock is still held. Another thread can find the new id only after that, so its
    // work for the window comes behind the creation.
    _Queue([this, window] { fBackend->CreateWindow(window.get()); });
    return id;
}

// The window leaves the map at once and later calls with its id find nothing, but the closure
// keeps the object until the backend has destroyed it. An unknown id is ignored. The notification
// lets WaitForIdle stop waiting for this window's answer.
void DisplayServer::DestroyWindow(int32 id)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto found = fWindows.find(id);
    if (found == fWindows.end())
        return;
    std::shared_ptr<ServerWindow> window = found->second;
    fWindows.erase(found);
    window->target = BMessenger();
    if (fCaptureWindow == id)
        fCaptureWindow = 0;
    if (fPointerWindow == id)
        fPointerWindow = 0;
    if (fFocusWindow == id)
        fFocusWindow = 0;
    _Queue([this, window] { fBackend->DestroyWindow(window.get()); });
    fChanged.notify_all();
}

// WaitForIdle questions only windows marked here: one whose thread does not loop yet could not
// answer and would use up the timeout.
void DisplayServer::WindowLooping(int32 id)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    auto found = fWindows.find(id);
    if (found != fWindows.end())
        found->second->looping = true;
}

void DisplayServer::ShowWindow(int32 id, bool show)
{
    std::shared_ptr<ServerWindow> window = _Find(id);
    if (window == nullptr)
        return;
    _Queue([this, window, show] {
        // Compared when the work runs, not when it is queued, so shows and hides asked for earlier
        // have already taken effect.
        if (window->visible == show)
            return;
        window->visible = show;
        // DisplayLost closes the modal windows that exist at that moment; this catches those shown
        // afterwards.
        if (show && fLost && window->spec.modal) {
            _CloseUnseen(window.get());
            return;
        }
        if (show) {
            window->everShown = true;
            _Raise(window.get());
            if (window->spec.popup)
                fCaptureWindow = 0; // the menu tracks the pointer from now on
        }
        fBackend->ShowWindow(window.get(), show);
    });
}

void DisplayServer::ActivateWindow(int32 id)
{
    std::shared_ptr<ServerWindow> window = _Find(id);
    if (window == nullptr)
        return;
    _Queue([this, window] {
        if (window->spec.popup)
            return;
        _Raise(window.get());
        fBackend->ActivateWindow(window.get());
    });
}

void DisplayServer::UpdateWindow(int32 id, const WindowSpec& spec)
{
    std::shared_ptr<ServerWindow> window = _Find(id);
    if (window == nullptr)
        return;
    _Queue([this, window, spec = spec_in_pixels(spec, window->scale)] {
        // Replaced under fLock, which Windows() also holds while it reads the title.
        window->spec = spec;
        fBackend->UpdateWindow(window.get());
    });
}

// The new frame is visible to Windows() at once, before the backend has acted. The queued work
// carries no frame of its own: after two quick moves both backend calls may find the second frame
// in the window.
void DisplayServer::MoveResizeWindow(int32 id, IntRect frame)
{
    std::shared_ptr<ServerWindow> window = _Find(id);
    if (window == nullptr)
        return;
    frame = sane_frame(window->scale.FrameToPixels(sane_frame(frame)));
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        window->frame = frame;
    }
    window->ResizeSurface(frame);
    _Queue([this, window] { fBackend->MoveResizeWindow(window.get()); });
}

// Copies the damaged pixels into the window's surface on the caller's thread, then has the
// server's thread show them. Only the first call queues work; calls made before it runs just add
// to pendingDamage. Three quick calls can thus end in one backend Present with the damage of all
// three.
void DisplayServer::Present(int32 id, const PixelBuffer& pixels, const Region& damage)
{
    std::shared_ptr<ServerWindow> window = _Find(id);
    if (window == nullptr || damage.IsEmpty())
        return;
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(window->surfaceLock);
        const PixelBuffer& surface = window->surface.Buffer();
        Region clipped = damage;
        // Damage outside the surface is dropped, so the copy below cannot write past its edges.
        clipped.IntersectWith(surface.Bounds());
        for (const IntRect& rect : clipped.Rects())
            copy_pixels(pixels, surface, rect);
        window->pendingDamage.Include(clipped);
        // Many small pieces cost more to send one by one than their bounds.
        if (window->pendingDamage.Rects().size() > 32)
            window->pendingDamage.Set(window->pendingDamage.Bounds());
        if (!window->presentQueued) {
            window->presentQueued = true;
            queue = true;
        }
    }
    // Decided under surfaceLock but queued after it is released: _Queue takes fLock, and the
    // server's thread takes surfaceLock while holding fLock, so the opposite order here could
    // deadlock.
    if (!queue)
        return;
    _Queue([this, window] {
        Region damage;
        {
            std::lock_guard<std::mutex> lock(window->surfaceLock);
            // The damage is taken and the flag cleared under one lock. A Present that comes later
            // finds the flag clear and queues again, so its damage is not left waiting.
            damage = window->pendingDamage;
            window->pendingDamage.MakeEmpty();
            window->presentQueued = false;
        }
        if (!damage.IsEmpty())
            fBackend->Present(window.get(), damage);
    });
}

void DisplayServer::DisplayLost()
{
    fLost = true;
    (void)post_to_application(B_QUIT_REQUESTED);
    // Nobody can answer an alert now: each closes as its Escape would.
    std::lock_guard<std::recursive_mutex> lock(fLock);
    for (auto& [id, window] : fWindows)
        if (window->spec.modal)
            _CloseUnseen(window.get());
}

void DisplayServer::_CloseUnseen(ServerWindow* window)
{
    BMessage quit(B_QUIT_REQUESTED);
    _Post(window, &quit);
}

void DisplayServer::FramePresented(ServerWindow* window)
{
    // Pairs with the acquire load in WaitForPresented.
    window->presented.fetch_add(1, std::memory_order_release);
    fChanged.notify_all();
}

// Each pointer may be null when its value is not wanted. The position is kept in pixels and
// converted to units here.
void DisplayServer::GetPointer(int32* x, int32* y, uint32* buttons) const
{
    Scale scale = DisplayScale();
    if (x != nullptr)
        *x = scale.UnitAt(fPointerX.load(std::memory_order_relaxed));
    if (y != nullptr)
        *y = scale.UnitAt(fPointerY.load(std::memory_order_relaxed));
    if (buttons != nullptr)
        *buttons = fButtons.load(std::memory_order_relaxed);
}

// Returns once everything queued before the call has run, because its own item stands behind it in
// the queue. Must not be called on the server's thread or with fLock held: the item could then not
// run during the wait. The flag is shared because the item may run after a timeout.
status_t DisplayServer::Sync(bigtime_t timeout)
{
    auto done = std::make_shared<bool>(false);
    _Queue([done] { *done = true; }, false);
    bigtime_t deadline = BPrivate::deadline_after(timeout);
    std::unique_lock<std::recursive_mutex> lock(fLock);
    while (!*done) {
        bigtime_t left = BPrivate::time_left(deadline);
        if (left <= 0)
            return B_TIMED_OUT;
        BPrivate::wait_at_most(fChanged, lock, left);
    }
    return B_OK;
}

void DisplayServer::AcknowledgeSync(int64 token)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        fAcknowledged.insert(token);
    }
    fChanged.notify_all();
}

// In each round Sync runs the queued work, every looping window with a valid target is sent a
// token to acknowledge, and a second Sync runs what the windows queued before answering. If
// fActivity moved during the round, another begins. All rounds share one deadline.
status_t DisplayServer::WaitForIdle(bigtime_t timeout)
{
    bigtime_t deadline = BPrivate::deadline_after(timeout);
    for (;;) {
        uint64 before = fActivity.load();
        if (Sync(BPrivate::time_left(deadline)) != B_OK)
            return B_TIMED_OUT;
        std::unique_lock<std::recursive_mutex> lock(fLock);
        std::map<int64, int32> waiting; // token -> window
        for (auto& [id, window] : fWindows) {
            if (!window->looping || !window->target.IsValid())
                continue;
            int64 token = fNextSyncToken++;
            BMessage sync(kMsgServerSync);
            sync.AddInt64("token", token);
            if (window->target.SendMessage(&sync) == B_OK)
                waiting[token] = id;
        }
        for (;;) {
            for (auto it = waiting.begin(); it != waiting.end();) {
                // A window destroyed meanwhile will not answer, so it counts as done.
                bool done = fAcknowledged.erase(it->first) > 0 ||
                            fWindows.find(it->second) == fWindows.end();
                it = done ? waiting.erase(it) : std::next(it);
            }
            if (waiting.empty())
                break;
            bigtime_t left = BPrivate::time_left(deadline);
            if (left <= 0)
                return B_TIMED_OUT;
            BPrivate::wait_at_most(fChanged, lock, left);
        }
        // Sync must start without this lock: its wait would release only its own level of the
        // recursive mutex, and the server's thread could not get in to run the work.
        lock.unlock();
        if (Sync(BPrivate::time_left(deadline)) != B_OK)
            return B_TIMED_OUT;
        if (fActivity.load() == before)
            return B_OK;
    }
}

// `frames` is compared with the window's running total, not counted from the call: at a total of
// 3, asking for 3 returns at once and asking for 4 waits for one more.
status_t DisplayServer::WaitForPresented(int32 id, uint64 frames, bigtime_t timeout)
{
    std::shared_ptr<ServerWindow> window = _Find(id);
    if (window == nullptr)
        return B_BAD_VALUE;
    bigtime_t deadline = BPrivate::deadline_after(timeout);
    std::unique_lock<std::recursive_mutex> lock(fLock);
    while (window->presented.load(std::memory_order_acquire) < frames) {
        bigtime_t left = BPrivate::time_left(deadline);
        if (left <= 0)
            return B_TIMED_OUT;
        BPrivate::wait_at_most(fChanged, lock, left);
    }
    return B_OK;
}

std::vector<WindowInfo> DisplayServer::Windows()
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    std::vector<WindowInfo> list;
    for (auto& [id, window] : fWindows) {
        list.push_back(WindowInfo{id, window->spec.title, window->frame, window->visible,
                                  window->active, window->spec.popup, window->presented.load()});
    }
    return list;
}

void DisplayServer::SetApplicationIcon(std::vector<uint32> icon)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fLock);
        fApplicationIcon = icon;
    }
    _Queue([this, icon = std::move(icon)] { fBackend->SetApplicationIcon(icon); });
}

std::vector<uint32> DisplayServer::ApplicationIcon()
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return fApplicationIcon;
}

status_t DisplayServer::TrayBackground(int32 id, rgb_color* color)
{
    std::shared_ptr<ServerWindow> window = _Find(id);
    if (window == nullptr || color == nullptr)
        return B_BAD_VALUE;
    // The backend's connection belongs to the server thread.
    struct Answer {
        bool done = false;
        status_t status = B_ERROR;
        rgb_color color{0, 0, 0, 0};
    };
    // Shared with the closure, which may run only after this call has timed out. Both sides touch
    // it under fLock.
    auto answer = std::make_shared<Answer>();
    _Queue(
        [this, window, answer] {
            answer->status = fBackend->TrayBackground(window.get(), &answer->color);
            answer->done = true;
        },
        false);
    bigtime_t deadline = BPrivate::deadline_after(1000000);
    std::unique_lock<std::recursive_mutex> lock(fLock);
    while (!answer->done) {
        bigtime_t left = BPrivate::time_left(deadline);
        if (left <= 0)
            return B_TIMED_OUT;
        BPrivate::wait_at_most(fChanged, lock, left);
    }
    *color = answer->color;
    return answer->status;
}

// B_OK means that the event is queued; the backend handles it later on the server's thread, and
// its own result is not passed back.
status_t DisplayServer::Inject(const InputEvent& event)
{
    if (fKind != BackendKind::Headless)
        return B_UNSUPPORTED;
    _Queue([this, event] { fBackend->Inject(event); });
    return B_OK;
}

bool DisplayServer::CopyWindow(int32 id, OwnedPixels* pixels)
{
    std::shared_ptr<ServerWindow> window = _Find(id);
    if (window == nullptr)
        return false;
    // Keeps Present from changing the surface halfway through the copy.
    std::lock_guard<std::mutex> lock(window->surfaceLock);
    const PixelBuffer& surface = window->surface.Buffer();
    pixels->Resize(surface.width, surface.height);
    pixels->CopyFrom(surface, surface.Bounds());
    return true;
}

// Puts the screen together from the windows' surfaces, lowest first, without asking the backend.
// fLock is held throughout, so no window comes, goes or changes its order meanwhile. False when
// the pixels cannot be resized to the screen.
bool DisplayServer::CopyScreen(OwnedPixels* pixels)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (!pixels->Resize(fScreen.Width(), fScreen.Height()))
        return false;
    pixels->Fill(kDesktopPixel);
    std::vector<ServerWindow*> shown;
    for (auto& [id, window] : fWindows) {
        if (window->visible)
            shown.push_back(window.get());
    }
    std::sort(shown.begin(), shown.end(), [](ServerWindow* a, ServerWindow* b) {
        if (a->spec.popup != b->spec.popup)
            return b->spec.popup; // menus above the rest
        return a->zOrder < b->zOrder;
    });
    const PixelBuffer& screen = pixels->Buffer();
    for (ServerWindow* window : shown) {
        std::lock_guard<std::mutex> surfaceLock(window->surfaceLock);
        const PixelBuffer& surface = window->surface.Buffer();
        // The window's rectangle in screen coordinates, cut to the screen. For a screen starting
        // at 0 and a window 100 pixels wide at left -10, area runs from 0 to 89 and sx is 10: the
        // first ten pixels of each row are skipped.
        IntRect area = IntRect{0, 0, surface.width - 1, surface.height - 1}.OffsetBy(
                           window->frame.left - fScreen.left, window->frame.top - fScreen.top) &
                       screen.Bounds();
        for (int32 y = area.top; y <= area.bottom; y++) {
            int32 sy = y - (window->frame.top - fScreen.top);
            int32 sx = area.left - (window->frame.left - fScreen.left);
            std::copy_n(surface.Row(sy) + sx, area.Width(), screen.Row(y) + area.left);
        }
    }
    return true;
}

} // namespace display

namespace display
{

// Works on a copy, so no lock is held while the file is written.
status_t DisplayServer::SaveWindowPng(int32 id, const char* path)
{
    OwnedPixels pixels;
    if (!CopyWindow(id, &pixels))
        return B_BAD_VALUE;
    return write_png(path, pixels.Buffer(), PngAlpha::Opaque);
}

status_t DisplayServer::SaveScreenPng(const char* path)
{
    OwnedPixels pixels;
    if (!CopyScreen(&pixels))
        return B_NO_MEMORY;
    return write_png(path, pixels.Buffer(), PngAlpha::Opaque);
}

} // namespace display
