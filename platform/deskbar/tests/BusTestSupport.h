// SPDX-License-Identifier: GPL-3.0-or-later
// A private session bus for the tray and notification tests and the
// stand-in peers that run on it (status_watcher.py,
// notification_server.py). Every wait is bounded; a
// missing program fails the test with a message instead of skipping it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "interface/tests/XvfbSupport.h"

namespace test
{

// Stops a child: SIGTERM, then SIGKILL when it lingers.
inline void stop_child(pid_t* pid)
{
    if (*pid <= 0)
        return;
    kill(*pid, SIGTERM);
    int status;
    if (!eventually([&] { return waitpid(*pid, &status, WNOHANG) == *pid; })) {
        kill(*pid, SIGKILL);
        waitpid(*pid, &status, 0);
    }
    *pid = -1;
}

enum class BusKind { Session, System };

// dbus-daemon with a configuration of the test's own, listening in `dir`
// (no service is ever started on demand, whatever the machine has
// installed). DBUS_SESSION_BUS_ADDRESS names it while the object lives.
//
// A System bus is configured as a machine's system bus is (type system,
// nobody may own a name or call a method unless allowed), with the rules a
// location service installs: its name may be owned and called
// (org.freedesktop.GeoClue2). DBUS_SYSTEM_BUS_ADDRESS names it.
class PrivateBus
{
public:
    explicit PrivateBus(const std::string& dir, BusKind kind = BusKind::Session)
        : fVariable(kind == BusKind::System ? "DBUS_SYSTEM_BUS_ADDRESS"
                                            : "DBUS_SESSION_BUS_ADDRESS")
    {
        if (!program_exists("dbus-daemon")) {
            fFailure = "dbus-daemon is not installed (tools/install-deps)";
            return;
        }
        std::string socket = dir + "/bus";
        std::string config = dir + "/bus.conf";
        {
            std::ofstream out(config);
            out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n";
            if (kind == BusKind::Session) {
                out << "<busconfig><type>session</type><listen>unix:path=" << socket
                    << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow "
                       "eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n";
            } else {
                out << "<busconfig><type>system</type><listen>unix:path=" << socket
                    << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                       "<deny own=\"*\"/><deny send_type=\"method_call\"/>"
                       "<allow send_type=\"signal\"/>"
                       "<allow send_requested_reply=\"true\" send_type=\"method_return\"/>"
                       "<allow send_requested_reply=\"true\" send_type=\"error\"/>"
                       "<allow receive_type=\"method_call\"/>"
                       "<allow receive_type=\"method_return\"/><allow receive_type=\"error\"/>"
                       "<allow receive_type=\"signal\"/>"
                       "<allow send_destination=\"org.freedesktop.DBus\" "
                       "send_interface=\"org.freedesktop.DBus\"/>"
                       "<allow send_destination=\"org.freedesktop.DBus\" "
                       "send_interface=\"org.freedesktop.DBus.Introspectable\"/>"
                       "<allow own=\"org.freedesktop.GeoClue2\"/>"
                       "<allow send_destination=\"org.freedesktop.GeoClue2\"/>"
                       "</policy></busconfig>\n";
            }
        }
        std::string configArg = "--config-file=" + config;
        const char* argv[] = {"dbus-daemon", configArg.c_str(), "--nofork", "--nopidfile", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Its output, and its complaint that it may not raise its
        // descriptor limit, go nowhere.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&fPid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            fPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        struct stat info;
        if (fPid <= 0 || !eventually([&] { return stat(socket.c_str(), &info) == 0; })) {
            fFailure = "dbus-daemon did not start";
            return;
        }
        fAddress = "unix:path=" + socket;
        setenv(fVariable, fAddress.c_str(), 1);
        fConfig = config;
    }
    ~PrivateBus()
    {
        unsetenv(fVariable);
        stop_child(&fPid);
        if (!fConfig.empty())
            unlink(fConfig.c_str());
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return fFailure.empty(); }
    const std::string& failure() const { return fFailure; }
    const std::string& address() const { return fAddress; }

private:
    const char* fVariable;
    pid_t fPid = -1;
    std::string fAddress;
    std::string fConfig;
    std::string fFailure;
};

// A stand-in peer on the session bus of the environment: a python3-dbus
// script driven through its standard input and output, which prints
// "ready" once it is on the bus. Lines that begin with one of `eventKinds`
// are events: those that arrive while an answer is awaited are kept for
// WaitForEvent.
class StandInPeer
{
public:
    StandInPeer(const std::vector<std::string>& args, std::vector<std::string> eventKinds)
        : fEventKinds(std::move(eventKinds))
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<const char*> argv;
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (posix_spawn(&fPid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()),
                        environ) != 0)
            fPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        fIn = in[1];
        fOut = out[0];
        fReady = fPid > 0 && !Line("ready").empty();
    }
    ~StandInPeer() { Stop(); }
    StandInPeer(const StandInPeer&) = delete;
    StandInPeer& operator=(const StandInPeer&) = delete;

