// SPDX-License-Identifier: GPL-3.0-or-later
// One applet per settings directory: the first start holds it, a second
// one hands over (the first is asked to bring its windows forward) and
// ends; other settings directories are others' to hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "app/Message.h"
#include "desktop/WInstance.h"
#include "interface/tests/WidgetTestSupport.h"
#include "kernel/OS.h"
#include "settings/tests/TempSettingsDir.h"
#include "storage/tests/TempDir.h"

namespace
{

class InstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = getenv("XDG_RUNTIME_DIR"); old != nullptr)
            fOldRuntime = old;
        setenv("XDG_RUNTIME_DIR", fRuntime.Path().c_str(), 1);
    }
    void TearDown() override
    {
        fTarget->End();
        if (!fOldRuntime.empty())
            setenv("XDG_RUNTIME_DIR", fOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    size_t Forwards()
    {
        size_t count = 0;
        for (const BMessage& message : fTarget->Received())
            count += message.what == kMsgBringForward;
        return count;
    }

    TempSettingsDir fSettings;
    TempDir fRuntime;
    std::string fOldRuntime;
    test::TargetLooper* fTarget = new test::TargetLooper;
};

TEST_F(InstanceTest, ASecondStartHandsOverToTheFirst)
{
    WInstance first;
    ASSERT_EQ(first.Claim(), InstanceClaim::First);
    ASSERT_EQ(first.Serve(BMessenger(fTarget)), B_OK);

    for (int start = 1; start <= 2; start++) {
        WInstance second;
        EXPECT_EQ(second.Claim(), InstanceClaim::HandedOver) << "start " << start;
        EXPECT_TRUE(fTarget->WaitFor(size_t(start))) << "the first was not asked";
        EXPECT_EQ(Forwards(), size_t(start));
    }

    // Once the first has ended, the next start is the first.
    first.Release();
    WInstance next;
    EXPECT_EQ(next.Claim(), InstanceClaim::First);
    EXPECT_EQ(Forwards(), 2u);
}

TEST_F(InstanceTest, OtherSettingsAreAnotherApplets)
{
    WInstance first;
    ASSERT_EQ(first.Claim(), InstanceClaim::First);
    std::string key = WInstance::KeyOfSettingsDirectory();
    {
        TempSettingsDir other;
        EXPECT_NE(WInstance::KeyOfSettingsDirectory(), key);
        WInstance second;
        EXPECT_EQ(second.Claim(), InstanceClaim::First);
    }
    // The same directory by another name is the same.
    std::string link = fRuntime.File("settings-link");
    ASSERT_EQ(symlink(fSettings.Path().c_str(), link.c_str()), 0);
    setenv("XDG_CONFIG_HOME", link.c_str(), 1);
    EXPECT_EQ(WInstance::KeyOfSettingsDirectory(), key);
    WInstance third;
    EXPECT_NE(third.Claim(200000), InstanceClaim::First);
    setenv("XDG_CONFIG_HOME", fSettings.Path().c_str(), 1);
}

// A holder that does not answer (still starting, or hung): the start gives
// up after its wait, and does not take the settings.
TEST_F(InstanceTest, AHolderThatDoesNotAnswerIsWaitedForABoundedTime)
{
    WInstance first;
    ASSERT_EQ(first.Claim(), InstanceClaim::First);
    WInstance second;
    bigtime_t start = system_time();
    EXPECT_EQ(second.Claim(300000), InstanceClaim::NoAnswer);
    bigtime_t waited = system_time() - start;
    EXPECT_GE(waited, 300000);
    EXPECT_LT(waited, 3000000);
    // The holder starts serving within the wait: the start hands over.
    ASSERT_EQ(first.Serve(BMessenger(fTarget)), B_OK);
    WInstance third;
    EXPECT_EQ(third.Claim(), InstanceClaim::HandedOver);
}

} // namespace
