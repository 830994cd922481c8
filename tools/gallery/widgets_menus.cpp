// SPDX-License-Identifier: GPL-3.0-or-later
// The gallery's pages of menus and alerts, as the applet uses them: the
// weather view's context menu, its dragger, the save question of the
// preferences window and the alert box of alert().
//
//   nimbolo-gallery --page menus   the context menu open over the window
//   nimbolo-gallery --page alert   the save question over the window
//   nimbolo-gallery --page info    the alert box of alert() over the window
//
// In the window: right-click, Control-click or a one-second press on the
// weather tile opens the menu; the buttons open the alerts. What is chosen
// is printed on standard output.
#include <cmath>
#include <cstdio>
#include <memory>

#include "GalleryPages.h"
#include "app/Message.h"
#include "app/MessageRunner.h"
#include "interface/Alert.h"
#include "interface/Button.h"
#include "interface/Dragger.h"
#include "interface/Invoker.h"
#include "interface/PopUpMenu.h"
#include "interface/StringView.h"
#include "interface/Window.h"
#include "server/DisplayServer.h"
#include "support/alert.h"

namespace
{

constexpr uint32 kMsgOpenDemo = four_cc("gopn");
constexpr uint32 kMsgHold = four_cc("ghld");
constexpr uint32 kMsgSaveQuestion = four_cc("gsav");
constexpr uint32 kMsgInfoAlert = four_cc("ginf");
constexpr uint32 kMsgAnswer = four_cc("gans");

struct MenuEntry {
    const char* label; // nullptr: a separator
    uint32 code;
};

// The weather view's context menu.
constexpr MenuEntry kContextMenu[] = {
    {"Deskbar Mode", four_cc("wvid")},
    {nullptr, 0},
    {"About Nimbolo", four_cc("wvab")},
    {"Preferences", four_cc("wvpr")},
    {"Update", four_cc("wvup")},
    {"Info", four_cc("wvif")},
    {nullptr, 0},
    {"Quit", four_cc("wvqu")},
};

enum class Demo { Menu, Alert, Info };

BAlert* save_question()
{
    auto* alert = new BAlert("Nimbolo", "Save Nimbolo Preferences?", "Cancel", "Don't Save", "Save",
                             B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
    alert->SetShortcut(0, B_ESCAPE);
    return alert;
}

// A tile like the applet's weather view: the temperature on the sky's
// colour, the dragger in its corner, the context menu on it.
class WeatherTile : public BView
{
public:
    explicit WeatherTile(BRect frame)
        : BView(frame, "Nimbolo", B_FOLLOW_NONE, B_WILL_DRAW)
        , fMenu(new BPopUpMenu("contextmenu", false, false, B_ITEMS_IN_COLUMN))
    {
        SetViewColor(92, 140, 204);
        for (const MenuEntry& entry : kContextMenu) {
            if (entry.label == nullptr)
                fMenu->AddSeparatorItem();
            else
                fMenu->AddItem(new BMenuItem(entry.label, new BMessage(entry.code)));
        }
        fMenu->ItemAt(0)->SetMarked(true);
        BRect b = Bounds();
        AddChild(new BDragger(BRect(b.right - 7, b.bottom - 7, b.right, b.bottom), this));
    }

    void AttachedToWindow() override { fMenu->SetTargetForItems(Window()); }

    void Draw(BRect) override
    {
        BFont font(be_bold_font);
        font.SetSize(28);
        SetFont(&font);
        SetHighColor(255, 255, 255);
        SetDrawingMode(B_OP_OVER);
        DrawString("17\xc2\xb0", BPoint(14, 42));
        SetFont(be_plain_font);
        DrawString("San Francisco", BPoint(14, 60));
        SetDrawingMode(B_OP_COPY);
    }

    void MouseDown(BPoint where) override
    {
        int32 buttons = 0;
        Window()->CurrentMessage()->FindInt32("buttons", &buttons);
        fHold.reset();
        if (buttons == B_SECONDARY_MOUSE_BUTTON ||
            (buttons == B_PRIMARY_MOUSE_BUTTON && (modifiers() & B_CONTROL_KEY))) {
            OpenMenu(where);
        } else if (buttons == B_PRIMARY_MOUSE_BUTTON) {
            BMessage hold(kMsgHold);
            hold.AddPoint("where", where);
            fHold = std::make_unique<BMessageRunner>(BMessenger(this), hold, 1000000, 1);
        }
    }
    void MouseUp(BPoint) override { fHold.reset(); }
    void MessageReceived(BMessage* message) override
    {
        BPoint where;
        if (message->what == kMsgHold && message->FindPoint("where", &where) == B_OK) {
            fHold.reset();
            OpenMenu(where);
            return;
        }
        BView::MessageReceived(message);
    }

    // Opens the menu at a point of the tile, as the applet does: the 10 × 10
    // click-to-open area at the point, asynchronous.
    void OpenMenu(BPoint where)
    {
        BPoint screen = ConvertToScreen(where);
        fMenu->Go(screen, true, true, BRect(screen, screen + BPoint(9, 9)), true);
    }

    // Where an item will be, in screen coordinates, once the menu opens at
    // the tile's point.
    BPoint ItemCentre(BPoint where, int32 index)
    {
        float width, height;
        fMenu->GetPreferredSize(&width, &height);
        fMenu->ResizeTo(width, height);
        BRect frame = fMenu->ItemAt(index)->Frame();
        return ConvertToScreen(where) + BPoint(std::floor((frame.left + frame.right) / 2),
                                               std::floor((frame.top + frame.bottom) / 2));
    }

private:
    std::unique_ptr<BPopUpMenu> fMenu;
    std::unique_ptr<BMessageRunner> fHold;
};

class MenusWindow : public BWindow
{
public:
    explicit MenusWindow(Demo demo)
        : BWindow(BRect(80, 60, 499, 349), "Nimbolo Menus and Alerts", B_TITLED_WINDOW,
                  B_NOT_ZOOMABLE | B_NOT_RESIZABLE | B_QUIT_ON_WINDOW_CLOSE)
        , fDemo(demo)
    {
        auto* panel = new BView(Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
        panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        AddChild(panel);
        fTile = new WeatherTile(BRect(20, 20, 239, 89));
        panel->AddChild(fTile);
        panel->AddChild(new BStringView(BRect(20, 100, 400, 115), "hint1",
                                        "Right-click, Control-click or hold on the tile"));
        panel->AddChild(new BStringView(BRect(20, 118, 400, 133), "hint2",
                                        "for its menu; drag it by the handle in its corner."));
        auto* question = new BButton(BRect(20, 250, 159, 273), "question", "Save Question",
                                     new BMessage(kMsgSaveQuestion));
        auto* info = new BButton(BRect(170, 250, 289, 273), "info", "Error Alert",
                                 new BMessage(kMsgInfoAlert));
        panel->AddChild(question);
        panel->AddChild(info);
        PostMessage(kMsgOpenDemo);
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kMsgOpenDemo:
            _OpenDemo();
            break;
        case kMsgSaveQuestion:
            _SaveQuestion();
            break;
        case kMsgInfoAlert:
            alert("Error Adding to Deskbar \"%s\"", "No such file or directory");
            break;
        case kMsgAnswer:
            printf("save question: button %d\n", int(message->GetInt32("which", -1)));
            fflush(stdout);
            break;
        default: {
            void* source = nullptr;
            if (message->FindPointer("source", &source) == B_OK) {
                printf("menu: %s\n", static_cast<BMenuItem*>(source)->Label());
                fflush(stdout);
                break;
            }
            BWindow::MessageReceived(message);
            break;
        }
        }
    }

private:
    void _OpenDemo()
    {
        if (fDemo == Demo::Alert) {
            _SaveQuestion();
            return;
        }
        if (fDemo == Demo::Info) {
            _InfoAlert();
            return;
        }
        BPoint where(70, 24);
        // Off-screen, the pointer is put over "Preferences" before the menu
        // opens there, to show the highlight; take-screenshots moves the X
        // pointer onto it.
        display::DisplayServer* server = display::DisplayServer::Get();
        BPoint hover = fTile->ItemCentre(where, 3);
        if (server->Kind() != display::BackendKind::Headless) {
            printf("hover %d %d\n", int(hover.x), int(hover.y));
            fflush(stdout);
        } else {
            display::InputEvent move;
            move.type = display::InputType::MouseMoved;
            move.x = int32(hover.x);
            move.y = int32(hover.y);
            move.when = move.clock = system_time();
            server->Inject(move);
            server->Sync(1000000);
        }
        fTile->OpenMenu(where);
    }

    void _SaveQuestion()
    {
        BAlert* alert = save_question();
        _MoveOver(alert);
        alert->Go(new BInvoker(new BMessage(kMsgAnswer), BMessenger(this)));
    }

    // The box alert() shows, made here so that it can stand over this window.
    void _InfoAlert()
    {
        auto* box = new BAlert(nullptr,
                               "Nimbolo Error: Error Adding to Deskbar \"No such file or "
                               "directory\"",
                               "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
        _MoveOver(box);
        box->Go(nullptr);
    }

    // Over the middle of this window, so that the screenshot holds it.
    void _MoveOver(BWindow* box)
    {
        BRect frame = Frame();
        BRect boxFrame = box->Frame();
        box->MoveTo(std::floor(frame.left + (frame.Width() - boxFrame.Width()) / 2),
                    std::floor(frame.top + (frame.Height() - boxFrame.Height()) / 2 - 20));
    }

    Demo fDemo;
    WeatherTile* fTile = nullptr;
};

const GalleryPage kMenusPage("menus", []() -> BWindow* { return new MenusWindow(Demo::Menu); });
const GalleryPage kAlertPage("alert", []() -> BWindow* { return new MenusWindow(Demo::Alert); });
const GalleryPage kInfoPage("info", []() -> BWindow* { return new MenusWindow(Demo::Info); });

} // namespace
