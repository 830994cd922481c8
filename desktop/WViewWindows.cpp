// SPDX-License-Identifier: GPL-3.0-or-later
// The weather view's other windows: the About box, the information and
// preferences windows opened and brought forward, and the handshakes by
// which the view closes them and asks whether it may go.
#include <cstdio>
#include <memory>

#include "app/Message.h"
#include "app/Messenger.h"
#include "app/QuitSignals.h"
#include "desktop/WDefs.h"
#include "desktop/WInfoWindow.h"
#include "desktop/WPrefsWindow.h"
#include "desktop/WView.h"
#include "interface/Alert.h"
#include "interface/Window.h"
#include "locale/Translate.h"
#include "support/alert.h"

namespace
{

const char kCreditsLine[] = "Copyright 2002 Quarvel";

// Asks the open About box to come to the front.
constexpr uint32 kMsgActivateAbout = four_cc("wvaa");

// The About box: a box of its own, titled as one, not an error's; it
// closes and frees itself when its button is pressed.
class WAboutBox : public BAlert
{
public:
    explicit WAboutBox(const char* text)
        : BAlert(_("About Nimbolo"), text, _("Ok"), nullptr, nullptr, B_WIDTH_AS_USUAL,
                 B_INFO_ALERT)
    {
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kMsgActivateAbout)
            Activate(true);
        else
            BAlert::MessageReceived(message);
    }
};

} // namespace

void WView::_About()
{
    // One box at a time: asked again, the open one comes to the front.
    if (aboutBox != nullptr && aboutBox->IsValid()) {
        aboutBox->SendMessage(kMsgActivateAbout);
        return;
    }
    char text[kAlertTextSize];
    (void)snprintf(text, sizeof(text), "Nimbolo %0.1f\n%s", kNimboloVersion, kCreditsLine);
    auto* box = new WAboutBox(text);
    aboutBox = std::make_unique<BMessenger>(box);
    box->Go(nullptr);
}

void WView::_BringForward()
{
    // The applet's window, then the windows it opened over it.
    if (Window() != nullptr)
        Window()->Activate(true);
    if (infoMessenger != nullptr)
        infoMessenger->SendMessage(kMsgInfoActivate);
    if (prefsMessenger != nullptr)
        prefsMessenger->SendMessage(kMsgPrefsActivate);
}

void WView::OpenPrefs()
{
    if (prefsMessenger != nullptr) {
        prefsMessenger->SendMessage(kMsgPrefsActivate);
        return;
    }
    if (!_Alive())
        return;
    auto* window = new WPrefsWindow(prefs.get(), weather, new BMessenger(this));
    prefsMessenger = std::make_unique<BMessenger>(window);
    window->Show();
}

void WView::OpenInfo()
{
    if (infoMessenger != nullptr) {
        infoMessenger->SendMessage(kMsgInfoActivate);
        return;
    }
    if (!_Alive())
        return;
    auto* window = new WInfoWindow(prefs.get(), weather, new BMessenger(this));
    infoMessenger = std::make_unique<BMessenger>(window);
    window->Show();
}

void WView::ClosePrefs()
{
    if (prefsMessenger == nullptr)
        return;
    BMessage request(kMsgPrefsClose);
    BMessage reply;
    if (prefsMessenger->SendMessage(&request, &reply) != B_OK || reply.what != kMsgPrefsReply)
        (void)fprintf(stderr, "Could not tell WPrefsWindow to close.\n");
    prefsMessenger.reset();
}

void WView::CloseInfo()
{
    if (infoMessenger == nullptr)
        return;
    BMessage request(kMsgInfoClose);
    BMessage reply;
    status_t status = infoMessenger->SendMessage(&request, &reply);
    // A window that is going by itself (it takes no more messages, or
    // drops this one) stores its frame on its way: the application, as it
    // quits, asks every window, and the information window that finds
    // this view going closes on its own.
    bool gone = status == B_BAD_PORT_ID || reply.what == B_NO_REPLY || !infoMessenger->IsValid();
    if ((status != B_OK || reply.what != kMsgInfoReply) && !gone)
        (void)fprintf(stderr, "Could not tell WInfoWindow to close.\n");
    infoMessenger.reset();
}

bool WView::QuitRequested()
{
    // At the session's end (a signal) nobody is there to answer: the
    // preferences window's edits that were not saved go.
    if (prefsMessenger == nullptr || quitting_on_signal())
        return true;
    BMessage query(kMsgPrefsSaved);
    BMessage reply;
    if (prefsMessenger->SendMessage(&query, &reply) != B_OK || reply.what != kMsgPrefsReply) {
        (void)fprintf(stderr, "Could not ask WPrefsWindow if it was saved.\n");
        return true;
    }
    // A reply without the answer counts as not saved.
    bool saved = false;
    if (reply.FindBool("saved", &saved) == B_OK && saved)
        return true;

    int32 button = WPrefsWindow_Dialogue();
    BMessage answer(kMsgPrefsAnswer);
    answer.AddInt32("button", button);
    BMessage verdict;
    if (prefsMessenger->SendMessage(&answer, &verdict, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT) ==
            B_OK &&
        verdict.what == kMsgPrefsReply) {
        bool mayClose = true;
        verdict.FindBool("rtn", &mayClose);
        return mayClose;
    }
    (void)fprintf(stderr, "Could not ask WPrefsWindow if it should be saved.\n");
    return true;
}
