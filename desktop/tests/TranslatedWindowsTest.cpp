// SPDX-License-Identifier: GPL-3.0-or-later
// The information window, the preferences window and the alert boxes in
// a language whose texts
// are far longer than the English: a pseudo-translation of every text the
// sources mark (xgettext, tools/pseudo-translate, msgfmt, made by the test
// into a folder of its own), shown on a private X server at 1x and 2x.
// Every label, tab and button is as wide as its text, and the X server's
// pixels show each text drawn whole.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

#include "desktop/WInfoWindow.h"
#include "desktop/WPrefsPlaces.h"
#include "desktop/WPrefsWindow.h"
#include "desktop/tests/AppletTestSupport.h"
#include "interface/Alert.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/MenuField.h"
#include "interface/MenuItem.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/tests/X11TestSupport.h"
#include "interface/TextControl.h"
#include "locale/Translate.h"
#include "settings/WLocator.h"
#include "storage/tests/TempDir.h"

namespace applet
{
namespace
{

// The folders whose texts the windows show.
const char* const kSourceFolders[] = {"desktop", "platform/interface", "platform/support",
                                      "weather", "settings"};

// A catalogue of language "xx" in a temporary folder: every marked text
// of the sources, about 1.6 times as long and accented.
class PseudoCatalogue
{
public:
    // Fails the test when a tool is missing or refuses.
    void Make()
    {
        std::string pot = fDir.File("nimbolo.pot");
        std::vector<std::string> extract = {"xgettext",  "--from-code=UTF-8", "-k_", "-kN_",
                                            "-kC_:1c,2", "-kP_:1,2",          "-o",  pot};
        for (const char* folder : kSourceFolders) {
            for (const auto& entry : std::filesystem::directory_iterator(
                     std::string(NIMBOLO_SOURCE_DIR) + "/" + folder)) {
                if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h")
                    extract.push_back(entry.path().string());
            }
        }
        ASSERT_TRUE(test::program_exists("xgettext")) << "gettext is not installed";
        ASSERT_EQ(test::run_program(extract), 0) << "xgettext failed";
        std::string po = fDir.File("xx.po");
        ASSERT_EQ(test::run_program({NIMBOLO_PSEUDO_TRANSLATE, pot, po}), 0)
            << "tools/pseudo-translate failed";
        std::filesystem::create_directories(fDir.File("xx/LC_MESSAGES"));
        ASSERT_EQ(
            test::run_program({"msgfmt", "-c", "-o", fDir.File("xx/LC_MESSAGES/nimbolo.mo"), po}),
            0)
            << "msgfmt refused the pseudo-translation";
    }

    // The process's texts from now on in "xx" (gettext needs a locale
    // other than C for LANGUAGE to count).
    void Use()
    {
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("LANGUAGE", "xx", 1);
        start_translations();
        bindtextdomain(kTextDomain, fDir.Path().c_str());
    }

    ~PseudoCatalogue()
    {
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
    }

private:
    TempDir fDir;
};

// The X server's pixels of a rectangle of the screen, 0xRRGGBB.
struct Shot {
    display::IntRect area;
    std::vector<uint32> pixels;

