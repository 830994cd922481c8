// SPDX-License-Identifier: GPL-3.0-or-later
// The display in memory: windows are their surfaces, input comes from
// Inject. Activation follows what a click-to-focus window manager does.
#include <algorithm>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "server/Backend.h"

namespace display
{

namespace
{

// Plays the part of a screen and its window manager without a real display. Windows are kept as
// unowned pointers, and showing, activating or clicking one can lead to _Activate, which reports
// the change of focus to the sink. Injected events go to the same sink, with the window looked up
// by position when none is named. Open must come first, since showing, presenting and injecting
// use the sink it stores.
constexpr int32 kScreenWidth = 1024;
constexpr int32 kScreenHeight = 768;

class HeadlessBackend final : public Backend
{
public:
    status_t Open(EventSink* sink) override
    {
        fSink = sink;
        return B_OK;
    }
    void Close() override { fWindows.clear(); }
    // Frame edges are inclusive, hence 1023 and 767.
    IntRect ScreenFrame() override { return IntRect{0, 0, kScreenWidth - 1, kScreenHeight - 1}; }

    void WaitForEvents(int wakeFd, EventSink*) override
    {
        pollfd fd{wakeFd, POLLIN, 0};
        // A negative result, as after a signal, means waiting again; the timeout of -1 sets no
        // time limit.
        while (poll(&fd, 1, -1) < 0) {
        }
        uint64 count;
        ssize_t ignored = read(wakeFd, &count, sizeof(count));
        (void)ignored;
    }

    void CreateWindow(ServerWindow* window) override { fWindows.push_back(window); }
    void DestroyWindow(ServerWindow* window) override
    {
        fWindows.erase(std::remove(fWindows.begin(), fWindows.end(), window), fWindows.end());
        // The focus is dropped here without an Activated event, and no other window gets it.
        if (fActive == window)
            fActive = nullptr;
    }

    void ShowWindow(ServerWindow* window, bool show) override
    {
        if (show && !window->spec.popup && !window->spec.avoidFocus)
            _Activate(window);
        else if (!show && fActive == window)
            _Deactivate();
        if (show) {
            // A window shows the surface it has: its last frame counts as
            // presented once it is on screen.
            fSink->FramePresented(window);
        }
    }

    void ActivateWindow(ServerWindow* window) override
    {
        if (window->visible)
            _Activate(window);
    }
    void UpdateWindow(ServerWindow*) override {}
    void MoveResizeWindow(ServerWindow*) override {}

    void Present(ServerWindow* window, const Region&) override
    {
        if (window->visible)
            fSink->FramePresented(window);
    }

    status_t Inject(const InputEvent& injected) override
    {
        InputEvent event = injected;
        if (event.window == 0)
            event.window = _WindowAt(event.x, event.y);
        // The focus moves first, so the sink sees the Activated events before the MouseDown. A
        // popup gets the click but not the focus.
        if (event.type == InputType::MouseDown) {
            for (ServerWindow* window : fWindows) {
                if (window->id == event.window && !window->spec.popup)
                    _Activate(window);
            }
        }
        fSink->HandleEvent(event);
        return B_OK;
    }

private:
    int32 _WindowAt(int32 x, int32 y)
    {
        ServerWindow* best = nullptr;
        for (ServerWindow* window : fWindows) {
            if (!window->visible || !window->frame.Contains(x, y))
                continue;
            // A popup beats an ordinary window whatever their order: a popup at 2 lies above a
            // window at 9. With equal zOrder the window created first is kept.
            bool above = best == nullptr || (window->spec.popup && !best->spec.popup) ||
                         (window->spec.popup == best->spec.popup && window->zOrder > best->zOrder);
            if (above)
                best = window;
        }
        return best != nullptr ? best->id : 0;
    }

    void _Activate(ServerWindow* window)
    {
        if (fActive == window)
            return;
        // The old window's loss of focus is reported before the new one's gain.
        _Deactivate();
        fActive = window;
        InputEvent event;
        event.type = InputType::Activated;
        event.window = window->id;
        event.active = true;
        fSink->HandleEvent(event);
    }

    void _Deactivate()
    {
        if (fActive == nullptr)
            return;
        InputEvent event;
        event.type = InputType::Activated;
        event.window = fActive->id;
        event.active = false;
        // Cleared before the sink is called, so that a call back into this class already finds no
        // active window.
        fActive = nullptr;
        fSink->HandleEvent(event);
    }

    EventSink* fSink = nullptr;
    std::vector<ServerWindow*> fWindows;
    ServerWindow* fActive = nullptr;
};

} // namespace

std::unique_ptr<Backend> make_headless_backend()
{
    return std::make_unique<HeadlessBackend>();
}

} // namespace display
