// SPDX-License-Identifier: GPL-3.0-or-later
// Names and message codes that tie the applet's pieces together: the
// application signature, the name of every weather view, the class name of
// its replicant archive, and the four-character codes of the messages that
// pass between the weather view, its window, the information window and
// the preferences window.
#pragma once

#include "support/SupportDefs.h"

constexpr char kAppSignature[] = "application/x-vnd.Quarvel-Nimbolo";
constexpr char kViewName[] = "Nimbolo";
constexpr char kArchiveClassName[] = "WView";

// The version shown in the About box.
constexpr double kNimboloVersion = 1.5;

// To the weather view: menu items, window shortcuts, the view's own timers
// and the update thread.
constexpr uint32 kMsgDeskbarMode = four_cc("wvid");
constexpr uint32 kMsgAbout = four_cc("wvab");
constexpr uint32 kMsgPreferences = four_cc("wvpr");
constexpr uint32 kMsgUpdate = four_cc("wvup");
constexpr uint32 kMsgInfo = four_cc("wvif");
constexpr uint32 kMsgQuit = four_cc("wvqu");
constexpr uint32 kMsgContext = four_cc("wvco");
constexpr uint32 kMsgHasData = four_cc("wvhd");
// The view's own check, every few seconds, for an update that is due after
// a suspend or a jump of the clock, and for a status line that time changed.
constexpr uint32 kMsgCheckDue = four_cc("wvdu");
// Posted by the first drawing of the applet's window: the program's icon
// is made and set once the first frame is on its way.
constexpr uint32 kMsgAppIcon = four_cc("wvic");
// Another start of the program on the same settings (WInstance.h): bring
// the applet's windows to the front.
constexpr uint32 kMsgBringForward = four_cc("wvfw");
// The settings changed in this process: written within the second
// (kMsgSaveSettings), or now (kMsgSaveSettingsNow). kMsgSettingsChanged:
// another program changed the settings file.
constexpr uint32 kMsgSaveSettings = four_cc("wvsv");
constexpr uint32 kMsgSaveSettingsNow = four_cc("wvsn");
constexpr uint32 kMsgSettingsChanged = four_cc("wvst");
// A place of the context menu: show it (int32 "index").
constexpr uint32 kMsgShowPlace = four_cc("wvpl");

// The window's shortcuts, each with the Command key (Alt): the message
// each sends to the view; the context menu shows them beside its items.
struct WShortcut {
    char key;
    uint32 what;
};
constexpr WShortcut kViewShortcuts[] = {
    {'d', kMsgDeskbarMode}, {'a', kMsgAbout},  {'p', kMsgPreferences},
    {'i', kMsgInfo},        {'u', kMsgUpdate}, {'q', kMsgQuit},
};
// The key of the shortcut that sends `what`, 0 for none.
constexpr char shortcut_key(uint32 what)
{
    for (const WShortcut& shortcut : kViewShortcuts) {
        if (shortcut.what == what)
            return shortcut.key;
    }
    return 0;
}

// Between the weather view and the preferences window.
constexpr uint32 kMsgPrefsUpdated = four_cc("wpup");
constexpr uint32 kMsgPrefsClose = four_cc("wpcl");
constexpr uint32 kMsgPrefsSaved = four_cc("wpda");
constexpr uint32 kMsgPrefsAnswer = four_cc("wpha");
constexpr uint32 kMsgPrefsReply = four_cc("wprp");
constexpr uint32 kMsgPrefsActivate = four_cc("wpac");
// The Save button and Command-S.
constexpr uint32 kMsgPrefsSave = 0;

// Between the weather view and the information window.
constexpr uint32 kMsgInfoClose = four_cc("wicl");
constexpr uint32 kMsgInfoReply = four_cc("wirp");
constexpr uint32 kMsgInfoActivate = four_cc("wiac");
constexpr uint32 kMsgInfoUpdate = four_cc("wiup");
// View -> information window, waits: show the record of the pointer
// "record" from now on (another place is shown); reply kMsgInfoReply.
constexpr uint32 kMsgInfoRecord = four_cc("wirc");

// A colour dropped on the view, with "RGBColor" of B_RGB_COLOR_TYPE.
constexpr uint32 kMsgPaste = four_cc("PSTE");
// Asks a replicant shelf to delete the view.
constexpr uint32 kMsgShelfDelete = four_cc("JAHA");

// The answers of the save question, in button order.
enum : int32 {
    kSaveAnswerCancel = 0,
    kSaveAnswerDontSave = 1,
    kSaveAnswerSave = 2,
};