    bool Dark(int32 x, int32 y) const
    {
        if (!area.Contains(x, y))
            return false;
        uint32 p = pixels[size_t((y - area.top) * area.Width() + (x - area.left))];
        return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 3 * 110;
    }
    // Text on a face: dark pixels and light ones in `box` (a window not
    // drawn yet is black or white all over).
    bool HasText(display::IntRect box) const
    {
        bool dark = false, light = false;
        for (int32 y = box.top; y <= box.bottom; y++) {
            for (int32 x = box.left; x <= box.right; x++)
                (Dark(x, y) ? dark : light) = true;
        }
        return dark && light;
    }
    // The leftmost and rightmost columns with a dark pixel in `box`
    // (screen pixels); right < left when there is none.
    std::pair<int32, int32> InkColumns(display::IntRect box) const
    {
        int32 left = box.right + 1;
        int32 right = box.left - 1;
        for (int32 y = box.top; y <= box.bottom; y++) {
            for (int32 x = box.left; x <= box.right; x++) {
                if (Dark(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return {left, right};
    }
};

// The window of a class that has shown a frame, or nullptr.
template <typename Window>
Window* drawn_window()
{
    for (int32 i = 0; i < BApplication::CountWindows(); i++) {
        auto* window = dynamic_cast<Window*>(BApplication::WindowAt(i));
        if (window != nullptr && frames_of(window) > 0)
            return window;
    }
    return nullptr;
}

// A text of the catalogue: the pseudo-translation has an accent in each.
bool translated(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

Shot screenshot(Display* x, display::IntRect area)
{
    Shot shot{area, {}};
    XSync(x, False);
    XImage* image = XGetImage(x, DefaultRootWindow(x), area.left, area.top, unsigned(area.Width()),
                              unsigned(area.Height()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return shot;
    for (int32 row = 0; row < area.Height(); row++) {
        for (int32 column = 0; column < area.Width(); column++)
            shot.pixels.push_back(uint32(XGetPixel(image, column, row)) & 0xffffff);
    }
    XDestroyImage(image);
    return shot;
}

// What a text in a view needs and where the view is, in screen pixels.
struct Measured {
    std::string text;
    float textWidth;  // units
    float frameWidth; // units
    display::IntRect pixels;
};

// The view's rectangle (units, in its own coordinates) on the screen.
display::IntRect screen_pixels(BView* view, BRect rect)
{
    BRect screen = view->ConvertToScreen(rect);
    display::Scale scale = DisplayServer::Get()->DisplayScale();
    return display::IntRect{scale.Edge(int32(std::floor(screen.left))),
                            scale.Edge(int32(std::floor(screen.top))),
                            scale.Edge(int32(std::floor(screen.right)) + 1) - 1,
                            scale.Edge(int32(std::floor(screen.bottom)) + 1) - 1};
}

Measured measure(BView* view, const char* text, BRect rect)
{
    return Measured{text, view->StringWidth(text), rect.Width() + 1, screen_pixels(view, rect)};
}

// A text fits when its frame holds its width, and the pixels show it whole:
// its ink spans the text's width (less the glyphs' side bearings) inside
// `inkArea`, which holds the frame and what lies beside it.
void expect_drawn_whole(const Shot& shot, const Measured& m, display::IntRect inkArea)
{
    SCOPED_TRACE(m.text);
    EXPECT_LE(m.textWidth, m.frameWidth) << "the frame is narrower than its text";
    float scale = DisplayServer::Get()->DisplayScale().Factor();
    auto [left, right] = shot.InkColumns(inkArea);
    ASSERT_LE(left, right) << "the text is not drawn";
    EXPECT_GE(left, m.pixels.left) << "ink left of the frame";
    EXPECT_LE(right, m.pixels.right) << "ink right of the frame";
    EXPECT_GE(float(right - left + 1), (m.textWidth - 4) * scale) << "the text is cut";
}

class TranslatedWindowsTest : public AppletTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(fCatalogue.Make());
        fCatalogue.Use();
        ASSERT_STRNE(_("Temperature:"), "Temperature:") << "the catalogue is not used";
        ASSERT_NO_FATAL_FAILURE(test::start_private_x("1600x1200x24", &fXvfb, &fX));
        // The scale as xrdb sets it for a display of 96 or 192 dpi.
        std::string resources = "Xft.dpi:\t" + std::to_string(96 * GetParam()) + "\n";
        XChangeProperty(fX, DefaultRootWindow(fX), XInternAtom(fX, "RESOURCE_MANAGER", False),
                        XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.c_str()),
                        int(resources.size()));
        XSync(fX, False);
        ASSERT_EQ(DisplayServer::Start(display::BackendKind::X11), B_OK);
        ASSERT_EQ(DisplayServer::Get()->DisplayScale().Factor(), float(GetParam()));
    }
    void TearDown() override
    {
        AppletTest::TearDown();
        DisplayServer::Shutdown();
        if (fX != nullptr)
            XCloseDisplay(fX);
        fXvfb.reset();
    }

    // The window's pixels once it has drawn (`drawn` says when).
    template <typename Drawn>
    Shot ShotOf(BWindow* window, Drawn drawn)
    {
        display::IntRect frame;
        for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
            if (info.id == window->DisplayId())
                frame = info.frame;
        }
        // Drawn, and the same twice over: not caught halfway through.
        Shot shot;
        EXPECT_TRUE(eventually([&] {
            Shot last = std::move(shot);
            shot = screenshot(fX, frame);
            return drawn(shot) && shot.pixels == last.pixels;
        })) << "the window was never drawn";
        return shot;
    }

    // The alert's buttons, each with its label drawn whole inside it.
    void ExpectButtonsFit(BAlert* alert)
    {
        std::vector<Measured> buttons;
        display::IntRect window;
        ASSERT_TRUE(with_locked(alert, [&] {
            window = screen_pixels(alert->ChildAt(0), alert->ChildAt(0)->Bounds());
            for (int32 i = 0; alert->ButtonAt(i) != nullptr; i++) {
                BButton* button = alert->ButtonAt(i);
                buttons.push_back(measure(button, button->Label(), button->Bounds()));
            }
        }));
        ASSERT_FALSE(buttons.empty());
        float scale = DisplayServer::Get()->DisplayScale().Factor();
        // Inside the frame and bevel (3 units a side), the face and the label.
        auto face = [scale](display::IntRect b) {
            int32 inset = int32(std::ceil(4 * scale));
            return display::IntRect{b.left + inset, b.top + inset, b.right - inset,
                                    b.bottom - inset};
        };
        Shot shot =
            ShotOf(alert, [&](const Shot& s) { return s.HasText(face(buttons.back().pixels)); });
        for (const Measured& button : buttons) {
            EXPECT_GE(button.pixels.left, window.left) << button.text << " begins off the box";
            EXPECT_LE(button.pixels.right, window.right) << button.text << " ends off the box";
            expect_drawn_whole(shot, button, face(button.pixels));
        }
    }

    PseudoCatalogue fCatalogue;
    std::unique_ptr<test::Xvfb> fXvfb;
    Display* fX = nullptr;
};

TEST_P(TranslatedWindowsTest, TheInformationWindowsLabelsAndTabsHoldTheirTexts)
{
    // Stored as narrow as the window may be: it grows for its texts.
    WPrefs* prefs = MakePrefs();
    prefs->opInfoRect = BRect(100, 100, 360, 334);
    OpenApplet(prefs);
    ASSERT_TRUE(WaitForReport(9));
    Send(kMsgInfo);
    WInfoWindow* info = nullptr;
    ASSERT_TRUE(eventually([&] { return (info = drawn_window<WInfoWindow>()) != nullptr; }))
        << "the information window did not open";
    test::wait_idle();

    std::vector<Measured> labels, tabs;
    std::vector<display::IntRect> gaps; // from the page's edge to the label's value
    ASSERT_TRUE(with_locked(info, [&] {
        BView* page = info->tabView->ViewForTab(0);
        const BStringView* const values[] = {
            info->locationText, info->timeText,    info->tempText,  info->feelsText, info->dewText,
            info->skyText,      info->condText,    info->windText,  info->visText,   info->presText,
            info->humText,      info->sunriseText, info->sunsetText};
        for (int32 i = 0; i < page->CountChildren(); i++) {
            auto* label = dynamic_cast<BStringView*>(page->ChildAt(i));
            if (label == nullptr || label->IsHidden() ||
                std::find(std::begin(values), std::end(values), label) != std::end(values))
                continue;
            // Its value: the view that begins after it on its row.
            BRect row = label->Frame();
            float valueLeft = page->Bounds().right;
            for (int32 j = 0; j < page->CountChildren(); j++) {
                BView* other = page->ChildAt(j);
                if (other != label && other->Frame().top == row.top &&
                    other->Frame().left > row.left)
                    valueLeft = std::min(valueLeft, other->Frame().left);
            }
            EXPECT_LT(row.right, valueLeft) << label->Text() << " runs into its value";
            labels.push_back(measure(label, label->Text(), label->Bounds()));
            gaps.push_back(screen_pixels(
                page, BRect(page->Bounds().left, row.top, valueLeft - 1, row.bottom)));
        }
        for (int32 i = 0; i < info->tabView->CountTabs(); i++) {
            BRect frame = info->tabView->TabFrame(i);
            tabs.push_back(measure(info->tabView, info->tabView->TabAt(i)->Label(), frame));
            // The tab view reaches a unit past the window's edges.
            EXPECT_LE(frame.right, info->tabView->Bounds().right - 1)
                << info->tabView->TabAt(i)->Label() << " is cut by the window's edge";
        }
        EXPECT_GE(labels.size(), 10u) << "the rows' labels";
    }));
    Shot shot = ShotOf(info, [&](const Shot& s) { return s.HasText(gaps.back()); });
    for (size_t i = 0; i < labels.size(); i++) {
        EXPECT_TRUE(translated(labels[i].text)) << labels[i].text << " is not looked up";
        expect_drawn_whole(shot, labels[i], gaps[i]);
    }
    for (const Measured& tab : tabs) {
        // The label between the tab's slanted edges.
        display::IntRect inside = tab.pixels;
        int32 edge = int32(std::ceil(3 * DisplayServer::Get()->DisplayScale().Factor()));
        inside.left += edge;
        inside.right -= edge;
        inside.top += edge;
        inside.bottom -= edge;
        EXPECT_TRUE(translated(tab.text)) << tab.text << " is not looked up";
        expect_drawn_whole(shot, tab, inside);
    }
    Send(kMsgInfoClose);
}

TEST_P(TranslatedWindowsTest, ThePreferencesWindowsControlsHoldTheirTexts)
{
    // Stored as narrow as the window may be: it grows for its texts.
    WPrefs* prefs = MakePrefs();
    prefs->opPrefRect = BRect(20, 20, 380, 600);
    OpenApplet(prefs);
    Send(kMsgPreferences);
    WPrefsWindow* window = nullptr;
    ASSERT_TRUE(eventually([&] { return (window = drawn_window<WPrefsWindow>()) != nullptr; }))
        << "the preferences window did not open";
    // The longest words of a failure to locate, under their button.
    BMessage failure(kMsgLocateFailed);
    failure.AddString("text", locate_failure_text(WLocateFailure::NoFix, kLocateTimeout));
    ASSERT_EQ(BMessenger(window).SendMessage(&failure), B_OK);
    test::wait_idle();

    std::vector<Measured> faces, texts;
    std::vector<display::IntRect> faceAreas, textAreas;
    float scale = DisplayServer::Get()->DisplayScale().Factor();
    int32 inset = int32(std::ceil(4 * scale));
    int buttons = 0;
    ASSERT_TRUE(with_locked(window, [&] {
        BView* background = window->ChildAt(0);
        BRect inside = background->Bounds();
        std::vector<BView*> shown;
        for (int32 i = 0; i < background->CountChildren(); i++) {
            BView* view = background->ChildAt(i);
            if (!view->IsHidden())
                shown.push_back(view);
        }
        for (BView* view : shown) {
            BRect frame = view->Frame();
            std::string name = typeid(*view).name();
            EXPECT_TRUE(inside.Contains(frame)) << name << " leaves the window";
            for (BView* other : shown) {
                if (other != view && other->Frame().Intersects(frame))
                    ADD_FAILURE() << name << " overlaps " << typeid(*other).name();
            }
            BRect bounds = view->Bounds();
            if (auto* button = dynamic_cast<BButton*>(view)) {
                EXPECT_TRUE(translated(button->Label())) << button->Label();
                float width = 0;
                button->GetPreferredSize(&width, nullptr);
                EXPECT_LE(width, bounds.Width()) << button->Label() << " is cut";
                buttons++;
                // A disabled button's label is grey: its pixels are not
                // told from the face's.
                if (!button->IsEnabled())
                    continue;
                display::IntRect b = screen_pixels(button, bounds);
                faces.push_back(measure(button, button->Label(), bounds));
                faceAreas.push_back(display::IntRect{b.left + inset, b.top + inset,
                                                     b.right - inset, b.bottom - inset});
            } else if (auto* box = dynamic_cast<BCheckBox*>(view)) {
                EXPECT_TRUE(translated(box->Label())) << box->Label();
                float width = 0;
                box->GetPreferredSize(&width, nullptr);
                EXPECT_LE(width, bounds.Width() + 1) << box->Label() << " is cut";
                texts.push_back(measure(box, box->Label(), bounds));
                texts.back().textWidth = width - 1; // the box and the label
                textAreas.push_back(screen_pixels(box, bounds));
            } else if (auto* label = dynamic_cast<BStringView*>(view)) {
                if (label->Text()[0] == '\0')
                    continue;
                EXPECT_TRUE(translated(label->Text())) << label->Text();
                texts.push_back(measure(label, label->Text(), bounds));
                textAreas.push_back(screen_pixels(label, bounds));
            } else if (auto* field = dynamic_cast<BMenuField*>(view)) {
                EXPECT_GE(field->Divider(), field->PreferredDivider())
                    << field->Label() << " runs into its box";
                float width = 0;
                field->GetPreferredSize(&width, nullptr);
                EXPECT_LE(width, bounds.Width() + 1) << field->Label() << ": its box is cut";
            } else if (auto* text = dynamic_cast<BTextControl*>(view)) {
                EXPECT_GE(text->Divider(), std::ceil(text->StringWidth(text->Label())))
                    << text->Label() << " runs into its box";
            } else if (auto* slider = dynamic_cast<BSlider*>(view)) {
                // The label and the longest value at its right.
                EXPECT_LE(slider->StringWidth(slider->Label()) +
                              slider->StringWidth(slider->UpdateText()),
                          bounds.Width() + 1)
                    << slider->Label();
            }
        }
        EXPECT_EQ(buttons, 9) << "the window's buttons";
    }));
    Shot shot = ShotOf(window, [&](const Shot& s) { return s.HasText(faceAreas.back()); });
    for (size_t i = 0; i < faces.size(); i++)
        expect_drawn_whole(shot, faces[i], faceAreas[i]);
    for (size_t i = 0; i < texts.size(); i++)
        expect_drawn_whole(shot, texts[i], textAreas[i]);
    post_to(window, B_CANCEL);
}

TEST_P(TranslatedWindowsTest, AlertButtonsHoldTheirTexts)
{
    // The question of the preferences window: three buttons, the first set
    // apart.
    auto* question =
        new BAlert(_("Nimbolo"), _("Save Nimbolo Preferences?"), _("Cancel"), _("Don't Save"),
                   _("Save"), B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
    ASSERT_EQ(question->Go(nullptr), B_OK);
    ASSERT_NO_FATAL_FAILURE(ExpectButtonsFit(question));
    with_locked(question, [&] { question->ButtonAt(0)->Invoke(); });

    // The About box of the menu: one button.
    OpenApplet();
    Send(kMsgAbout);
    BAlert* about = nullptr;
    ASSERT_TRUE(eventually([&] { return (about = drawn_window<BAlert>()) != nullptr; }))
        << "the About box did not open";
    ASSERT_NO_FATAL_FAILURE(ExpectButtonsFit(about));
    EXPECT_TRUE(with_locked(about, [&] {
        EXPECT_TRUE(translated(about->Title())) << about->Title();
        EXPECT_TRUE(translated(about->ButtonAt(0)->Label())) << about->ButtonAt(0)->Label();
    }));
    with_locked(about, [&] { about->ButtonAt(0)->Invoke(); });
}

INSTANTIATE_TEST_SUITE_P(Scales, TranslatedWindowsTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "At" + std::to_string(info.param) + "x";
                         });

} // namespace
} // namespace applet
