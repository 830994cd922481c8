// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the tests of menus, alerts and draggers on the headless
// display: a looper that records what it is sent, and the windows of the
// display by kind.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

#include "app/Looper.h"
#include "app/Message.h"
#include "interface/tests/HeadlessTestSupport.h"
#include "support/tests/eventually.h"

namespace test
{

// A running looper that keeps a copy of every message it receives.
class TargetLooper : public BLooper
{
public:
    TargetLooper()
        : BLooper("test target")
    {
        Run();
    }
    void MessageReceived(BMessage* message) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        fReceived.push_back(*message);
    }
    std::vector<BMessage> Received()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fReceived;
    }
    // Waits (bounded) until `count` messages have arrived.
    bool WaitFor(size_t count)
    {
        return eventually([&] { return Received().size() >= count; });
    }
    // Ends the looper from the test's thread.
    void End()
    {
        if (Lock())
            Quit();
    }

private:
    std::mutex fLock;
    std::vector<BMessage> fReceived;
};

// The shown windows of the display that are (or are not) pop-ups.
inline std::vector<display::WindowInfo> shown_windows(bool popup)
{
    std::vector<display::WindowInfo> found;
    for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
        if (info.visible && info.popup == popup)
            found.push_back(info);
    }
    return found;
}

inline std::optional<display::WindowInfo> shown_popup()
{
    auto popups = shown_windows(true);
    if (popups.size() != 1)
        return std::nullopt;
    return popups[0];
}

// Waits (bounded) until no pop-up window is left, shown or not.
inline bool no_popup_left()
{
    return eventually([] {
        for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
            if (info.popup)
                return false;
        }
        return true;
    });
}

// How many pixels of the window's rectangle are darker than `limit` in
// every channel: a measure of the ink (text, marks) drawn there.
inline int32 dark_pixels(int32 id, BRect rect, uint8 limit = 100)
{
    return count_pixels(id, rect, [limit](rgb_color c) {
        return c.red < limit && c.green < limit && c.blue < limit;
    });
}

inline void move_to(int32 x, int32 y, uint32 buttons = 0)
{
    inject(mouse(InputType::MouseMoved, x, y, 0, buttons));
}

} // namespace test
