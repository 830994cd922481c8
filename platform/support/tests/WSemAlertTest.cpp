// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/WSem.h"
#include "support/alert.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/tests/eventually.h"

// Tests that a held WSem keeps another thread out, and that alert() builds, cuts and delivers its
// text. The alert tests either swap in a sink that collects the texts or capture stderr from the
// default one.
TEST(WSem, StartsFreeAndExcludesOtherThreads)
{
    WSem sem("test sem");
    ASSERT_EQ(sem.get(), B_OK);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        EXPECT_EQ(sem.get(), B_OK);
        taken = true;
        sem.rel();
    });
    // Gives the other thread 20 ms to reach get(); if the lock did not exclude it, `taken` would
    // be set by then.
    snooze(20000);
    EXPECT_FALSE(taken) << "the lock is held";
    sem.rel();
    other.join();
    EXPECT_TRUE(taken);
}

namespace
{

// Guards gCaptured inside the sink, which may run on several threads.
std::mutex gCapturedMutex;
std::vector<std::string> gCaptured;

void capture(const char* text)
{
    std::lock_guard lock(gCapturedMutex);
    gCaptured.emplace_back(text);
}

} // namespace

TEST(Alert, PrefixesFormatsAndCutsAt255Characters)
{
    alert_sink previous = set_alert_sink(capture);
    gCaptured.clear();
    alert("Cannot load icons");
    alert("code %d, text \"%s\"", 42, "abc");
    alert("%s", std::string(400, 'x').c_str());
    // Restored before the assertions, since a failing ASSERT leaves the test at once.
    set_alert_sink(previous);

    ASSERT_EQ(gCaptured.size(), 3u);
    EXPECT_EQ(gCaptured[0], "Nimbolo Error: Cannot load icons");
    EXPECT_EQ(gCaptured[1], "Nimbolo Error: code 42, text \"abc\"");
    EXPECT_EQ(gCaptured[2].size(), 255u);
    // The prefix takes 15 characters, which leaves 255 - 15 = 240 for the message.
    EXPECT_EQ(gCaptured[2], "Nimbolo Error: " + std::string(240, 'x'));
}

TEST(Alert, DefaultSinkWritesALineToStderrFromAnyThread)
{
    testing::internal::CaptureStderr();
    std::thread([] { alert("from a thread"); }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Nimbolo Error: from a thread\n");
}
