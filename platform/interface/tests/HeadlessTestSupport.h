// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests that run windows on the headless display: starting it,
// injecting input at screen points, waiting for quiet, reading pixels.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/Message.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "server/DisplayServer.h"

namespace test
{

using display::DisplayServer;
using display::InputEvent;
using display::InputType;

// Every test of these programs runs on the headless display.
inline void use_headless_display()
{
    status_t status = DisplayServer::Start(display::BackendKind::Headless);
    ASSERT_TRUE(status == B_OK || status == B_BUSY) << status;
    ASSERT_EQ(DisplayServer::Get()->Kind(), display::BackendKind::Headless);
}

inline void wait_idle()
{
    ASSERT_EQ(DisplayServer::Get()->WaitForIdle(5000000), B_OK) << "the display never went idle";
}

inline void inject(InputEvent event)
{
    if (event.when == 0)
        event.when = system_time();
    if (event.clock == 0)
        event.clock = event.when;
    ASSERT_EQ(DisplayServer::Get()->Inject(event), B_OK);
}

inline InputEvent mouse(InputType type, int32 x, int32 y, uint32 button, uint32 buttons,
                        uint32 modifiers = 0, bigtime_t when = 0)
{
    InputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.button = button;
    event.buttons = buttons;
    event.modifiers = modifiers;
    event.when = when;
    event.clock = when;
    return event;
}

// A press and release at a screen point; `when` is the clock of the press.
inline void click(int32 x, int32 y, uint32 button = B_PRIMARY_MOUSE_BUTTON, uint32 modifiers = 0,
                  bigtime_t when = 0)
{
    if (when == 0)
        when = system_time();
    inject(mouse(InputType::MouseDown, x, y, button, button, modifiers, when));
    inject(mouse(InputType::MouseUp, x, y, button, 0, modifiers, when + 1000));
}

inline void key(const char* bytes, uint32 rawChar, uint32 modifiers = 0)
{
    InputEvent event;
    event.type = InputType::KeyDown;
    event.rawChar = rawChar;
    event.modifiers = modifiers;
    event.byteCount = int32(strlen(bytes));
    memcpy(event.bytes, bytes, size_t(event.byteCount));
    inject(event);
    event.type = InputType::KeyUp;
    inject(event);
}

// A pixel of a window's surface by its display id, as the display shows
// it (opaque); an impossible colour when there is none.
inline rgb_color pixel_of(int32 id, int32 x, int32 y)
{
    display::OwnedPixels pixels;
    if (!DisplayServer::Get()->CopyWindow(id, &pixels) || !pixels.Buffer().Bounds().Contains(x, y))
        return rgb_color{1, 2, 3, 4};
    rgb_color c = display::unpack_color(pixels.Buffer().Pixel(x, y));
    c.alpha = 255;
    return c;
}

inline rgb_color window_pixel(const BWindow* window, int32 x, int32 y)
{
    return pixel_of(window->DisplayId(), x, y);
}

// How many pixels of the window's rectangle (clipped to the surface)
// `match` takes; -1 when the window shows nothing.
template <typename Match>
int32 count_pixels(int32 id, BRect rect, Match match)
{
    display::OwnedPixels pixels;
    if (!DisplayServer::Get()->CopyWindow(id, &pixels))
        return -1;
    int32 count = 0;
    for (int32 y = int32(rect.top); y <= int32(rect.bottom); y++) {
        for (int32 x = int32(rect.left); x <= int32(rect.right); x++) {
            if (pixels.Buffer().Bounds().Contains(x, y) &&
                match(display::unpack_color(pixels.Buffer().Pixel(x, y))))
                count++;
        }
    }
    return count;
}

inline bool same_rgb(rgb_color a, rgb_color b, int tolerance = 0)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// Ends a window from the test's thread.
inline void quit(BWindow* window)
{
    if (window->Lock())
        window->Quit();
}

// A view that records what it receives; read it after wait_idle().
struct Event {
    uint32 what = 0;
    BPoint where;
    int32 buttons = 0;
    int32 clicks = 0;
    int32 modifiers = 0;
    uint32 transit = 0;
    std::string bytes;
    int32 rawChar = 0;
};

class RecordingView : public BView
{
public:
    explicit RecordingView(BRect frame, uint32 flags = B_WILL_DRAW | B_NAVIGABLE)
        : BView(frame, "recorder", B_FOLLOW_NONE, flags)
    {
    }

    void MouseDown(BPoint where) override { _Record(B_MOUSE_DOWN, where, 0); }
    void MouseUp(BPoint where) override { _Record(B_MOUSE_UP, where, 0); }
    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
    {
        _Record(B_MOUSE_MOVED, where, transit);
    }
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        Event event;
        event.what = B_KEY_DOWN;
        event.bytes.assign(bytes, size_t(numBytes));
        if (BMessage* message = Window()->CurrentMessage()) {
            message->FindInt32("raw_char", &event.rawChar);
            message->FindInt32("modifiers", &event.modifiers);
        }
        std::lock_guard<std::mutex> lock(fLock);
        fEvents.push_back(event);
    }

    std::vector<Event> Events(uint32 what)
    {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Event> found;
        for (const Event& e : fEvents) {
            if (e.what == what)
                found.push_back(e);
        }
        return found;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(fLock);
        fEvents.clear();
    }

private:
    void _Record(uint32 what, BPoint where, uint32 transit)
    {
        Event event;
        event.what = what;
        event.where = where;
        event.transit = transit;
        if (BMessage* message = Window()->CurrentMessage()) {
            message->FindInt32("buttons", &event.buttons);
            message->FindInt32("clicks", &event.clicks);
            message->FindInt32("modifiers", &event.modifiers);
            BPoint messageWhere;
            // The message carries the same point as the hook.
            if (message->FindPoint("where", &messageWhere) == B_OK && messageWhere != where)
                event.what = 0;
        }
        std::lock_guard<std::mutex> lock(fLock);
        fEvents.push_back(event);
    }

    std::mutex fLock;
    std::vector<Event> fEvents;
};

// A menu window: records the presses it gets, inside or outside.
class MenuWindow : public BWindow
{
public:
    MenuWindow()
        : BWindow(BRect(400, 300, 479, 359), "menu", B_NO_BORDER_WINDOW_LOOK,
                  B_POPUP_MENU_WINDOW_FEEL, 0)
    {
    }
    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        if (message->what == B_MOUSE_DOWN) {
            std::lock_guard<std::mutex> lock(fLock);
            BPoint where;
            message->FindPoint("where", &where);
            fPresses.push_back(where);
        }
        BWindow::DispatchMessage(message, handler);
    }
    std::vector<BPoint> Presses()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fPresses;
    }

private:
    std::mutex fLock;
    std::vector<BPoint> fPresses;
};

} // namespace test
