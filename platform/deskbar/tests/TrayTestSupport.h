// SPDX-License-Identifier: GPL-3.0-or-later
// X11 helpers for the tray and shelf tests: background programs (a tray,
// a compositor), looking windows up by class or name, and their place in
// the window tree. Every wait is bounded.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "interface/tests/XvfbSupport.h"

namespace test
{

// A program running in the background for the life of the object. Its
// standard output goes nowhere; its errors too, unless they are ours to
// see (a sanitizer's report of the program under test).
enum class Errors { Hidden, Shown };

class Background
{
public:
    explicit Background(const std::vector<std::string>& args, Errors errors = Errors::Hidden)
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (errors == Errors::Hidden)
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&fPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            fPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() { Stop(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool ok() const { return fPid > 0; }
    // Whether the program has ended by itself (then it is reaped).
    bool Ended()
    {
        int status;
        if (fPid > 0 && waitpid(fPid, &status, WNOHANG) == fPid)
            fPid = -1;
        return fPid <= 0;
    }
    void Stop()
    {
        if (fPid <= 0)
            return;
        kill(fPid, SIGTERM);
        int status;
        if (!eventually([&] { return waitpid(fPid, &status, WNOHANG) == fPid; })) {
            kill(fPid, SIGKILL);
            waitpid(fPid, &status, 0);
        }
        fPid = -1;
    }

private:
    pid_t fPid = -1;
};

inline std::string window_class(Display* display, Window window)
{
    XClassHint hint{nullptr, nullptr};
    std::string name;
    if (XGetClassHint(display, window, &hint) != 0) {
        if (hint.res_class != nullptr)
            name = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return name;
}

inline std::string window_name(Display* display, Window window)
{
    char* name = nullptr;
    std::string result;
    if (XFetchName(display, window, &name) != 0 && name != nullptr)
        result = name;
    XFree(name);
    return result;
}

// All windows below `top` (depth first) for which `match` holds.
template <typename Match>
void find_windows(Display* display, Window top, const Match& match, std::vector<Window>* found)
{
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, top, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; i++) {
        if (match(children[i]))
            found->push_back(children[i]);
        find_windows(display, children[i], match, found);
    }
    XFree(children);
}

inline Window parent_of(Display* display, Window window)
{
    Window root, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    XFree(children);
    return parent;
}

inline Window selection_owner(Display* display, const char* selection)
{
    return XGetSelectionOwner(display, XInternAtom(display, selection, False));
}

// Starts trayer at the top right of the screen, 19 pixels high (the
// height at which it gives an icon 17 x 17 pixels), and waits until it
// holds the tray selection. With a `tint` (such as "0x3070a0") the tray
// is that solid colour instead of its theme's.
inline void start_trayer(Display* display, std::unique_ptr<Background>* tray,
                         const char* tint = nullptr)
{
    ASSERT_TRUE(program_exists("trayer")) << "trayer is not installed (tools/install-deps)";
    std::vector<std::string> args{
        "trayer", "--height", "19",      "--widthtype", "pixel",         "--width", "60",
        "--edge", "top",      "--align", "right",       "--SetDockType", "false"};
    if (tint != nullptr)
        args.insert(args.end(), {"--transparent", "true", "--alpha", "0", "--tint", tint});
    *tray = std::make_unique<Background>(args);
    ASSERT_TRUE((*tray)->ok());
    ASSERT_TRUE(eventually([&] { return selection_owner(display, "_NET_SYSTEM_TRAY_S0") != 0; },
                           std::chrono::milliseconds(10000)))
        << "trayer took no tray selection";
}

// Ignores the errors of windows that vanish while a test looks at them.
inline int ignore_x_errors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace test
