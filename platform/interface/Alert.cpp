// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Alert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "app/Message.h"
#include "interface/AlertIcons.h"
#include "interface/Button.h"
#include "interface/ControlLook.h"
#include "interface/Invoker.h"
#include "interface/ModalWait.h"
#include "interface/TextView.h"
#include "locale/Translate.h"
#include "server/DisplayServer.h"
#include "support/alert.h"

namespace BPrivate
{

// What Go() waits for; shared, as the alert is gone by the time it returns.
struct AlertResult {
    // Guards `index` and `done`, which the window's thread writes and the thread in Go() reads.
    std::mutex lock;
    std::condition_variable changed;
    // A condition variable may wake without cause, so the waiter tests this flag and does not
    // trust the wakeup.
    bool done = false;
    // Stays -1 when the alert ends without a button having been chosen.
    int32 index = -1;
};

} // namespace BPrivate

namespace
{

namespace look = BPrivate::look;

constexpr uint32 kMsgButton = four_cc("_ABT");

constexpr float kMargin = 12;
constexpr float kStripeWidth = 30;
constexpr float kIconLeft = 18;
constexpr float kIconTop = 12;
constexpr float kTextLeftBesideIcon = kIconLeft + BPrivate::kAlertIconSize + 14;
constexpr float kTextWidth = 260;
constexpr float kButtonGap = 10;
// Takes the place of one kButtonGap, it is not added to it.
constexpr float kOffsetGap = 26; // before the last buttons, with B_OFFSET_SPACING
constexpr float kButtonsBelowText = 14;
constexpr float kLabelPadding = 20; // as the buttons measure it

// The background: the panel, the darker stripe and the icon on it.
class AlertView final : public BView
{
public:
    // Without an icon the stripe is left out as well; _Init() then starts the text at the plain
    // margin.
    AlertView(BRect frame, std::unique_ptr<BBitmap> icon)
        : BView(frame, "alert", B_FOLLOW_ALL, B_WILL_DRAW)
        , fIcon(std::move(icon))
    {
        SetViewColor(look::panel());
    }

    void Draw(BRect) override
    {
        BRect bounds = Bounds();
        if (fIcon != nullptr) {
            BRect stripe = bounds;
            // Edges are inclusive, so 30 columns end at left + 29.
            stripe.right = stripe.left + kStripeWidth - 1;
            SetHighColor(tint_color(look::panel(), B_DARKEN_1_TINT));
            FillRect(stripe);
            SetDrawingMode(B_OP_ALPHA);
            SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
            DrawBitmap(fIcon.get(), BPoint(kIconLeft, kIconTop));
            // Blending is for the icon alone; the edges below are drawn in plain copy mode again.
            SetDrawingMode(B_OP_COPY);
        }
        // The frame of a raised panel, as the menus have: it sets the box
        // apart also where no window manager draws a border.
        look::edge(this, bounds, look::dark_shadow(), look::dark_shadow());
        bounds.InsetBy(1, 1);
        look::bevel(this, bounds, look::Bevel::Raised);
    }

private:
    std::unique_ptr<BBitmap> fIcon;
};

} // namespace

BAlert::BAlert(const char* title, const char* text, const char* button1, const char* button2,
               const char* button3, button_width width, alert_type type)
    : BAlert(title, text, button1, button2, button3, width, B_EVEN_SPACING, type)
{
}

// The frame is only a placeholder. _Init() computes the real size from the text and the buttons,
// then centres the window.
BAlert::BAlert(const char* title, const char* text, const char* button1, const char* button2,
               const char* button3, button_width width, button_spacing spacing, alert_type type)
    : BWindow(BRect(100, 100, 409, 199), title != nullptr ? title : "", B_MODAL_WINDOW,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_NOT_CLOSABLE)
    , fType(type)
{
    const char* labels[3] = {button1, button2, button3};
    _Init(text, labels, width, spacing, type);
}

// An alert destroyed unanswered still gives its answer, as if Escape had been pressed, or a thread
// waiting in Go() would never wake. No Quit() here, as the window is already going.
BAlert::~BAlert()
{
    if (!fDone)
        _Done(_ButtonForKey(B_ESCAPE), false);
}

