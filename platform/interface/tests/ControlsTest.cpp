// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons, check boxes, sliders and keyboard navigation on the headless
// display: what a click, a key and Tab do, and what is drawn.
#include <gtest/gtest.h>

#include "app/Message.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/ControlLook.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/tests/ControlsTestSupport.h"

using namespace test;

namespace
{

constexpr uint32 kSave = 0; // the preferences window's save command
constexpr uint32 kCancel = B_CANCEL;
constexpr uint32 kToggled = four_cc("tgld");
constexpr uint32 kMoved = four_cc("sldr");

// The window's content is at screen (100, 100).
class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        use_headless_display();
        fWindow = new RecordingWindow(BRect(100, 100, 419, 339));
    }
    void TearDown() override { quit(fWindow); }

    void Show()
    {
        fWindow->Show();
        wait_idle();
    }

    RecordingWindow* fWindow = nullptr;
};

} // namespace

TEST_F(ControlsTest, ButtonClickInvokesItsMessageOnce)
{
    auto* save = new BButton(BRect(10, 10, 84, 33), "", "Save", new BMessage(kSave));
    auto* off = new BButton(BRect(10, 50, 84, 73), "", "Off", new BMessage(kCancel));
    off->SetEnabled(false);
    fWindow->AddChild(save);
    fWindow->AddChild(off);
    Show();

    click(140, 120);
    wait_idle();
    auto sent = fWindow->Messages(kSave);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].source, static_cast<void*>(save));
    EXPECT_GT(sent[0].when, 0);

    // Pressed on the button, released off it: nothing. A disabled button
    // ignores the click.
    inject(mouse(InputType::MouseDown, 140, 120, 1, 1));
    inject(mouse(InputType::MouseMoved, 300, 300, 0, 1));
    inject(mouse(InputType::MouseUp, 300, 300, 1, 0));
    click(140, 160);
    wait_idle();
    EXPECT_EQ(fWindow->Messages(kSave).size(), 1u);
    EXPECT_TRUE(fWindow->Messages(kCancel).empty());
    EXPECT_EQ(locked(fWindow, [&] { return save->Value(); }), B_CONTROL_OFF);
}

TEST_F(ControlsTest, ButtonIsPressedWhileTheMouseIsHeldOverIt)
{
    auto* button = new BButton(BRect(10, 10, 84, 33), "", "Save", new BMessage(kSave));
    fWindow->AddChild(button);
    Show();
    rgb_color face = window_pixel(fWindow, 20, 20);
    inject(mouse(InputType::MouseDown, 140, 120, 1, 1));
    wait_idle();
    EXPECT_EQ(locked(fWindow, [&] { return button->Value(); }), B_CONTROL_ON);
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, 20, 20), BPrivate::look::pressed_face()));
    inject(mouse(InputType::MouseUp, 140, 120, 1, 0));
    wait_idle();
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, 20, 20), face));
    EXPECT_EQ(fWindow->Messages(kSave).size(), 1u);
}

TEST_F(ControlsTest, EnterPressesTheDefaultButtonWhereverTheFocusIs)
{
    auto* cancel = new BButton(BRect(10, 10, 84, 33), "", "Cancel", new BMessage(kCancel));
    auto* save = new BButton(BRect(100, 10, 174, 33), "", "Save", new BMessage(kSave));
    auto* box = new BCheckBox(BRect(10, 50, 200, 62), "", "Metric", nullptr);
    save->MakeDefault(true); // before it is attached: kept until it is
    fWindow->AddChild(cancel);
    fWindow->AddChild(save);
    fWindow->AddChild(box);
    Show();
    EXPECT_TRUE(locked(fWindow, [&] { return fWindow->DefaultButton() == save; }));

    locked(fWindow, [&] { box->MakeFocus(true); });
    press_key(B_ENTER);
    wait_idle();
    EXPECT_EQ(fWindow->Messages(kSave).size(), 1u);
    EXPECT_TRUE(fWindow->Messages(kCancel).empty());
    EXPECT_EQ(locked(fWindow, [&] { return box->Value(); }), B_CONTROL_OFF);

    // Space presses the focused button; the default one wears a second
    // dark frame inside its outline where the others show their bevel.
    locked(fWindow, [&] { cancel->MakeFocus(true); });
    press_key(B_SPACE);
    wait_idle();
    EXPECT_EQ(fWindow->Messages(kCancel).size(), 1u);
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, 100 + 1, 10 + 5), BPrivate::look::dark_shadow()));
    EXPECT_TRUE(same_rgb(window_pixel(fWindow, 10 + 1, 10 + 5), BPrivate::look::shine()));

    locked(fWindow, [&] { save->MakeDefault(false); });
    EXPECT_TRUE(locked(fWindow, [&] { return fWindow->DefaultButton() == nullptr; }));
}

