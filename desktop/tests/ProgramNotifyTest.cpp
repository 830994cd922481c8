// SPDX-License-Identifier: GPL-3.0-or-later
// The nimbolo program notifies an alert on the desktop: with a session bus
// and the stand-in notification server, a start without an alert to
// notify neither loads libsystemd nor makes a thread for it; a start that
// gets a Severe alert sends it once, and the next start, which gets the
// same alert, does not send it again. A start while the server keeps
// coming and going runs on, and quits from its information window without
// a word about the window's close.
#include "desktop/tests/HostingX11Support.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>

#include "deskbar/tests/BusTestSupport.h"
#include "desktop/WNotifiedAlerts.h"
#include "weather/tests/AlertPayloads.h"

namespace test
{
namespace
{

// How long a start is watched for a notification or for libsystemd that
// must not come, after it has fetched the alerts.
constexpr std::chrono::milliseconds kWatch(1500);

bool maps_libsystemd(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libsystemd.so") != std::string::npos)
            return true;
    }
    return false;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// True while `condition` holds for the whole of `span`.
bool holds_for(const std::function<bool()>& condition, std::chrono::milliseconds span)
{
    return !eventually([&] { return !condition(); }, span);
}

class ProgramNotify : public HostingX11
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HostingX11::SetUp());
        fBus = std::make_unique<PrivateBus>(fRuntime.Path());
        ASSERT_TRUE(fBus->ok()) << fBus->failure();
        fServer = std::make_unique<StandInPeer>(
            std::vector<std::string>{NIMBOLO_SYSTEM_PYTHON, NIMBOLO_NOTIFICATION_SERVER},
            std::vector<std::string>{"notify "});
        ASSERT_TRUE(fServer->ok()) << "the stand-in notification server did not start";
    }
    void TearDown() override
    {
        HostingX11::TearDown();
        fServer.reset();
        fBus.reset();
    }
    // Starts the program in its window; its process, once it has fetched
    // the alerts.
    pid_t Start(std::unique_ptr<Background>* applet)
    {
        size_t before = AlertFetches();
        *applet =
            std::make_unique<Background>(std::vector<std::string>{NIMBOLO_PROGRAM}, Errors::Shown);
        Window window = 0;
        EXPECT_TRUE(eventually([&] { return (window = TopLevel(kViewName)) != 0; }, kWait))
            << "no window";
        EXPECT_TRUE(eventually([&] { return AlertFetches() > before; }, kWait))
            << "the alerts were not fetched";
        return window != 0 ? Pid(window) : -1;
    }
    size_t AlertFetches()
    {
        size_t count = 0;
        for (const updatetest::Hit& hit : fService.Hits())
            count += hit.target.rfind("/alerts", 0) == 0;
        return count;
    }

    std::unique_ptr<PrivateBus> fBus;
    std::unique_ptr<StandInPeer> fServer;
};

TEST_F(ProgramNotify, AnAlertIsNotifiedOnceAndNothingIsLoadedWithoutOne)
{
    struct Step {
        const char* what;
        std::vector<alerttest::Feature> alerts;
        const char* summary; // of the one notification; nullptr for none
        bool loaded;         // libsystemd is in the process afterwards
    };
    const Step steps[] = {
        {"no alert", {}, nullptr, false},
        {"a Severe alert",
         {{"urn:oid:storm.1", "Winter Storm Warning"}},
         "Winter Storm Warning",
         true},
        {"the same alert after a restart",
         {{"urn:oid:storm.1", "Winter Storm Warning"}},
         nullptr,
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ServeAlerts(alerttest::collection(step.alerts));
        WriteSettings(false);
        std::unique_ptr<Background> applet;
        pid_t pid = Start(&applet);
        ASSERT_GT(pid, 0);
        if (step.summary != nullptr) {
            std::string line = fServer->WaitForEvent("notify ");
            EXPECT_NE(line.find(std::string("|") + step.summary + "|"), std::string::npos) << line;
            EXPECT_NE(line.find("urgency=y:2"), std::string::npos) << line;
        }
        EXPECT_EQ(fServer->WaitForEvent("notify ", kWatch), "") << "notified again";
        if (step.loaded)
            EXPECT_TRUE(maps_libsystemd(pid));
        else
            EXPECT_TRUE(holds_for([&] { return !maps_libsystemd(pid); }, kWatch))
                << "libsystemd was loaded";
        applet.reset();
    }
    std::vector<WNotifiedAlert> kept = WNotifiedFile(fSettings.File(kNotifiedAlertsFile)).Read();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, "urn:oid:storm.1");
}

// The program with its standard output and error in `log`; ends with the
// object.
class Logged
{
public:
    explicit Logged(const std::string& log)
    {
        const char* argv[] = {NIMBOLO_PROGRAM, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&fPid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            fPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Logged()
    {
        if (!Ended()) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
    }
    Logged(const Logged&) = delete;
    Logged& operator=(const Logged&) = delete;

    bool Ended()
    {
        if (fPid > 0 && waitpid(fPid, &fStatus, WNOHANG) == fPid)
            fPid = -1;
        return fPid <= 0;
    }
    // How it ended, for messages.
    std::string Ending() const
    {
        if (fPid > 0)
            return "running";
        if (WIFEXITED(fStatus))
            return "exit status " + std::to_string(WEXITSTATUS(fStatus));
        return WIFSIGNALED(fStatus) ? "signal " + std::to_string(WTERMSIG(fStatus)) : "?";
    }

private:
    pid_t fPid = -1;
    int fStatus = 0;
};

TEST_F(ProgramNotify, AStartWhileTheServerFlapsRunsOnAndQuitsWithoutAWord)
{
    fServer.reset(); // the set-up's server holds the name
    fServer = std::make_unique<StandInPeer>(
        std::vector<std::string>{NIMBOLO_SYSTEM_PYTHON, NIMBOLO_NOTIFICATION_SERVER, "--flap=100"},
        std::vector<std::string>{"notify "});
    ASSERT_TRUE(fServer->ok()) << "the flapping notification server did not start";
    ServeAlerts(alerttest::collection({{"urn:oid:storm.1", "Winter Storm Warning"}}));
    WriteSettings(false);
    std::string log = fRuntime.File("log");
    // Quitting with the information window open: the application asks
    // every window, while the view closes its own.
    for (int start = 0; start < 4; start++) {
        SCOPED_TRACE(start);
        // The first start of a user opens the information window.
        ASSERT_EQ(run_program({NIMBOLO_CLI, "settings", "set", "opFirstOpen", "true"}), 0);
        Logged applet(log);
        Window info = 0;
        ASSERT_TRUE(eventually([&] { return (info = TopLevel("Nimbolo Info")) != 0; }, kWait))
            << "no information window";
        EXPECT_TRUE(holds_for([&] { return !applet.Ended(); }, std::chrono::milliseconds(2000)))
            << "the start ended by itself (" << applet.Ending() << "); its output:\n"
            << contents(log);
        // Command-Q, typed into the information window (xdotool fails when
        // the window is gone before the key is let go).
        (void)run_program({"xdotool", "key", "--window", std::to_string(info), "alt+q"});
        EXPECT_TRUE(eventually([&] { return applet.Ended(); }, kWait)) << "Quit did not end it";
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line))
            EXPECT_EQ(line.find("Could not tell WInfoW"), std::string::npos) << line;
    }
}

} // namespace
} // namespace test