// Works in a fixed order: measure the buttons, derive the window's width, let the text wrap to it,
// derive the height, and only then place the buttons.
void BAlert::_Init(const char* text, const char* const labels[3], button_width width,
                   button_spacing spacing, alert_type type)
{
    std::unique_ptr<BBitmap> icon = BPrivate::make_alert_icon(type);
    // Must be decided before the icon is moved into the view on the next line, after which the
    // pointer is null.
    float textLeft = icon != nullptr ? kTextLeftBesideIcon : kMargin;
    auto* background = new AlertView(Bounds(), std::move(icon));
    AddChild(background);

    // The buttons, in order; a missing label ends the row.
    float widths[3] = {};
    float buttonHeight = 0;
    for (int32 i = 0; i < 3 && labels[i] != nullptr; i++) {
        auto* message = new BMessage(kMsgButton);
        message->AddInt32("which", i);
        auto* button = new BButton(BRect(0, 0, 0, 0), "_b_", labels[i], message,
                                   B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
        float preferredWidth, preferredHeight;
        button->GetPreferredSize(&preferredWidth, &preferredHeight);
        // Widths are kept as the views count them, right minus left, which is one less than the
        // pixels covered. Hence the "+ 1" when the row is summed.
        widths[i] = width == B_WIDTH_FROM_LABEL
                        ? std::ceil(button->StringWidth(labels[i])) + kLabelPadding
                        : preferredWidth;
        buttonHeight = std::max(buttonHeight, preferredHeight);
        fButtons[i] = button;
        fButtonCount++;
    }
    if (width == B_WIDTH_FROM_WIDEST) {
        // Without buttons the range is empty and max_element returns `widths` itself, whose first
        // entry is 0, so this does no harm.
        float widest = *std::max_element(widths, widths + fButtonCount);
        std::fill(widths, widths + fButtonCount, widest);
    }
    // Two buttons of width 74 need 75 + 75 + 10 = 160 pixels; offset spacing widens the gap from
    // 10 to 26 and the row to 176.
    float row = 0;
    for (int32 i = 0; i < fButtonCount; i++)
        row += widths[i] + 1 + (i > 0 ? kButtonGap : 0);
    bool offset = spacing == B_OFFSET_SPACING && fButtonCount > 1;
    if (offset)
        row += kOffsetGap - kButtonGap;

    // The window: the text's usual width, or wider for the buttons.
    float windowWidth = std::max(textLeft + kTextWidth, textLeft + row) + kMargin;
    float textWidth = windowWidth - textLeft - kMargin;
    fTextView = new BTextView(BRect(textLeft, kMargin, textLeft + textWidth - 1, kMargin + 20),
                              "_tv_", BRect(0, 0, textWidth - 1, 20), B_FOLLOW_LEFT | B_FOLLOW_TOP,
                              B_WILL_DRAW);
    fTextView->MakeEditable(false);
    fTextView->MakeSelectable(false);
    fTextView->SetViewColor(look::panel());
    fTextView->SetLowColor(look::panel());
    fTextView->SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
    fTextView->SetText(text != nullptr ? text : "");
    float textHeight = fTextView->TextHeight(0, fTextView->CountLines() - 1);
    // An empty text may have no height; the lower bound keeps the view's extent from becoming
    // negative.
    fTextView->ResizeTo(textWidth - 1, std::max(textHeight, 1.0f) - 1);
    background->AddChild(fTextView);

    float contentBottom = kMargin + textHeight;
    // The text starts further right than the margin only when there is an icon; the buttons must
    // then clear the icon too, however short the text is.
    if (textLeft > kMargin)
        contentBottom = std::max(contentBottom, kIconTop + BPrivate::kAlertIconSize);
    float buttonTop = contentBottom + kButtonsBelowText;
    float windowHeight = buttonTop + buttonHeight + 1 + kMargin;
    // Done before the buttons are added: they follow the right and bottom edges, so a later resize
    // would shift them from their computed places.
    ResizeTo(windowWidth - 1, windowHeight - 1);

    // Right to left from the last button; with offset spacing the first
    // one stands at the left edge of the text.
    float right = windowWidth - 1 - kMargin;
    for (int32 i = fButtonCount - 1; i >= 0; i--) {
        BButton* button = fButtons[i];
        float left = (offset && i == 0) ? textLeft : right - widths[i];
        button->MoveTo(left, buttonTop);
        button->ResizeTo(widths[i], buttonHeight);
        right = left - kButtonGap - 1;
    }
    // Added left to right: the keyboard walks them in that order.
    for (int32 i = 0; i < fButtonCount; i++)
        background->AddChild(fButtons[i]);
    if (fButtonCount > 0)
        fButtons[fButtonCount - 1]->MakeDefault(true);
    CenterOnScreen();
}

// A key may be set for a place that has no button; _ButtonForKey() looks only at existing buttons.
// Key 0 removes a shortcut.
void BAlert::SetShortcut(int32 index, char key)
{
    if (index >= 0 && index < 3)
        fKeys[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
    return index >= 0 && index < 3 ? fKeys[index] : 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
    return index >= 0 && index < fButtonCount ? fButtons[index] : nullptr;
}

// Blocks until _Done() has stored the answer. An alert can be started once, by either Go(); a
// second call returns -1 at once.
int32 BAlert::Go()
{
    if (fStarted)
        return -1;
    fStarted = true;
    auto result = std::make_shared<BPrivate::AlertResult>();
    // Set before Show(), because the window's thread may deliver the answer as soon as the alert
    // is visible.
    fResult = result;
    Show();
    // From here on the alert may be gone at any moment.
    std::unique_lock<std::mutex> lock(result->lock);
    BPrivate::wait_modal(lock, result->changed, [&] { return result->done; });
    return result->index;
}

// Returns at once and takes over the invoker in every case, also when it refuses the call. A null
// invoker is allowed and means that nobody is told.
status_t BAlert::Go(BInvoker* invoker)
{
    if (fStarted) {
        delete invoker;
        return B_NOT_ALLOWED;
    }
    fStarted = true;
    fInvoker.reset(invoker);
    Show();
    return B_OK;
}

int32 BAlert::_ButtonForKey(uint8 key) const
{
    for (int32 i = 0; i < fButtonCount; i++) {
        // Taken as unsigned, since tolower() is not defined for negative values other than EOF.
        uint8 mapped = uint8(fKeys[i]);
        if (mapped != 0 && tolower(mapped) == tolower(key))
            return i;
    }
    // Escape answers an alert with a single button. With several it means nothing unless a
    // shortcut is set for it, and the result is -1.
    if (key == B_ESCAPE && fButtonCount == 1)
        return 0;
    return -1;
}

// Shortcuts are looked up before the focused view gets the key. Keys that match none go the usual
// way.
void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_KEY_DOWN && !fDone) {
        const char* bytes = "";
        int32 modifiers = 0;
        message->FindString("bytes", &bytes);
        message->FindInt32("modifiers", &modifiers);
        // Shift is not among these, and case is ignored in the lookup, so a shifted letter works
        // too.
        bool plain = !(modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY));
        // Exactly one byte: characters that take several bytes in UTF-8 can never be shortcuts.
        if (plain && bytes[0] != '\0' && bytes[1] == '\0') {
            int32 index = _ButtonForKey(uint8(bytes[0]));
            if (index >= 0) {
                _Done(index, true);
                return;
            }
        }
    }
    BWindow::DispatchMessage(message, handler);
}

