// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/ModalWait.h"

#include <chrono>

#include "interface/Window.h"

namespace BPrivate
{

void wait_modal(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                const std::function<bool()>& done)
{
    auto* window = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
    if (window == nullptr || !window->IsLocked()) {
        changed.wait(lock, done);
        return;
    }
    // The window's own updates are queued behind the message being handled:
    // draw them here, a few times a second.
    while (!changed.wait_for(lock, std::chrono::milliseconds(50), done)) {
        lock.unlock();
        window->UpdateIfNeeded();
        lock.lock();
    }
}

} // namespace BPrivate
