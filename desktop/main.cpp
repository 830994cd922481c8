// nimbolo: the weather applet. It takes no arguments; everything it does
// follows from the settings file. In tray mode it only installs the view in
// the tray and ends; otherwise it opens its window and runs until that
// window closes.
#include "app/Application.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "desktop/WWindow.h"
#include "settings/WPrefs.h"

int main()
{
    auto* app = new BApplication(kAppSignature);
    auto* prefs = new WPrefs;
    if (prefs->opInDeskbar) {
        // The tray's view loads its own preferences; this record goes now,
        // before the tray's copy can change the file.
        delete prefs;
        if (WView::IsInDeskbar())
            WView::RemoveFromDeskbar();
        WView::AddToDeskbar();
        app->PostMessage(B_QUIT_REQUESTED);
    } else {
        auto* window = new WWindow(prefs);
        window->Show();
    }
    app->Run();
    delete app;
    return 0;
}
