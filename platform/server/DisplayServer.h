// SPDX-License-Identifier: GPL-3.0-or-later
// The display server: one thread that owns the backend (an X11 connection
// or in-memory surfaces), the windows' surfaces, and the input state.
//
// Windows render on their own threads and hand finished pixels over with
// Present; the server thread shows them. Input is turned into BMessages
// (B_MOUSE_DOWN, B_KEY_DOWN, B_QUIT_REQUESTED for the close box ...) posted
// to the window's looper, with "where" in the window's coordinates.
//
// The server owns the display's scale (Scale.h): windows give their
// frames and size limits in units and hand over pixels of that scale; the
// messages they receive ("where", "screen_where", moves and sizes) are in
// units, the unit whose pixels hold the point. Screen frames, window
// frames of Windows(), injected input and copied pixels are in pixels.
//
// Threads: every public method may be called from any thread and returns
// without waiting for the server thread, except Sync, WaitForIdle and
// WaitForPresented, which wait at most their time-out. A window's looper
// is never posted to after DestroyWindow has returned.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "kernel/OS.h"
#include "server/Backend.h"

class BMessage;

namespace display
{

enum class BackendKind {
    Automatic, // X11 when $DISPLAY can be opened, else headless
    X11,
    Headless,
};

// Private message a window answers with AcknowledgeSync (WaitForIdle).
constexpr uint32 kMsgServerSync = four_cc("_SYN");
// A colour dropped from another program: "RGBColor" (B_RGB_COLOR_TYPE,
// red, green, blue, alpha) and the drop point in window coordinates under
// kDropPointField; the window hands it to the view at that point.
constexpr uint32 B_PASTE_COLOR = four_cc("PSTE");
constexpr char kDropPointField[] = "_drop_point_";
// Private message to a tray icon's window each time it is shown docked in
// a tray (perhaps a new one, of another colour) or as a stand-in;
// TrayBackground then tells the colour behind it.
constexpr uint32 kMsgTrayChanged = four_cc("_TRY");

struct WindowInfo {
    int32 id = 0;
    std::string title;
    IntRect frame; // pixels
    bool visible = false;
    bool active = false;
    bool popup = false;
    uint64 presented = 0;
};

class DisplayServer final : private EventSink
{
public:
    // Starts the process's server with the backend; B_OK, B_BUSY when one
    // runs already, or the backend's error (Automatic falls back to
    // headless when X11 cannot be opened).
    static status_t Start(BackendKind kind);
    // Starts connecting to the X display of $DISPLAY on the server's thread
    // and returns at once: the first Get() or Start() then waits only for
    // what is left of the connection. Does nothing without $DISPLAY or
    // when a server runs or is being started.
    static void Prepare();
    // Waits until a connection Prepare started is open or has failed. A
    // process that ends without having used it calls this first: Xlib's
    // helper libraries free their buffers at exit, which must not happen
    // while the server's thread is still inside the connection code.
    static void AwaitPrepared();
    // The running server; starts one (Automatic) on first use. Never null.
    static DisplayServer* Get();
    // Whether a server runs now (never starts one).
    static bool Running();
    // Ends the server thread and closes the backend (also of a connection
    // Prepare started). Windows still open are forgotten: their later
    // requests go to a new server.
    static void Shutdown();

    BackendKind Kind() const { return fKind; }
    IntRect ScreenFrame();
    // The part of the screen windows may cover (Backend::WorkArea), in
    // pixels, as the display says it now; the screen when the server does
    // not answer within a second.
    IntRect WorkArea();

    // The display's scale: what X11 asks for ("Xft.dpi" in the X
    // resources, GDK_SCALE over it); 1 with the headless backend.
    Scale DisplayScale() const { return fScale.load(std::memory_order_relaxed); }
    // Tests: the scale of the windows made from now on.
    void SetDisplayScale(const Scale& scale) { fScale.store(scale, std::memory_order_relaxed); }

    // A new, hidden window of the scale (DisplayScale() when the window
    // was made), its frame in units; its id (> 0). Events go to `target`.
    int32 CreateWindow(const WindowSpec& spec, const Scale& scale, IntRect frame,
                       const BMessenger& target);
    void DestroyWindow(int32 id);
    // The window's thread runs (and so takes part in WaitForIdle).
    void WindowLooping(int32 id);
    void ShowWindow(int32 id, bool show);
    void ActivateWindow(int32 id);
    void UpdateWindow(int32 id, const WindowSpec& spec);
    // The frame in units.
    void MoveResizeWindow(int32 id, IntRect frame);
    // Copies `damage` (window coordinates, pixels) of the pixels into the
    // window's surface and queues it to be shown.
    void Present(int32 id, const PixelBuffer& pixels, const Region& damage);

    // The colour of the tray a tray icon window is docked in (see
    // Backend::TrayBackground); B_BAD_VALUE for an unknown window.
    status_t TrayBackground(int32 id, rgb_color* color);

    // The program's icon for all its windows (Backend::SetApplicationIcon
    // gives the layout); ApplicationIcon tells the one set last.
    void SetApplicationIcon(std::vector<uint32> icon);
    std::vector<uint32> ApplicationIcon();

    uint32 Modifiers() const { return fModifiers.load(std::memory_order_relaxed); }
    // The pointer in screen coordinates (units of the display's scale) and
    // the buttons held.
    void GetPointer(int32* x, int32* y, uint32* buttons) const;

