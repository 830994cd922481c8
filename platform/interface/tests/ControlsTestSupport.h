// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the widget tests: a window that records the messages its
// controls send it, locked access from the test's thread, and searches
// for colours in what the display shows.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "interface/tests/HeadlessTestSupport.h"

namespace test
{

// Runs f with the window locked; for reading and changing widgets from
// the test's thread.
template <typename F>
auto locked(BWindow* window, F f)
{
    bool locked = window->Lock();
    EXPECT_TRUE(locked) << "the window could not be locked";
    struct Unlock {
        BWindow* window;
        bool locked;
        ~Unlock()
        {
            if (locked)
                window->Unlock();
        }
    } unlock{window, locked};
    return f();
}

struct Received {
    uint32 what = 0;
    int64 when = 0;
    void* source = nullptr;
    std::vector<int32> indexes;
};

// A window whose MessageReceived records every message but the kit's own.
class RecordingWindow : public BWindow
{
public:
    explicit RecordingWindow(BRect frame, const char* title = "widgets")
        : BWindow(frame, title, B_TITLED_WINDOW, B_NOT_ZOOMABLE | B_NOT_RESIZABLE)
    {
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == B_KEY_DOWN || message->what == B_KEY_UP) {
            BWindow::MessageReceived(message);
            return;
        }
        Received r;
        r.what = message->what;
        message->FindInt64("when", &r.when);
        message->FindPointer("source", &r.source);
        int32 index;
        for (int32 i = 0; message->FindInt32("index", i, &index) == B_OK; i++)
            r.indexes.push_back(index);
        std::lock_guard<std::mutex> lock(fLock);
        fReceived.push_back(r);
    }
    std::vector<Received> Messages(uint32 what)
    {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Received> found;
        for (const Received& r : fReceived) {
            if (r.what == what)
                found.push_back(r);
        }
        return found;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(fLock);
        fReceived.clear();
    }

private:
    std::mutex fLock;
    std::vector<Received> fReceived;
};

// Counts the pixels of a colour in a rectangle of the window's surface.
inline int32 count_color(const BWindow* window, BRect rect, rgb_color color, int tolerance = 0)
{
    return count_pixels(window->DisplayId(), rect,
                        [&](rgb_color c) { return same_rgb(c, color, tolerance); });
}

// A view's rectangle in its window's coordinates (the window locked).
inline BRect in_window(const BView* view, BRect rect)
{
    return view->Window()->ConvertFromScreen(view->ConvertToScreen(rect));
}

// The screen point of a view's point, for injecting input.
inline BPoint on_screen(BWindow* window, const BView* view, BPoint point)
{
    return locked(window, [&] { return view->ConvertToScreen(point); });
}

inline void click_at(BPoint screen, uint32 modifiers = 0, bigtime_t when = 0)
{
    click(int32(screen.x), int32(screen.y), B_PRIMARY_MOUSE_BUTTON, modifiers, when);
}

inline void press_key(uint8 code, uint32 modifiers = 0)
{
    char bytes[2] = {char(code), '\0'};
    key(bytes, code, modifiers);
}

} // namespace test
