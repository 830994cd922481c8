// SPDX-License-Identifier: GPL-3.0-or-later
// The applet measured as a whole process on an X display (run it through
// bench/applet-figures, which starts Xvfb, the sample weather service and
// the demo settings):
//   - exec to the first frame of the window on the screen (the window shows
//     the panel colour at its corner), beside the same figure of a bare
//     Xlib window (bench_bare_window, started in turn with the applet's
//     runs and detected the same way) and the ratio of the two medians,
//   - exec to the first temperature drawn (dark text pixels in the lower
//     right part of the window),
//   - threads and peak RSS (VmHWM) of the idle applet, once the updates
//     of every place have ended,
//   - CPU time used while idle between updates,
//   - Alt+P (Command-P) to the preferences window on the screen with its
//     station list drawn.
// Times are medians of several runs, each a fresh process. With --start
// only the two start figures are taken (for bench/update-latency --applet,
// whose sources are behind a slow link).
//
// Usage: bench_applet_figures [--start] NIMBOLO [RUNS] [IDLE_SECONDS] [BARE_WINDOW]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

double now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The runs in their order, then the best of them.
std::string runs_text(const std::vector<double>& values)
{
    std::string text;
    char one[32];
    for (double v : values) {
        snprintf(one, sizeof(one), "%s%.1f", text.empty() ? "" : " ", v);
        text += one;
    }
    if (!values.empty()) {
        snprintf(one, sizeof(one), "; best %.1f", *std::min_element(values.begin(), values.end()));
        text += one;
    }
    return text;
}

// A value of /proc/PID/status, such as "VmHWM:" (kB) or "Threads:".
long status_value(pid_t pid, const char* key)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/status", int(pid));
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return -1;
    char line[256];
    long value = -1;
    size_t keyLength = strlen(key);
    while (fgets(line, sizeof(line), file) != nullptr) {
        if (strncmp(line, key, keyLength) == 0) {
            value = strtol(line + keyLength, nullptr, 10);
            break;
        }
    }
    fclose(file);
    return value;
}

// User and system time of the whole process, in clock ticks.
long cpu_ticks(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/stat", int(pid));
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return -1;
    char buffer[1024];
    size_t length = fread(buffer, 1, sizeof(buffer) - 1, file);
    fclose(file);
    buffer[length] = '\0';
    // The fields after the command name, which is in parentheses.
    const char* rest = strrchr(buffer, ')');
    if (rest == nullptr)
        return -1;
    long utime = 0;
    long stime = 0;
    if (sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) !=
        2)
        return -1;
    return utime + stime;
}

// Runs `visit` with the /proc folder of each thread of the process
// ("/proc/PID/task/TID"); false when the process is gone.
template <typename Visit>
bool for_each_task(pid_t pid, Visit visit)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%d/task", int(pid));
    DIR* tasks = opendir(path);
    if (tasks == nullptr)
        return false;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        char folder[320];
        snprintf(folder, sizeof(folder), "%s/%s", path, entry->d_name);
        visit(folder);
    }
    closedir(tasks);
    return true;
}

// Context switches of every thread: each is a wake-up of the process.
long context_switches(pid_t pid)
{
    long total = 0;
    bool alive = for_each_task(pid, [&](const char* folder) {
        char file[352];
        snprintf(file, sizeof(file), "%s/status", folder);
        FILE* status = fopen(file, "r");
        if (status == nullptr)
            return;
        char line[256];
        while (fgets(line, sizeof(line), status) != nullptr) {
            if (strncmp(line, "voluntary_ctxt_switches:", 24) == 0 ||
                strncmp(line, "nonvoluntary_ctxt_switches:", 27) == 0)
                total += strtol(strchr(line, ':') + 1, nullptr, 10);
        }
        fclose(status);
    });
    return alive ? total : -1;
}

class Display_
{
public:
    Display_()
        : fDisplay(XOpenDisplay(nullptr))
    {
        if (fDisplay != nullptr)
            XSelectInput(fDisplay, DefaultRootWindow(fDisplay), SubstructureNotifyMask);
    }
    ~Display_()
    {
        if (fDisplay != nullptr)
            XCloseDisplay(fDisplay);
    }
    Display* operator*() const { return fDisplay; }

