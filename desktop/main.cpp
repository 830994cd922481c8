// SPDX-License-Identifier: GPL-3.0-or-later
// nimbolo: the weather applet. Apart from --verbose, --help and --version it
// takes no arguments; everything it does follows from the settings file. In tray
// mode it only installs the view in the tray and ends; otherwise it opens
// its window and runs until that window closes. The tray and the desktop
// start the same program file with a host argument of their own to hold a
// view of it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "accessibility/AccessibleBridge.h"
#include "app/Application.h"
#include "app/Messenger.h"
#include "app/QuitSignals.h"
#include "deskbar/Deskbar.h"
#include "deskbar/Shelf.h"
#include "desktop/WCommandLine.h"
#include "desktop/WDefs.h"
#include "desktop/WInstance.h"
#include "desktop/WPictures.h"
#include "desktop/WView.h"
#include "desktop/WWindow.h"
#include "kernel/OS.h"
#include "locale/Translate.h"
#include "server/DisplayServer.h"
#include "settings/WPrefs.h"

namespace
{

// The program's windows need an X display. Without one they would live in
// memory only, where nobody sees or closes them, and the lock on the
// settings would make every later start hand over to that invisible copy.
// Says why there is none on stderr.
bool display_opens()
{
    const char* name = getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        (void)fputs(_("nimbolo: no X display to show the windows on (DISPLAY is not set)\n"),
                    stderr);
        return false;
    }
    // Waits for the connection Prepare started (B_BUSY: it is open).
    status_t status = display::DisplayServer::Start(display::BackendKind::X11);
    if (status != B_OK && status != B_BUSY) {
        // TRANSLATORS: %s is the display's name (":0").
        (void)fprintf(stderr, _("nimbolo: cannot open the X display \"%s\"\n"), name);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    start_translations();
    {
        // The tray icon's host process is read by screen readers too: its
        // window, described by the tooltip's words. Off again once the
        // host has ended.
        struct Readers {
            bool on;
            ~Readers()
            {
                if (on)
                    accessibility::stop_accessibility();
            }
        } readers{argc > 1 && strcmp(argv[1], kDeskbarHostArgument) == 0 &&
                  accessibility::start_accessibility(kViewName) == B_OK};
        if (int status = 0; run_deskbar_host_if_asked(argc, argv, &status) ||
                            run_shelf_host_if_asked(argc, argv, &status))
            return status;
    }
    Diagnostics diagnostics;
    if (int status = 0; handle_command_line(argc, argv, stdout, stderr, &status, &diagnostics) ==
                        CommandLineAction::Exit)
        return status;
    if (diagnostics == Diagnostics::Written)
        write_diagnostics();
    // The X connection is made on the display's thread while this one
    // reads the pictures and the font.
    display::DisplayServer::Prepare();
    // However main returns, the connection has been made by then.
    struct AwaitDisplay {
        ~AwaitDisplay() { display::DisplayServer::AwaitPrepared(); }
    } awaitDisplay;
    // The pictures and the font are read while the display connects; the
    // tray's view reads them in its own process, but reading them here
    // costs no time, since the connection is waited for next.
    read_view_files_ahead();
    // Before the lock: a start that cannot show anything must not hold it.
    if (!display_opens())
        return 1;
    // One applet per settings directory: a second start brings the first
    // one's windows forward instead.
    WInstance instance;
    switch (instance.Claim()) {
    case InstanceClaim::HandedOver:
        return 0;
    case InstanceClaim::NoAnswer:
        (void)fputs(_("nimbolo: another nimbolo runs on these settings but does not answer\n"),
                    stderr);
        return 1;
    case InstanceClaim::First:
    case InstanceClaim::Failed:
        break;
    }
    auto* app = new BApplication(kAppSignature);
    // The session's end (SIGTERM, SIGHUP) and Control-C quit as Quit does.
    (void)quit_on_signals();
    // A view dragged out of the window by its handle goes to the desktop.
    install_desktop_shelf();
    auto* prefs = new WPrefs;
    thread_id windowThread = B_ERROR;
    if (prefs->opInDeskbar) {
        // The tray's view loads its own preferences; this record goes now,
        // before the tray's copy can change the file.
        delete prefs;
        // The tray keeps its one item by itself (the old one is replaced).
        instance.Release();
        if (WView::IsInDeskbar())
            WView::RemoveFromDeskbar();
        WView::AddToDeskbar();
        // An error box of the steps above stays until it is read; the
        // process ends once the last one is closed.
        BApplication::WaitForWindowsToEnd(B_ERROR);
        app->PostMessage(B_QUIT_REQUESTED);
    } else {
        auto* window = new WWindow(prefs);
        window->Show();
        windowThread = window->Thread();
        // Without a runtime directory the applet runs alone, unguarded.
        (void)instance.Serve(BMessenger(window->view));
    }
    // Readers find the windows once the desktop says they are wanted; the
    // asking is done off this thread.
    (void)accessibility::start_accessibility("Nimbolo");
    app->Run();
    // Run returns as soon as the window has agreed to close; its thread
    // then still releases the view, which writes the settings file. An
    // error box shown while the window closed (a failed switch to the tray)
    // stays until it is read.
    BApplication::WaitForWindowsToEnd(windowThread);
    accessibility::stop_accessibility();
    // The settings are written: a new start may have them now.
    instance.Release();
    delete app;
    return 0;
}
