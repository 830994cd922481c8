// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskbar/TrayToolTip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/Message.h"
#include "app/MessageRunner.h"
#include "interface/ControlLook.h"
#include "interface/Font.h"
#include "interface/InterfaceDefs.h"
#include "interface/Screen.h"
#include "interface/View.h"
#include "interface/Window.h"

namespace deskbar
{

namespace
{

namespace look = BPrivate::look;

// The space between the tip's border and its text.
constexpr float kPadding = 4;
// The gap between the icon and the tip.
constexpr float kIconGap = 2;

struct ToolTipLine {
    std::string text;
    bool bold;
};

// An empty title gives no line. Blank lines inside the text are kept: "a\n\nb" gives three lines,
// but "a\n" only one, since nothing follows the break. An empty result tells Show to open no
// window.
std::vector<ToolTipLine> tool_tip_lines(const std::string& title, const std::string& text)
{
    std::vector<ToolTipLine> lines;
    if (!title.empty())
        lines.push_back({title, true});
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back({text.substr(start, end - start), false});
        start = end + 1;
    }
    return lines;
}

// Show adds these up for the window's height and Draw steps down by them, so the two must keep
// using the same measure and fonts. The sum is rounded up: 9.3 + 2.4 + 0.5 gives 13.
float line_advance(const BFont& font)
{
    font_height height;
    font.GetHeight(&height);
    return std::ceil(height.ascent + height.descent + height.leading);
}

// The tip's lines on the tooltip colours inside a 1-unit outline.
class ToolTipView : public BView
{
public:
    ToolTipView(BRect frame, std::vector<ToolTipLine> lines)
        : BView(frame, "tooltip", B_FOLLOW_ALL, B_WILL_DRAW)
        , fLines(std::move(lines))
    {
        SetViewColor(ui_color(B_TOOL_TIP_BACKGROUND_COLOR));
    }
    void Draw(BRect) override
    {
        BRect bounds = Bounds();
        look::outline(this, bounds, look::dark_shadow());
        SetHighColor(ui_color(B_TOOL_TIP_TEXT_COLOR));
        SetDrawingMode(B_OP_OVER);
        float top = kPadding;
        for (const ToolTipLine& line : fLines) {
            const BFont* font = line.bold ? be_bold_font : be_plain_font;
            SetFont(font);
            font_height height;
            font->GetHeight(&height);
            DrawString(line.text.c_str(), BPoint(kPadding, top + std::ceil(height.ascent) - 1));
            top += line_advance(*font);
        }
    }

private:
    std::vector<ToolTipLine> fLines;
};

class ToolTipWindow : public BWindow
{
public:
    ToolTipWindow(BRect frame, std::vector<ToolTipLine> lines)
        : BWindow(frame, kToolTipTitle, B_NO_BORDER_WINDOW_LOOK, B_TOOL_TIP_WINDOW_FEEL,
                  B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
                      B_NOT_CLOSABLE | B_AVOID_FOCUS)
    {
        AddChild(new ToolTipView(Bounds(), std::move(lines)));
    }
};

} // namespace

// With an icon from 744 to 767 on a screen ending at 767, a tip of height 20 would start at 770
// below it, so it goes above, from 721 to 741, leaving two rows free. The outer max on the left
// edge wins when the tip is wider than the screen.
BRect tool_tip_frame(BRect icon, float width, float height, BRect screen)
{
    float left = std::max(screen.left, std::min(icon.left, screen.right - width));
    float top = icon.bottom + 1 + kIconGap;
    if (top + height > screen.bottom)
        top = std::max(screen.top, icon.top - kIconGap - 1 - height);
    return BRect(left, top, left + width, top + height);
}

TrayToolTip::TrayToolTip(BWindow* owner)
    : fOwner(owner)
{
}

TrayToolTip::~TrayToolTip()
{
    _CloseWindow();
}

void TrayToolTip::PointerMoved()
{
    if (fPressed || IsShown())
        return;
    // Each move replaces the runner and takes a new serial, so a message the old runner had
    // already posted can be told apart.
    BMessage show(kMsgShowToolTip);
    show.AddInt32("serial", ++fSerial);
    fDelay = std::make_unique<BMessageRunner>(BMessenger(fOwner), &show, kToolTipDelay, 1);
}

void TrayToolTip::PointerEntered()
{
    // Must come first: PointerMoved starts no delay while fPressed is set.
    fPressed = false;
    PointerMoved();
}

void TrayToolTip::PointerLeft()
{
    fPressed = false;
    Hide();
}

void TrayToolTip::ButtonPressed()
{
    fPressed = true;
    Hide();
}

// Leaves fPressed alone, so that ButtonPressed can keep the tip away and PointerLeft can allow it
// again.
void TrayToolTip::Hide()
{
    fDelay.reset();
    _CloseWindow();
}

// The runner stays in fDelay after it has fired, which is how its message still counts on arrival.
// Show and Hide drop it, and from then on even the latest serial is refused.
bool TrayToolTip::IsDue(const BMessage* message) const
{
    // Not a delay that was called off, or started again, after it had
    // been posted.
    int32 serial = 0;
    return fDelay != nullptr && !fPressed && message->FindInt32("serial", &serial) == B_OK &&
           serial == fSerial;
}

void TrayToolTip::Show(BRect icon, const std::string& title, const std::string& text)
{
    fDelay.reset();
    if (IsShown() && title == fTitle && text == fText)
        return;
    // Closed before the check for empty lines, so a tip whose words have become empty disappears.
    _CloseWindow();
    fTitle = title;
    fText = text;
    std::vector<ToolTipLine> lines = tool_tip_lines(title, text);
    if (lines.empty())
        return;
    float width = 0;
    float height = 0;
    for (const ToolTipLine& line : lines) {
        const BFont* font = line.bold ? be_bold_font : be_plain_font;
        width = std::max(width, std::ceil(font->StringWidth(line.text.c_str())));
        height += line_advance(*font);
    }
    // Frame extents: the padding on both sides, less the one the
    // right and bottom edges count themselves.
    BRect frame = tool_tip_frame(icon, width + 2 * kPadding - 1, height + 2 * kPadding - 1,
                                 BScreen().Frame());
    // The window runs on its own thread and deletes itself when it quits, so only a messenger is
    // kept, never the pointer.
    auto* window = new ToolTipWindow(frame, std::move(lines));
    fWindow = BMessenger(window);
    window->Show();
}

void TrayToolTip::_CloseWindow()
{
    if (fWindow.IsValid())
        (void)fWindow.SendMessage(B_QUIT_REQUESTED);
    // The quit request is not waited for; clearing the messenger makes IsShown false at once, and
    // a new tip can open while the old window is still closing.
    fWindow = BMessenger();
}

} // namespace deskbar