    // Waits until a top-level window of the title is mapped; 0 on time-out.
    Window WaitForMap(const char* title, double timeoutMs)
    {
        double deadline = now_ms() + timeoutMs;
        while (now_ms() < deadline) {
            while (XPending(fDisplay) > 0) {
                XEvent event;
                XNextEvent(fDisplay, &event);
                if (event.type != MapNotify)
                    continue;
                char* name = nullptr;
                bool match = XFetchName(fDisplay, event.xmap.window, &name) != 0 &&
                             name != nullptr && strcmp(name, title) == 0;
                if (name != nullptr)
                    XFree(name);
                if (match)
                    return event.xmap.window;
            }
            usleep(100);
        }
        return 0;
    }

    // Waits until the window's pixels pass the test; false on time-out.
    template <typename Test>
    bool WaitForPixels(Window window, int width, int height, Test test, double timeoutMs)
    {
        double deadline = now_ms() + timeoutMs;
        while (now_ms() < deadline) {
            XImage* image = XGetImage(fDisplay, window, 0, 0, unsigned(width), unsigned(height),
                                      AllPlanes, ZPixmap);
            if (image != nullptr) {
                bool passed = test(image);
                XDestroyImage(image);
                if (passed)
                    return true;
            } else {
                XSync(fDisplay, False); // not viewable yet
            }
            usleep(100);
        }
        return false;
    }

private:
    Display* fDisplay;
};

struct Rgb {
    int r, g, b;
};

