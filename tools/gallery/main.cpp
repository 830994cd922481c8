// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo-gallery: a window that shows what the interface kit draws.
//
//   nimbolo-gallery                    the window on the display (X11 when
//                                      $DISPLAY is set, else off-screen)
//   --page NAME                        a page of widgets instead (see GalleryPages.h)
//   --headless                         off-screen, whatever the environment
//   --screenshot FILE.png              save the window's pixels once drawn, then quit
//   --announce                         print "ready LEFT TOP WIDTH HEIGHT" (the
//                                      window's content on the screen) when
//                                      the first frame is shown
//   --quit-after-first-frame           quit once the first frame is shown
//   --report                           print the time to the first frame and
//                                      the peak memory at exit
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "GalleryPages.h"
#include "GalleryView.h"
#include "app/Application.h"
#include "interface/Window.h"
#include "server/DisplayServer.h"
#include "server/Png.h"

namespace
{

class GalleryWindow : public BWindow
{
public:
    GalleryWindow()
        : BWindow(BRect(80, 60, 499, 349), "Nimbolo Gallery", B_TITLED_WINDOW,
                  B_NOT_ZOOMABLE | B_NOT_RESIZABLE | B_QUIT_ON_WINDOW_CLOSE)
    {
        AddChild(new GalleryView(Bounds()));
    }
};

long peak_rss_kib()
{
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof(line), status) != nullptr) {
        if (strncmp(line, "VmHWM:", 6) == 0)
            kib = strtol(line + 6, nullptr, 10);
    }
    fclose(status);
    return kib;
}

// What the screen shows at the window's frame, pop-up menus and alerts in
// front of it included; on X11 (where the server has no screen of its own)
// the window's pixels.
bool copy_shown(display::DisplayServer* server, int32 id, display::OwnedPixels* pixels)
{
    if (server->Kind() != display::BackendKind::Headless)
        return server->CopyWindow(id, pixels);
    display::OwnedPixels screen;
    if (!server->CopyScreen(&screen))
        return false;
    for (const display::WindowInfo& info : server->Windows()) {
        display::IntRect frame = info.frame & screen.Buffer().Bounds();
        if (info.id != id || !frame.IsValid() || !pixels->Resize(frame.Width(), frame.Height()))
            continue;
        display::PixelBuffer area = screen.Buffer();
        area.bits = area.Row(frame.top) + frame.left;
        area.width = frame.Width();
        area.height = frame.Height();
        pixels->CopyFrom(area, pixels->Buffer().Bounds());
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    bool headless = false;
    bool announce = false;
    bool quitAfterFirst = false;
    bool report = false;
    const char* screenshot = nullptr;
    const char* page = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
            page = argv[++i];
        } else if (strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (strcmp(argv[i], "--announce") == 0) {
            announce = true;
        } else if (strcmp(argv[i], "--quit-after-first-frame") == 0) {
            quitAfterFirst = true;
        } else if (strcmp(argv[i], "--report") == 0) {
            report = true;
        } else if (strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            fprintf(stderr,
                    "usage: nimbolo-gallery [--page NAME] [--headless] [--screenshot FILE.png] "
                    "[--announce] [--quit-after-first-frame] [--report]\npages: %s\n",
                    GalleryPage::Names().c_str());
            return 2;
        }
    }
    if (headless && display::DisplayServer::Start(display::BackendKind::Headless) != B_OK) {
        fprintf(stderr, "nimbolo-gallery: cannot start the off-screen display\n");
        return 1;
    }

    BApplication app("application/x-vnd.Nimbolo-Gallery");
    BWindow* window = page != nullptr ? GalleryPage::Make(page) : new GalleryWindow;
    if (window == nullptr) {
        fprintf(stderr, "nimbolo-gallery: no page \"%s\" (pages: %s)\n", page,
                GalleryPage::Names().c_str());
        return 2;
    }
    int32 id = window->DisplayId();
    bigtime_t shown = system_time();
    window->Show();

    int result = 0;
    std::thread watcher([&] {
        display::DisplayServer* server = display::DisplayServer::Get();
        if (server->WaitForPresented(id, 1, 10000000) != B_OK) {
            fprintf(stderr, "nimbolo-gallery: the window was never shown\n");
            result = 1;
            be_app->PostMessage(B_QUIT_REQUESTED);
            return;
        }
        bigtime_t firstFrame = system_time() - shown;
        if (report)
            printf("first frame: %.2f ms\n", double(firstFrame) / 1000.0);
        server->WaitForIdle(5000000);
        if (screenshot != nullptr) {
            display::OwnedPixels pixels;
            if (!copy_shown(server, id, &pixels) ||
                display::write_png(screenshot, pixels.Buffer(), display::PngAlpha::Opaque) !=
                    B_OK) {
                fprintf(stderr, "nimbolo-gallery: cannot write %s\n", screenshot);
                result = 1;
            }
        }
        if (announce) {
            // The content's frame on the screen, for cropping a screenshot.
            BRect frame = window->Frame();
            printf("ready %d %d %d %d\n", int(frame.left), int(frame.top), int(frame.Width()) + 1,
                   int(frame.Height()) + 1);
            fflush(stdout);
        }
        if (screenshot != nullptr || quitAfterFirst)
            be_app->PostMessage(B_QUIT_REQUESTED);
    });
    app.Run();
    watcher.join();
    display::DisplayServer::Shutdown();
    if (report)
        printf("peak RSS: %ld KiB\n", peak_rss_kib());
    return result;
}
