// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's accessibility stack for a test, as the distribution ships
// it: at-spi2-core's bus launcher (which starts the accessibility bus and,
// on it, the registry) on a private session bus, and a reader written with
// python3-pyatspi (atspi_client.py). Every wait is bounded; a missing
// program fails the test with a message instead of skipping it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "deskbar/tests/BusTestSupport.h"

namespace test
{

constexpr char kBusLauncher[] = "/usr/libexec/at-spi-bus-launcher";

class AccessibilityStack
{
public:
    // `enabled`: what org.a11y.Status says from the start.
    AccessibilityStack(const std::string& dir, bool enabled)
        : fBus(dir)
    {
        if (!fBus.ok()) {
            fFailure = fBus.failure();
            return;
        }
        if (access(kBusLauncher, X_OK) != 0 || !program_exists("dbus-send")) {
            fFailure = "at-spi2-core is not installed (tools/install-deps)";
            return;
        }
        // The launcher keeps the switch in GSettings: in memory here, not in
        // the user's settings. Readers find the bus through the session bus.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        // Its socket goes into the runtime directory, where the program
        // looks for it.
        if (const char* runtime = getenv("XDG_RUNTIME_DIR"))
            fRuntime = runtime;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        unsetenv("AT_SPI_BUS_ADDRESS");
        unsetenv("NO_AT_BRIDGE");
        std::string a11y = enabled ? "--a11y=1" : "--a11y=0";
        const char* argv[] = {kBusLauncher, "--launch-immediately", a11y.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&fLauncher, argv[0], &actions, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            fLauncher = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (fLauncher <= 0 ||
            !eventually([] { return Ask("GetAddress") == 0; }, std::chrono::milliseconds(10000))) {
            fFailure = "at-spi-bus-launcher did not come onto the session bus";
            return;
        }
    }
    ~AccessibilityStack()
    {
        // The launcher ends its accessibility bus and the registry with it.
        stop_child(&fLauncher);
        if (fRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
    }
    AccessibilityStack(const AccessibilityStack&) = delete;
    AccessibilityStack& operator=(const AccessibilityStack&) = delete;

    bool ok() const { return fFailure.empty(); }
    const std::string& failure() const { return fFailure; }

    // Turns accessibility on or off as a desktop's settings would.
    bool SetEnabled(bool enabled)
    {
        std::string output;
        return run_program({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                            "string:org.a11y.Status", "string:IsEnabled",
                            enabled ? "variant:boolean:true" : "variant:boolean:false"},
                           &output) == 0;
    }

    // Runs the reader with `args` (see atspi_client.py); its output.
    static std::string Read(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {NIMBOLO_SYSTEM_PYTHON, NIMBOLO_ATSPI_CLIENT};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string output;
        (void)run_program(argv, &output, std::chrono::milliseconds(30000));
        return output;
    }

private:
    static int Ask(const char* method)
    {
        std::string output;
        return run_program({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", std::string("org.a11y.Bus.") + method},
                           &output);
    }

    PrivateBus fBus;
    pid_t fLauncher = -1;
    std::string fRuntime;
    std::string fFailure;
};

} // namespace test
