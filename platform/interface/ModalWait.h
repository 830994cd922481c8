// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for a modal thing (a synchronous pop-up menu, an alert) to end.
// Private to the interface kit.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace BPrivate
{

// Waits, with `lock` held around each check, until `done` holds; `changed`
// is notified when it may. Called on a window's thread (which holds the
// window's lock while it handles a message), the window keeps drawing its
// pending updates meanwhile, so that it does not look hung.
void wait_modal(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                const std::function<bool()>& done);

} // namespace BPrivate
