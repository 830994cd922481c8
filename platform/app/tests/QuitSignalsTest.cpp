// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGHUP and SIGINT end the program as its Quit does; a second one
// ends it at once. Each case runs in a child process of its own, since the
// handlers are the process's.
#include "app/QuitSignals.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>

#include "app/AppDefs.h"
#include "app/Application.h"

namespace
{

constexpr char kSignature[] = "application/x-vnd.Quarvel-Nimbolo";

// Sends itself `count` signals once it runs, then waits for its end.
class SignalledApp : public BApplication
{
public:
    SignalledApp(int number, int count)
        : BApplication(kSignature)
        , fNumber(number)
        , fCount(count)
    {
    }
    void ReadyToRun() override
    {
        for (int i = 0; i < fCount; i++)
            raise(fNumber);
    }
    bool QuitRequested() override
    {
        asked = true;
        return BApplication::QuitRequested();
    }
    bool asked = false;

private:
    int fNumber;
    int fCount;
};

[[noreturn]] void run_and_exit(int number, int count)
{
    if (quit_on_signals() != B_OK)
        _exit(3);
    auto* app = new SignalledApp(number, count);
    app->Run();
    // Reached only through the quit request.
    int status = app->asked && quitting_on_signal() ? 0 : 2;
    delete app;
    _exit(status);
}

} // namespace

TEST(QuitSignalsDeathTest, EachSignalQuitsTheApplication)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int number : {SIGTERM, SIGHUP, SIGINT})
        EXPECT_EXIT(run_and_exit(number, 1), testing::ExitedWithCode(0), "") << strsignal(number);
}

TEST(QuitSignalsDeathTest, ASecondSignalEndsTheProgramAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_and_exit(SIGTERM, 2), testing::KilledBySignal(SIGTERM), "");
}