TEST_F(ControlsTest, CheckBoxTogglesByClickAndSpace)
{
    auto* box =
        new BCheckBox(BRect(10, 10, 200, 22), "", "Detailed Forecast", new BMessage(kToggled));
    auto* silent = new BCheckBox(BRect(10, 40, 200, 52), "", "Metric", nullptr);
    fWindow->AddChild(box);
    fWindow->AddChild(silent);
    Show();
    BRect boxArea = locked(fWindow, [&] { return in_window(box, BRect(2, 2, 9, 9)); });
    rgb_color tick = BPrivate::look::text(true);
    EXPECT_EQ(count_color(fWindow, boxArea, tick), 0);

    click(150, 116); // on the label
    wait_idle();
    EXPECT_EQ(locked(fWindow, [&] { return box->Value(); }), B_CONTROL_ON);
    EXPECT_GT(count_color(fWindow, boxArea, tick), 6) << "no tick in the box";
    // The tick is centred in the white, its weight as well as its extent,
    // stays one pixel clear of the edges, and is thick enough to read.
    BRect ticked(boxArea.right, boxArea.bottom, boxArea.left, boxArea.top);
    BPoint sum;
    int32 count = 0;
    for (int32 y = int32(boxArea.top); y <= int32(boxArea.bottom); y++) {
        for (int32 x = int32(boxArea.left); x <= int32(boxArea.right); x++) {
            if (!same_rgb(window_pixel(fWindow, x, y), tick))
                continue;
            ticked = ticked | BRect(float(x), float(y), float(x), float(y));
            sum += BPoint(float(x), float(y));
            count++;
        }
    }
    EXPECT_EQ(ticked, boxArea.InsetByCopy(1, 1));
    ASSERT_GE(count, 16);
    BPoint middle((boxArea.left + boxArea.right) / 2, (boxArea.top + boxArea.bottom) / 2);
    EXPECT_NEAR(sum.x / float(count), middle.x, 0.1f);
    EXPECT_NEAR(sum.y / float(count), middle.y, 0.1f);
    locked(fWindow, [&] { box->MakeFocus(true); });
    press_key(B_SPACE);
    wait_idle();
    EXPECT_EQ(locked(fWindow, [&] { return box->Value(); }), B_CONTROL_OFF);
    EXPECT_EQ(count_color(fWindow, boxArea, tick), 0);
    EXPECT_EQ(fWindow->Messages(kToggled).size(), 2u);

    // Without a message it toggles all the same and sends nothing.
    click(115, 146);
    wait_idle();
    EXPECT_EQ(locked(fWindow, [&] { return silent->Value(); }), B_CONTROL_ON);
    EXPECT_EQ(fWindow->Messages(kToggled).size(), 2u);
}