    // Waits until the server thread has handled everything queued before.
    status_t Sync(bigtime_t timeout);
    // Waits until the server and every shown window have nothing left to
    // do (no queued requests, messages, or updates). B_TIMED_OUT otherwise.
    status_t WaitForIdle(bigtime_t timeout);
    status_t WaitForPresented(int32 id, uint64 frames, bigtime_t timeout);
    // Called by a window when it handles kMsgServerSync.
    void AcknowledgeSync(int64 token);
    // Called by a window for each message it handles (idle detection).
    void NoteActivity() { fActivity.fetch_add(1, std::memory_order_relaxed); }

    // Tests: the windows, input as if from the display (headless backend
    // only: B_UNSUPPORTED otherwise), and the pixels.
    std::vector<WindowInfo> Windows();
    status_t Inject(const InputEvent& event);
    // A copy of the window's surface; false for an unknown window.
    bool CopyWindow(int32 id, OwnedPixels* pixels);
    // The screen as the headless backend composes it (desktop colour, then
    // the shown windows from back to front).
    bool CopyScreen(OwnedPixels* pixels);
    // The same as PNG files: B_OK, B_BAD_VALUE for an unknown window, or
    // the error of writing.
    status_t SaveWindowPng(int32 id, const char* path);
    status_t SaveScreenPng(const char* path);

    ~DisplayServer() override;

private:
    DisplayServer(BackendKind kind, std::unique_ptr<Backend> backend);
    status_t _Launch();
    // Starts the server thread; `opened` tells when the backend is open.
    status_t _Spawn(std::future<status_t>* opened);
    // Waits for the backend; on failure the thread has ended.
    status_t _Await(std::future<status_t>* opened);
    static int32 _ThreadEntry(void* data);
    void _Loop();
    // Runs `work` on the server thread with fLock held.
    void _Queue(std::function<void()> work, bool counts = true);
    void _Wake();
    std::shared_ptr<ServerWindow> _Find(int32 id);
    // Puts the window in front of the others (fLock held).
    void _Raise(ServerWindow* window);

    // EventSink, on the server thread with fLock held.
    void HandleEvent(InputEvent& event) override;
    void FramePresented(ServerWindow* window) override;
    // The program quits as its Quit does: B_QUIT_REQUESTED to the
    // application.
    void DisplayLost() override;
    // A window that cannot be seen any more (an alert after the display
    // went) is asked to close.
    void _CloseUnseen(ServerWindow* window);
    // One method per kind of input event; HandleEvent dispatches.
    ServerWindow* _WindowOf(const InputEvent& event);
    void _NoteModifiers(const InputEvent& event);
    void _HandleClose(const InputEvent& event);
    void _HandleActivated(const InputEvent& event);
    void _HandleColorDrop(const InputEvent& event);
    void _HandleTrayChanged(const InputEvent& event);
    void _HandleMouse(InputEvent& event);
    void _PointerLeft(const InputEvent& event);
    void _MouseDown(const InputEvent& event, ServerWindow* target);
    void _MouseUp(const InputEvent& event, ServerWindow* target);
    void _MouseMoved(const InputEvent& event, ServerWindow* target);
    void _MouseWheel(const InputEvent& event, ServerWindow* target);
    // The fields every mouse message carries: when, where (in the window),
    // screen_where, buttons, modifiers.
    static void _FillMouseMessage(BMessage* message, const InputEvent& event,
                                  const ServerWindow* window);
    void _HandleKey(InputEvent& event);
    void _HandleFrame(InputEvent& event);
    void _Post(ServerWindow* window, BMessage* message);
    ServerWindow* _MouseTarget(const InputEvent& event);
    ServerWindow* _TopPopup();

    const BackendKind fKind;
    std::unique_ptr<Backend> fBackend;
    int fWakeFd = -1;
    thread_id fThread = -1;

    // Recursive: a backend called with the lock held may report events.
    mutable std::recursive_mutex fLock;
    std::condition_variable_any fChanged;
    std::vector<std::function<void()>> fQueue;
    std::map<int32, std::shared_ptr<ServerWindow>> fWindows;
    int32 fNextId = 1;
    bool fQuitting = false;
    // The display went away (the X server ended): set on the display's thread.
    std::atomic<bool> fLost{false};
    IntRect fScreen;
    std::atomic<Scale> fScale{Scale()};
    std::vector<uint32> fApplicationIcon;

    // Input state (server thread, under fLock).
    int32 fCaptureWindow = 0; // where the held buttons went down
    int32 fPointerWindow = 0; // last window the pointer was reported in
    int32 fFocusWindow = 0;
    int32 fLastClickWindow = 0;
    uint32 fLastClickButton = 0;
    bigtime_t fLastClickClock = 0;
    int32 fLastClickX = 0;
    int32 fLastClickY = 0;
    int32 fClicks = 0;
    std::atomic<uint32> fModifiers{0};
    std::atomic<int32> fPointerX{0};
    std::atomic<int32> fPointerY{0};
    std::atomic<uint32> fButtons{0};

    // Idle detection.
    std::atomic<uint64> fActivity{0};
    int64 fNextSyncToken = 1;
    std::set<int64> fAcknowledged;
};

} // namespace display