    bool ok() const { return fReady; }
    void Stop()
    {
        if (fIn >= 0)
            close(fIn);
        stop_child(&fPid);
        if (fOut >= 0)
            close(fOut);
        fIn = fOut = -1;
    }

    // Sends a command and gives the lines of its answer: up to the one
    // that is `last` (or starts with "error"), or up to the first line for
    // an empty `last`. Empty when no answer came in time.
    std::vector<std::string> Ask(const std::string& command, const std::string& last = "")
    {
        std::string line = command + "\n";
        if (fIn < 0 || write(fIn, line.data(), line.size()) != ssize_t(line.size()))
            return {};
        std::vector<std::string> answer;
        for (;;) {
            std::string one = _Next(false);
            if (one.empty())
                return {};
            answer.push_back(one);
            if (last.empty() || one == last || one.rfind("error", 0) == 0)
                return answer;
        }
    }
    // The answer of a one-line command.
    std::string AskOne(const std::string& command)
    {
        std::vector<std::string> answer = Ask(command);
        return answer.empty() ? "" : answer.back();
    }
    // Waits for an event line that starts with `prefix` (kept ones first);
    // the line, or "" when none came within the wait.
    std::string WaitForEvent(const std::string& prefix,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(10000))
    {
        auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            for (size_t i = 0; i < fEvents.size(); i++) {
                if (fEvents[i].rfind(prefix, 0) == 0) {
                    std::string found = fEvents[i];
                    fEvents.erase(fEvents.begin() + ptrdiff_t(i));
                    return found;
                }
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return "";
            std::string one = _Next(true, deadline);
            if (!one.empty())
                fEvents.push_back(one);
        }
    }
    void ForgetEvents() { fEvents.clear(); }

private:
    bool _IsEvent(const std::string& line) const
    {
        for (const std::string& kind : fEventKinds) {
            if (line.rfind(kind, 0) == 0)
                return true;
        }
        return false;
    }
    // Waits for the line `wanted` (events are kept on the way).
    std::string Line(const std::string& wanted)
    {
        for (;;) {
            std::string one = _Next(false);
            if (one.empty() || one == wanted)
                return one;
        }
    }
    // The next line; events are kept and skipped unless `events`.
    std::string
    _Next(bool events,
          std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                           std::chrono::milliseconds(10000))
    {
        for (;;) {
            size_t end = fBuffer.find('\n');
            if (end != std::string::npos) {
                std::string line = fBuffer.substr(0, end);
                fBuffer.erase(0, end + 1);
                if (events || !_IsEvent(line))
                    return line;
                fEvents.push_back(line);
                continue;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{fOut, POLLIN, 0};
            if (fOut < 0 || left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0)
                return "";
            char chunk[4096];
            ssize_t got = read(fOut, chunk, sizeof(chunk));
            if (got <= 0)
                return "";
            fBuffer.append(chunk, size_t(got));
        }
    }

    std::vector<std::string> fEventKinds;
    pid_t fPid = -1;
    int fIn = -1;
    int fOut = -1;
    bool fReady = false;
    std::string fBuffer;
    std::vector<std::string> fEvents;
};

// The StatusNotifierItem signals `peer` hears ("signal NewIcon", ...)
// until none has come for `quiet`.
inline std::vector<std::string> item_signals(StandInPeer* peer, std::chrono::milliseconds quiet)
{
    std::vector<std::string> signals;
    for (std::string one; !(one = peer->WaitForEvent("signal ", quiet)).empty();)
        signals.push_back(one.substr(0, one.find(' ', strlen("signal "))));
    return signals;
}

inline size_t count_of(const std::vector<std::string>& lines, const std::string& line)
{
    return size_t(std::count(lines.begin(), lines.end(), line));
}

#ifdef NIMBOLO_STATUS_WATCHER
enum class Host { Registered, Missing };

// The stand-in StatusNotifierItem watcher and host (status_watcher.py).
class StandInWatcher : public StandInPeer
{
public:
    explicit StandInWatcher(Host host = Host::Registered)
        : StandInPeer(Arguments(host), {"registered ", "unregistered ", "signal "})
    {
    }

private:
    static std::vector<std::string> Arguments(Host host)
    {
        std::vector<std::string> args{NIMBOLO_SYSTEM_PYTHON, NIMBOLO_STATUS_WATCHER};
        if (host == Host::Missing)
            args.push_back("--no-host");
        return args;
    }
};
#endif

} // namespace test
