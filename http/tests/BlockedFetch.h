// SPDX-License-Identifier: GPL-3.0-or-later
// A read through HTTP_Io on a thread of its own, without time-outs, that a
// test ends by interrupting the thread (suspend_thread/resume_thread) the way
// the weather record stops its update thread.
#pragma once

#include <atomic>
#include <string>

#include "http/HTTP_Io.h"
#include "kernel/OS.h"
#include "support/tests/eventually.h"
#include "support/tests/thread_syscall.h"

struct BlockedFetch {
    HTTP_Io stream;
    std::atomic<ssize_t> result{1};
    std::atomic<bool> entered{false};
    thread_id thread = -1;

    explicit BlockedFetch(const std::string& url)
    {
        stream.SetTimeouts(0, 0); // only the interruption can end the wait
        stream.SetTo(url.c_str(), 0, false);
        thread = spawn_thread(
            [](void* data) -> int32 {
                auto* self = static_cast<BlockedFetch*>(data);
                char buffer[64];
                self->entered = true;
                self->result = self->stream.Read(buffer, sizeof(buffer));
                return 0;
            },
            "blocked fetch", B_NORMAL_PRIORITY, this);
        resume_thread(thread);
    }

    // True once the reading thread waits in the system call `number`.
    bool WaitUntilIn(long number)
    {
        return eventually([&] { return thread_syscall("blocked fetch") == number; },
                          std::chrono::milliseconds(10000));
    }

    bool Interrupt()
    {
        return eventually(
            [&] {
                suspend_thread(thread);
                snooze(1000);
                resume_thread(thread);
                return eventually([&] { return result.load() != 1; },
                                  std::chrono::milliseconds(50));
            },
            std::chrono::milliseconds(5000));
    }

    ~BlockedFetch()
    {
        status_t ignored;
        wait_for_thread(thread, &ignored);
    }
};
