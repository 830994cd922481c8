// SPDX-License-Identifier: GPL-3.0-or-later
// The menu field on the headless display: the box names the marked item,
// a click on the box (not on the label) opens the menu under it, a choice
// marks the item and the box names it (what was marked before while the
// menu is open); the keyboard opens it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "interface/MenuField.h"
#include "interface/Window.h"
#include "interface/tests/ControlsTestSupport.h"
#include "interface/tests/WidgetTestSupport.h"

using namespace test;

namespace
{

constexpr uint32 kChosen = four_cc("mfch");

class MenuFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        use_headless_display();
        fWindow = new BWindow(BRect(100, 100, 339, 159), "field", B_TITLED_WINDOW,
                              B_NOT_ZOOMABLE | B_NOT_RESIZABLE);
        auto* menu = new BPopUpMenu("");
        for (const char* unit : {"km/h", "m/s", "knots", "mph", "Beaufort"})
            menu->AddItem(new BMenuItem(unit, new BMessage(kChosen)));
        menu->ItemAt(2)->SetMarked(true);
        fField = new BMenuField(BRect(10, 10, 209, 31), "", "Wind", menu, 60);
        fWindow->AddChild(fField);
        fWindow->Show();
        wait_idle();
    }
    void TearDown() override
    {
        if (fWindow->Lock())
            fWindow->Quit();
        EXPECT_TRUE(no_popup_left());
    }
    const char* Marked()
    {
        return locked(fWindow, [&] {
            BMenuItem* item = fField->Menu()->FindMarked();
            return item != nullptr ? item->Label() : "";
        });
    }
    // The window's pixels of the box's text, as ink.
    int32 BoxInk()
    {
        BRect box = locked(fWindow, [&] { return fField->ConvertToParent(fField->MenuFrame()); });
        box.InsetBy(3, 3);
        box.right -= 14; // the arrow
        return dark_pixels(fWindow->DisplayId(), box);
    }

    BWindow* fWindow = nullptr;
    BMenuField* fField = nullptr;
};

} // namespace

TEST_F(MenuFieldTest, AClickOnTheBoxOpensTheMenuUnderItAndAChoiceIsShown)
{
    BRect box = locked(fWindow, [&] { return fField->ConvertToScreen(fField->MenuFrame()); });
    EXPECT_EQ(box.left, 100 + 10 + 60);
    int32 knotsInk = BoxInk();
    EXPECT_GT(knotsInk, 10) << "the box names the marked item";

    // The label is no part of the box.
    click(100 + 15, 100 + 20);
    wait_idle();
    EXPECT_FALSE(shown_popup().has_value());

    click(int32(box.left) + 5, int32(box.top) + 5);
    wait_idle();
    auto popup = shown_popup();
    ASSERT_TRUE(popup.has_value()) << "the menu did not open";
    EXPECT_EQ(popup->frame.left, int32(box.left));
    EXPECT_EQ(popup->frame.top, int32(box.bottom) + 1);
    // While the menu is open its items are the menu window's: the field
    // names what was marked when it opened.
    EXPECT_TRUE(locked(fWindow, [&] { return fField->Menu()->IsOpen(); }));
    EXPECT_EQ(locked(fWindow, [&] { return fField->MarkedLabel(); }), "knots");

    // The last item: Beaufort.
    BRect last = locked(fWindow, [&] { return fField->Menu()->ItemAt(4)->Frame(); });
    click(popup->frame.left + int32(last.left) + 10,
          popup->frame.top + int32((last.top + last.bottom) / 2));
    EXPECT_TRUE(no_popup_left());
    EXPECT_TRUE(eventually([&] { return std::string(Marked()) == "Beaufort"; }));
    EXPECT_FALSE(locked(fWindow, [&] { return fField->Menu()->IsOpen(); }));
    EXPECT_EQ(locked(fWindow, [&] { return fField->MarkedLabel(); }), "Beaufort");
    EXPECT_TRUE(eventually([&] { return BoxInk() > knotsInk; }))
        << "the box names the new choice (a longer word)";
    int32 marks = locked(fWindow, [&] {
        int32 count = 0;
        for (int32 i = 0; i < fField->Menu()->CountItems(); i++)
            count += fField->Menu()->ItemAt(i)->IsMarked() ? 1 : 0;
        return count;
    });
    EXPECT_EQ(marks, 1);
}

TEST_F(MenuFieldTest, SpaceOpensTheMenuOfTheFocusedField)
{
    locked(fWindow, [&] {
        fField->MakeFocus(true);
        return 0;
    });
    key(" ", B_SPACE);
    wait_idle();
    EXPECT_TRUE(shown_popup().has_value());
    key("\x1b", B_ESCAPE);
    EXPECT_TRUE(no_popup_left());
    EXPECT_STREQ(Marked(), "knots");
}

TEST_F(MenuFieldTest, PreferredSizeHoldsTheLabelAndTheWidestItem)
{
    float width = 0, height = 0;
    locked(fWindow, [&] {
        fField->GetPreferredSize(&width, &height);
        return 0;
    });
    float widest = locked(fWindow, [&] { return fField->StringWidth("Beaufort"); });
    EXPECT_GE(width, 60 + widest + 12);
    EXPECT_GE(height, 16);
}

// A column of fields takes the largest preferred divider: a label longer
// than the divider it was given (a translation) is then drawn whole, left
// of the box; without a label there is no label column.
TEST_F(MenuFieldTest, ThePreferredDividerShowsALongLabelWhole)
{
    for (const char* label : {"", "Wind",
                              "Windgeschwindigkeit (B\xC3\xB6"
                              "en):"}) {
        SCOPED_TRACE(label);
        auto* menu = new BPopUpMenu("");
        menu->AddItem(new BMenuItem("km/h", new BMessage(kChosen)));
        menu->ItemAt(0)->SetMarked(true);
        auto* field = new BMenuField(BRect(5, 35, 234, 56), "", label, menu, 40);
        float textWidth = 0;
        BRect labelArea;
        locked(fWindow, [&] {
            fWindow->AddChild(field);
            textWidth = field->StringWidth(label);
            float divider = field->PreferredDivider();
            if (label[0] == '\0')
                EXPECT_EQ(divider, 0);
            else
                EXPECT_GE(divider, textWidth + 1);
            field->SetDivider(divider);
            EXPECT_EQ(field->MenuFrame().left, divider);
            labelArea = field->ConvertToParent(BRect(0, 0, divider - 1, field->Bounds().bottom));
            return 0;
        });
        wait_idle();
        if (label[0] != '\0') {
            // The label's ink spans its text, inside the field's left part.
            int32 left = INT32_MAX, right = -1;
            for (int32 y = int32(labelArea.top); y <= int32(labelArea.bottom); y++) {
                for (int32 x = int32(labelArea.left) - 5; x <= int32(labelArea.right); x++) {
                    rgb_color p = window_pixel(fWindow, x, y);
                    if (p.red + p.green + p.blue < 3 * 110) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            EXPECT_GE(left, int32(labelArea.left)) << "the label begins outside the field";
            EXPECT_GE(right - left + 1, int32(textWidth) - 3) << "the label is cut";
        }
        locked(fWindow, [&] {
            field->RemoveSelf();
            delete field;
            return 0;
        });
    }
}