TEST_F(ControlsTest, SliderHasItsOwnHeightAndSnapsToWholeSteps)
{
    // As the preferences window makes it: from a frame far too tall.
    auto* slider =
        new BSlider(BRect(10, 10, 260, 300), "", "Update Frequency:", new BMessage(kMoved), 0, 12,
                    B_BLOCK_THUMB, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    slider->SetHashMarks(B_HASH_MARKS_BOTTOM);
    slider->SetHashMarkCount(5);
    slider->SetKeyIncrementValue(1);
    slider->SetLimitLabels("0 minutes (never)", "60 minutes");
    slider->SetValue(60 / 5);
    float height;
    slider->GetPreferredSize(nullptr, &height);
    EXPECT_EQ(slider->Frame().Height(), height);
    EXPECT_GT(height, 40);
    EXPECT_LT(height, 80);
    EXPECT_EQ(slider->Value(), 12);
    slider->SetValue(99);
    EXPECT_EQ(slider->Value(), 12);
    slider->SetValue(-3);
    EXPECT_EQ(slider->Value(), 0);
    // The hash marks lie below the bar and the limit labels below them.
    EXPECT_GT(slider->HashMarksFrame().bottom, slider->BarFrame().bottom);
    fWindow->AddChild(slider);
    Show();

    BRect bar = locked(fWindow, [&] { return slider->BarFrame(); });
    struct Case {
        float share; // of the bar's width
        int32 value;
    } cases[] = {{0, 0}, {0.5f, 6}, {1, 12}, {0.3f, 4}, {0.37f, 4}, {0.48f, 6}};
    for (const Case& c : cases) {
        BPoint where(bar.left + c.share * bar.Width(), (bar.top + bar.bottom) / 2);
        click_at(on_screen(fWindow, slider, where));
        wait_idle();
        EXPECT_EQ(locked(fWindow, [&] { return slider->Value(); }), c.value) << c.share;
        // The thumb sits on the value's whole step.
        BRect thumb = locked(fWindow, [&] { return slider->ThumbFrame(); });
        float x = bar.left + std::round(float(c.value) / 12 * bar.Width());
        EXPECT_EQ((thumb.left + thumb.right) / 2, x) << c.share;
    }
    EXPECT_EQ(fWindow->Messages(kMoved).size(), std::size(cases));

    // Dragged past the end (out of the window, even) it stops at the limit.
    BPoint middle = on_screen(fWindow, slider, BPoint(bar.left + bar.Width() / 2, bar.top));
    inject(mouse(InputType::MouseDown, int32(middle.x), int32(middle.y), 1, 1));
    inject(mouse(InputType::MouseMoved, int32(middle.x) + 400, int32(middle.y), 0, 1));
    inject(mouse(InputType::MouseUp, int32(middle.x) + 400, int32(middle.y), 1, 0));
    wait_idle();
    EXPECT_EQ(locked(fWindow, [&] { return slider->Value(); }), 12);
}

TEST_F(ControlsTest, SliderMovesByTheKeyboard)
{
    auto* slider =
        new BSlider(BRect(10, 10, 260, 20), "", "Update Frequency:", new BMessage(kMoved), 0, 12);
    slider->SetKeyIncrementValue(1);
    slider->SetValue(3);
    fWindow->AddChild(slider);
    Show();
    locked(fWindow, [&] { slider->MakeFocus(true); });
    BRect thumbBefore = locked(fWindow, [&] { return in_window(slider, slider->ThumbFrame()); });

    struct Step {
        uint8 key;
        int32 value;
    } steps[] = {{B_RIGHT_ARROW, 4}, {B_UP_ARROW, 5},     {B_LEFT_ARROW, 4}, {B_DOWN_ARROW, 3},
                 {B_END, 12},        {B_RIGHT_ARROW, 12}, {B_HOME, 0},       {B_LEFT_ARROW, 0}};
    for (const Step& step : steps) {
        press_key(step.key);
        wait_idle();
        EXPECT_EQ(locked(fWindow, [&] { return slider->Value(); }), step.value) << int(step.key);
    }
    // A report for each change, none for the keys at a limit.
    EXPECT_EQ(fWindow->Messages(kMoved).size(), 6u);
    // The thumb is drawn at the left end now.
    BRect thumb = locked(fWindow, [&] { return in_window(slider, slider->ThumbFrame()); });
    EXPECT_LT(thumb.left, thumbBefore.left);
    EXPECT_GT(count_color(fWindow, thumb.InsetByCopy(2, 2), BPrivate::look::face()), 20);
}

TEST_F(ControlsTest, TabAndShiftTabMoveTheFocusInChildOrder)
{
    // The preferences window's order: non-navigable and disabled views
    // are skipped.
    auto* metric = new BCheckBox(BRect(10, 10, 200, 22), "", "Metric", nullptr);
    auto* prompt = new BStringView(BRect(10, 30, 200, 43), "", "Please Select your Location:");
    auto* detailed = new BCheckBox(BRect(10, 50, 200, 62), "", "Detailed Forecast", nullptr);
    auto* off = new BButton(BRect(10, 70, 84, 93), "", "Off", nullptr);
    auto* cancel = new BButton(BRect(10, 100, 84, 123), "", "Cancel", nullptr);
    auto* save = new BButton(BRect(100, 100, 174, 123), "", "Save", nullptr);
    off->SetEnabled(false);
    for (BView* view : std::initializer_list<BView*>{metric, prompt, detailed, off, cancel, save})
        fWindow->AddChild(view);
    Show();
    auto focus = [&] { return locked(fWindow, [&] { return fWindow->CurrentFocus(); }); };

    BView* forward[] = {metric, detailed, cancel, save, metric};
    for (BView* expected : forward) {
        press_key(B_TAB);
        wait_idle();
        EXPECT_EQ(focus(), expected);
    }
    BView* backward[] = {save, cancel, detailed};
    for (BView* expected : backward) {
        press_key(B_TAB, B_SHIFT_KEY);
        wait_idle();
        EXPECT_EQ(focus(), expected);
    }

    // The focus is drawn: a blue line under the focused control's label,
    // and none under the others'.
    rgb_color blue = BPrivate::look::focus();
    BRect detailedArea = locked(fWindow, [&] { return in_window(detailed, detailed->Bounds()); });
    BRect metricArea = locked(fWindow, [&] { return in_window(metric, metric->Bounds()); });
    EXPECT_GT(count_color(fWindow, detailedArea, blue), 40);
    EXPECT_EQ(count_color(fWindow, metricArea, blue), 0);
    press_key(B_TAB);
    wait_idle();
    BRect cancelArea = locked(fWindow, [&] { return in_window(cancel, cancel->Bounds()); });
    EXPECT_EQ(count_color(fWindow, detailedArea, blue), 0);
    EXPECT_GT(count_color(fWindow, cancelArea, blue), 20);
}

TEST_F(ControlsTest, StringViewShowsItsTextAlignedAndFollowsSetText)
{
    // A row of the information window: a value that changes, and its
    // label set flush right.
    auto* text = new BStringView(BRect(10, 10, 209, 23), "", "Temperature:");
    fWindow->AddChild(text);
    Show();
    BRect left = locked(fWindow, [&] { return in_window(text, BRect(0, 0, 99, 13)); });
    BRect right = locked(fWindow, [&] { return in_window(text, BRect(100, 0, 199, 13)); });
    rgb_color ink = ui_color(B_PANEL_TEXT_COLOR);
    EXPECT_GT(count_color(fWindow, left, ink, 60), 20);
    EXPECT_EQ(count_color(fWindow, right, ink, 60), 0);

    locked(fWindow, [&] { text->SetAlignment(B_ALIGN_RIGHT); });
    wait_idle();
    EXPECT_EQ(count_color(fWindow, left, ink, 60), 0);
    EXPECT_GT(count_color(fWindow, right, ink, 60), 20);

    locked(fWindow, [&] {
        text->SetText(" "); // what the row shows during an update
        EXPECT_STREQ(text->Text(), " ");
    });
    wait_idle();
    EXPECT_EQ(count_color(fWindow, left, ink, 60) + count_color(fWindow, right, ink, 60), 0);
}
