// SPDX-License-Identifier: GPL-3.0-or-later
// Running a private X server (Xvfb) and X tools for a test. Every wait is
// bounded; a missing program fails the test with a message instead of
// skipping it.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/tests/eventually.h"

extern char** environ;

namespace test
{

inline bool program_exists(const char* name)
{
    std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        std::string dir =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string full = dir + "/" + name;
        if (access(full.c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Runs a program to its end (at most `timeout`); its exit status, or -1.
// With `output` its standard output is collected there.
inline int run_program(const std::vector<std::string>& args, std::string* output = nullptr,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        if (pipe(pipeFds) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    pid_t pid;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr)
        close(pipeFds[1]);
    if (spawned != 0) {
        if (output != nullptr)
            close(pipeFds[0]);
        return -1;
    }
    if (output != nullptr) {
        char buffer[512];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
            output->append(buffer, size_t(n));
        close(pipeFds[0]);
    }
    int status = 0;
    bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process that holds an X display number: the pid in its lock file,
// or -1 while there is none.
inline pid_t x_display_owner(const std::string& lock)
{
    FILE* file = fopen(lock.c_str(), "r");
    if (file == nullptr)
        return -1;
    long pid = -1;
    if (fscanf(file, "%ld", &pid) != 1)
        pid = -1;
    fclose(file);
    return pid_t(pid);
}

// An Xvfb on a display number nobody uses, for the life of the object.
class Xvfb
{
public:
    // Check ok() (with ASSERT) before use; failure() says why not.
    explicit Xvfb(const char* geometry = "800x600x24", std::vector<std::string> extra = {})
    {
        if (!program_exists("Xvfb")) {
            fFailure = "Xvfb is not installed (tools/install-deps installs it)";
            return;
        }
        for (int number = 90 + getpid() % 200; number < 600 && fPid < 0; number++) {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            struct stat st;
            if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0)
                continue;
            std::string display = ":" + std::to_string(number);
            std::vector<const char*> argv = {"Xvfb",      display.c_str(), "-noreset",
                                             "-nolisten", "tcp",           "-screen",
                                             "0",         geometry,        "-br"};
            for (const std::string& arg : extra)
                argv.push_back(arg.c_str());
            argv.push_back(nullptr);
            pid_t pid;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr,
                                       const_cast<char* const*>(argv.data()), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0) {
                fFailure = "Xvfb could not be started";
                return;
            }
            bool up = eventually(
                [&] {
                    int status;
                    if (waitpid(pid, &status, WNOHANG) == pid)
                        return true; // ended: another server took the number
                    // Tests start servers side by side: the socket may be
                    // another's that took the number first (ours then ends),
                    // so the lock file must name ours.
                    return stat(socket.c_str(), &st) == 0 && x_display_owner(lock) == pid;
                },
                std::chrono::milliseconds(10000));
            int status;
            if (up && waitpid(pid, &status, WNOHANG) == 0) {
                fPid = pid;
                fDisplay = display;
            } else if (!up) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                fFailure = "Xvfb did not create its socket within 10 s";
                return;
            }
        }
        if (fPid < 0 && fFailure.empty())
            fFailure = "no free display number for Xvfb";
    }
    ~Xvfb()
    {
        if (fPid > 0) {
            kill(fPid, SIGTERM);
            int status;
            if (!eventually([&] { return waitpid(fPid, &status, WNOHANG) == fPid; })) {
                kill(fPid, SIGKILL);
                waitpid(fPid, &status, 0);
            }
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return fPid > 0; }
    const std::string& failure() const { return fFailure; }
    const std::string& display() const { return fDisplay; }

private:
    pid_t fPid = -1;
    std::string fDisplay;
    std::string fFailure;
};

} // namespace test