Rgb pixel(XImage* image, int x, int y)
{
    unsigned long p = XGetPixel(image, x, y);
    return Rgb{int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

bool shows_panel(XImage* image)
{
    Rgb c = pixel(image, 1, 1);
    return c.r == 216 && c.g == 216 && c.b == 216;
}

// The temperature: black text in the lower right part of the 101 x 81
// window (the picture stays above and to the left of it).
bool shows_temperature(XImage* image)
{
    int dark = 0;
    for (int y = 52; y < 78; y++) {
        for (int x = 50; x < 95; x++) {
            Rgb c = pixel(image, x, y);
            dark += c.r + c.g + c.b < 150;
        }
    }
    return dark > 30;
}

// The station list: a white field of rows.
bool shows_list(XImage* image)
{
    int white = 0;
    for (int y = 0; y < image->height; y += 2) {
        for (int x = 0; x < image->width; x += 2) {
            Rgb c = pixel(image, x, y);
            white += c.r == 255 && c.g == 255 && c.b == 255;
        }
    }
    return white > 2000;
}

pid_t start(const char* program)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

void key(Display* display, KeySym modifier, KeySym symbol)
{
    KeyCode mod = modifier != 0 ? XKeysymToKeycode(display, modifier) : 0;
    KeyCode code = XKeysymToKeycode(display, symbol);
    if (mod != 0)
        XTestFakeKeyEvent(display, mod, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (mod != 0)
        XTestFakeKeyEvent(display, mod, False, 0);
    XFlush(display);
}

} // namespace

// How many threads of the process have a name that begins with `prefix`
// (the system keeps 15 characters of a name); -1 when the process is gone.
int threads_named(pid_t pid, const char* prefix)
{
    int count = 0;
    bool alive = for_each_task(pid, [&](const char* folder) {
        char file[352];
        snprintf(file, sizeof(file), "%s/comm", folder);
        FILE* comm = fopen(file, "r");
        if (comm == nullptr)
            return;
        char name[32] = "";
        if (fgets(name, sizeof(name), comm) != nullptr &&
            strncmp(name, prefix, strlen(prefix)) == 0)
            count++;
        fclose(comm);
    });
    return alive ? count : -1;
}

int main(int argc, char** argv)
{
    bool startOnly = argc > 1 && strcmp(argv[1], "--start") == 0;
    if (startOnly) {
        argc--;
        argv++;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: bench_applet_figures [--start] NIMBOLO [RUNS] [IDLE_SECONDS] "
                        "[BARE_WINDOW]\n");
        return 2;
    }
    const char* program = argv[1];
    int runs = argc > 2 ? atoi(argv[2]) : 7;
    int idleSeconds = argc > 3 ? atoi(argv[3]) : 60;
    const char* bare = argc > 4 && !startOnly ? argv[4] : nullptr;
    Display_ display;
    if (*display == nullptr) {
        fprintf(stderr, "bench_applet_figures: no X display\n");
        return 1;
    }

    std::vector<double> firstFrame;
    std::vector<double> firstTemp;
    std::vector<double> bareFrame;
    long bareRss = -1;
    pid_t applet = 0;
    Window window = 0;
    for (int run = 0; run < runs; run++) {
        // The bare window in turn with the applet, so that both see the
        // same machine; the last applet stays for the figures below.
        if (bare != nullptr) {
            double t0 = now_ms();
            pid_t pid = start(bare);
            Window bareWindow = display.WaitForMap("Bare Xlib window", 5000);
            if (bareWindow == 0 || !display.WaitForPixels(bareWindow, 101, 81, shows_panel, 5000)) {
                fprintf(stderr, "bench_applet_figures: no bare window\n");
                stop(pid);
                return 1;
            }
            bareFrame.push_back(now_ms() - t0);
            bareRss = status_value(pid, "VmHWM:");
            stop(pid);
        }
        double t0 = now_ms();
        applet = start(program);
        window = display.WaitForMap("Nimbolo", 5000);
        if (window == 0 || !display.WaitForPixels(window, 101, 81, shows_panel, 5000)) {
            fprintf(stderr, "bench_applet_figures: no window\n");
            stop(applet);
            return 1;
        }
        firstFrame.push_back(now_ms() - t0);
        if (!display.WaitForPixels(window, 101, 81, shows_temperature, 10000)) {
            fprintf(stderr, "bench_applet_figures: no temperature\n");
            stop(applet);
            return 1;
        }
        firstTemp.push_back(now_ms() - t0);
        if (run + 1 < runs)
            stop(applet);
    }
    printf("exec to first frame:        %6.1f ms median (runs: %s)\n", median(firstFrame),
           runs_text(firstFrame).c_str());
    if (bare != nullptr) {
        printf("bare Xlib window, same way: %6.1f ms median (runs: %s)\n", median(bareFrame),
               runs_text(bareFrame).c_str());
        printf("first frame ratio:          %6.2f x the bare window (medians)\n",
               median(firstFrame) / median(bareFrame));
        printf("bare window peak RSS:       %6.2f MiB\n", double(bareRss) / 1024);
    }
    printf("exec to first temperature:  %6.1f ms median (runs: %s)\n", median(firstTemp),
           runs_text(firstTemp).c_str());
    if (startOnly) {
        stop(applet);
        return 0;
    }

    // The last one stays: let the forecast arrive, and the updates of the
    // other places of a list end (at most 20 s more), then watch it idle.
    usleep(2000000);
    for (int i = 0; i < 200 && threads_named(applet, "Nimbolo HTTP") > 0; i++)
        usleep(100000);
    printf("threads while idle:         %6ld\n", status_value(applet, "Threads:"));
    printf("peak RSS after start:       %6.2f MiB\n",
           double(status_value(applet, "VmHWM:")) / 1024);
    // IDLE_SECONDS 0 leaves the idle figure out (for quick start-up runs).
    if (idleSeconds > 0) {
        long ticks = cpu_ticks(applet);
        long switches = context_switches(applet);
        sleep(unsigned(idleSeconds));
        long usedTicks = cpu_ticks(applet) - ticks;
        long woke = context_switches(applet) - switches;
        printf("idle CPU over %d s:         %6.2f %% (%ld ticks of %ld Hz, %ld context switches)\n",
               idleSeconds,
               100.0 * double(usedTicks) / (double(idleSeconds) * double(sysconf(_SC_CLK_TCK))),
               usedTicks, sysconf(_SC_CLK_TCK), woke);
    }

    // Command-P (Alt+P) on the applet's window, then Escape to cancel.
    std::vector<double> prefsOpen;
    for (int run = 0; run < runs; run++) {
        XWarpPointer(*display, None, window, 0, 0, 0, 0, 50, 40);
        XSetInputFocus(*display, window, RevertToParent, CurrentTime);
        XSync(*display, False);
        usleep(50000);
        while (XPending(*display) > 0) {
            XEvent ignored;
            XNextEvent(*display, &ignored);
        }
        double t0 = now_ms();
        key(*display, XK_Alt_L, XK_p);
        Window prefs = display.WaitForMap("Nimbolo Preferences", 5000);
        if (prefs == 0 || !display.WaitForPixels(prefs, 301, 401, shows_list, 5000)) {
            fprintf(stderr, "bench_applet_figures: no preferences window\n");
            break;
        }
        prefsOpen.push_back(now_ms() - t0);
        usleep(100000);
        XSetInputFocus(*display, prefs, RevertToParent, CurrentTime);
        XSync(*display, False);
        key(*display, 0, XK_Escape);
        usleep(300000);
    }
    printf("Command-P to preferences:   %6.1f ms median (runs: %s)\n", median(prefsOpen),
           runs_text(prefsOpen).c_str());
    printf("peak RSS at the end:        %6.2f MiB\n",
           double(status_value(applet, "VmHWM:")) / 1024);
    stop(applet);
    return 0;
}