void BAlert::MessageReceived(BMessage* message)
{
    int32 index;
    if (message->what == kMsgButton && message->FindInt32("which", &index) == B_OK) {
        _Done(index, true);
        return;
    }
    BWindow::MessageReceived(message);
}

bool BAlert::QuitRequested()
{
    // Passes false, as returning true already lets the caller quit the window.
    if (!fDone)
        _Done(_ButtonForKey(B_ESCAPE), false);
    return true;
}

// Every way out of the alert ends here, and fDone lets only the first one give an answer: after a
// click, the destructor's own attempt does nothing.
void BAlert::_Done(int32 index, bool quit)
{
    if (fDone)
        return;
    fDone = true;
    if (fInvoker != nullptr && fInvoker->Message() != nullptr && index >= 0) {
        // "which" goes into a copy, so the invoker's own message stays as its owner made it. With
        // index -1 no message is sent.
        BMessage copy(*fInvoker->Message());
        copy.AddInt32("which", index);
        fInvoker->Invoke(&copy);
    }
    if (fResult != nullptr) {
        {
            // The inner block releases the lock before the notification, so the woken thread does
            // not run straight into it.
            std::lock_guard<std::mutex> lock(fResult->lock);
            fResult->index = index;
            fResult->done = true;
        }
        fResult->changed.notify_all();
    }
    // Comes last, as the alert may not outlive it.
    if (quit)
        Quit();
}

// --- The alert box sink of alert() ---

namespace
{

alert_sink gConsoleSink = nullptr; // the sink ours replaced

// A display is available when a display server runs, or when one can
// connect to $DISPLAY; otherwise nothing would ever show the box.
bool display_available()
{
    if (display::DisplayServer::Running())
        return true;
    const char* name = getenv("DISPLAY");
    return name != nullptr && name[0] != '\0';
}

// Must not wait for the user: alert() may be called on any thread, and the box is left to answer
// for itself.
void alert_box_sink(const char* text)
{
    if (!display_available()) {
        gConsoleSink(text);
        return;
    }
    // Nobody looks at the headless screen: the console keeps a copy.
    if (display::DisplayServer::Get()->Kind() == display::BackendKind::Headless)
        gConsoleSink(text);
    // Not deleted here: the box quits by itself once it has been answered.
    auto* box =
        new BAlert(nullptr, text, _("Ok"), nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    box->Go(nullptr);
}

// Every program that has alert boxes shows alert() in them.
const bool gAlertSinkInstalled = [] {
    // Runs while the program is being initialised. gConsoleSink has its constant null before that,
    // so the sink stored here is not overwritten afterwards.
    gConsoleSink = set_alert_sink(alert_box_sink);
    return true;
}();

} // namespace
