// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line text field on the headless display: typing UTF-8, editing
// keys that work by characters not bytes, a click that places the caret,
// and the modification message after each change the user makes.
#include <gtest/gtest.h>

#include <string>

#include "app/Message.h"
#include "interface/TextControl.h"
#include "interface/tests/ControlsTestSupport.h"
#include "interface/tests/WidgetTestSupport.h"

using namespace test;

namespace
{

constexpr uint32 kEdited = four_cc("edtd");
constexpr uint32 kInvoked = four_cc("invk");

// The window's content is at screen (100, 100).
class TextControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        use_headless_display();
        fWindow = new RecordingWindow(BRect(100, 100, 399, 159));
        fField = new BTextControl(BRect(10, 10, 289, 33), "", "Town:", "", new BMessage(kInvoked));
        fField->SetModificationMessage(new BMessage(kEdited));
        fWindow->AddChild(fField);
        fWindow->Show();
        wait_idle();
        locked(fWindow, [&] { fField->MakeFocus(true); });
    }
    void TearDown() override { quit(fWindow); }

    void Type(const char* bytes, uint32 rawChar = 0)
    {
        key(bytes, rawChar != 0 ? rawChar : uint32(static_cast<unsigned char>(bytes[0])));
    }
    void Press(char code) { Type(std::string(1, code).c_str()); }
    std::string Text()
    {
        wait_idle();
        return locked(fWindow, [&] { return std::string(fField->Text()); });
    }
    int32 Caret()
    {
        wait_idle();
        return locked(fWindow, [&] { return fField->CaretOffset(); });
    }

    RecordingWindow* fWindow = nullptr;
    BTextControl* fField = nullptr;
};

} // namespace

TEST_F(TextControlTest, EditingKeysWorkOnWholeCharacters)
{
    for (const char* bytes : {"s", "\xC3\xA3", "o", " ", "p"}) // "são p"
        Type(bytes);
    EXPECT_EQ(Text(), "s\xC3\xA3o p");
    EXPECT_EQ(fWindow->Messages(kEdited).size(), 5u);

    // Left over the space and the "o" lands after the two bytes of "ã":
    // Backspace takes both.
    Press(B_LEFT_ARROW);
    Press(B_LEFT_ARROW);
    Press(B_LEFT_ARROW);
    EXPECT_EQ(Caret(), 3);
    Press(B_BACKSPACE);
    EXPECT_EQ(Text(), "so p");
    EXPECT_EQ(Caret(), 1);

    // Delete at the start removes the first character; Home, End move to
    // the ends; moves alone send no modification.
    Press(B_HOME);
    Press(B_DELETE);
    EXPECT_EQ(Text(), "o p");
    size_t edits = fWindow->Messages(kEdited).size();
    Press(B_END);
    EXPECT_EQ(Caret(), 3);
    Press(B_RIGHT_ARROW);
    Press(B_DELETE); // nothing after the caret
    EXPECT_EQ(Caret(), 3);
    EXPECT_EQ(fWindow->Messages(kEdited).size(), edits);
    Type("\xC3\xBC"); // "ü" at the end
    EXPECT_EQ(Text(), "o p\xC3\xBC");

    // Enter, with no default button in the window, invokes the field;
    // SetText replaces the text without a modification message.
    Press(B_ENTER);
    wait_idle();
    EXPECT_EQ(fWindow->Messages(kInvoked).size(), 1u);
    edits = fWindow->Messages(kEdited).size();
    locked(fWindow, [&] { fField->SetText("lyon"); });
    EXPECT_EQ(Text(), "lyon");
    EXPECT_EQ(Caret(), 4);
    EXPECT_EQ(fWindow->Messages(kEdited).size(), edits);
}

TEST_F(TextControlTest, AClickPutsTheCaretAtTheNearestCharacterAndTakesTheFocus)
{
    locked(fWindow, [&] {
        fField->SetText("springfield");
        fField->MakeFocus(false);
    });
    EXPECT_FALSE(locked(fWindow, [&] { return fField->IsFocus(); }));
    // Just left of the text's start, then far right of its end.
    float divider = locked(fWindow, [&] { return fField->Divider(); });
    click(100 + 10 + int32(divider) + 2, 100 + 20);
    EXPECT_EQ(Caret(), 0);
    EXPECT_TRUE(locked(fWindow, [&] { return fField->IsFocus(); }));
    click(100 + 280, 100 + 20);
    EXPECT_EQ(Caret(), 11);
    // Typing then inserts where the caret is.
    Type("!");
    EXPECT_EQ(Text(), "springfield!");
}

TEST_F(TextControlTest, LongTextScrollsToKeepTheCaretInsideTheBox)
{
    std::string typed;
    for (int i = 0; i < 60; i++) {
        Type("w");
        typed += "w";
    }
    EXPECT_EQ(Text(), typed);
    // The box ends 10 units from the window's right: the text and the
    // caret reach its right end, and nothing is drawn past it.
    wait_idle();
    EXPECT_GT(dark_pixels(fWindow->DisplayId(), BRect(265, 14, 285, 29)), 0)
        << "the end of the text is not in view";
    EXPECT_EQ(dark_pixels(fWindow->DisplayId(), BRect(291, 0, 298, 58)), 0)
        << "the text is drawn past its box";
}
