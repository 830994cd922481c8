// SPDX-License-Identifier: GPL-3.0-or-later
// The objects a reader meets beyond plain controls, on the headless
// display: an open pop-up menu's items (roles, check marks, choosing one by
// its action), the relation between a label and the value it names, an
// outline's branches opened and closed by their action, the caret of a
// scrolled text view, a text field (an editable entry: its caret,
// characters and edits), and what the kit tells a bridge when views, rows
// and a field's text come and go.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "accessibility/AccessibleTree.h"
#include "interface/OutlineListView.h"
#include "interface/PopUpMenu.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/TextControl.h"
#include "interface/TextView.h"
#include "interface/Window.h"
#include "interface/tests/HeadlessTestSupport.h"
#include "interface/tests/WidgetTestSupport.h"

namespace accessibility
{
namespace
{

constexpr uint32 kChecked = 4, kEditable = 7, kExpandable = 9, kExpanded = 10, kFocusable = 11,
                 kFocused = 12, kMultiLine = 17, kSingleLine = 26, kCheckable = 41;

bool has(const Node& node, uint32 state)
{
    uint32 states[2];
    node_states(node, states);
    return (states[state / 32] & (1u << (state % 32))) != 0;
}

// What the kit told the bridge, as (change, view, row, count).
class Recorder : public BPrivate::AccessibleListener
{
public:
    using Told = std::tuple<BPrivate::AccessibleChange, BView*, int32, int32>;
    void Changed(BWindow*, BView* view, BPrivate::AccessibleChange change) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        fTold.emplace_back(change, view, -1, 0);
    }
    void RowsChanged(BWindow*, BView* list, BPrivate::AccessibleChange change, int32 row,
                     int32 count) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        fTold.emplace_back(change, list, row, count);
    }
    void TextEdited(BWindow*, BView* view, int32 at, const char* removed,
                    const char* inserted) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        fEdits.push_back({view, at, removed, inserted});
    }
    void WindowGone(BWindow*) override {}
    // An edit told: at which byte, what went, what came.
    struct Edit {
        BView* view;
        int32 at;
        std::string removed;
        std::string inserted;
        bool operator==(const Edit&) const = default;
    };
    std::vector<Edit> TakeEdits()
    {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Edit> taken;
        taken.swap(fEdits);
        return taken;
    }
    // What was told of `view` (and its kind of change) since the last call.
    std::vector<Told> Take(BView* view, std::initializer_list<BPrivate::AccessibleChange> kinds)
    {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Told> taken;
        for (const Told& told : fTold) {
            for (BPrivate::AccessibleChange kind : kinds) {
                if (std::get<0>(told) == kind && std::get<1>(told) == view)
                    taken.push_back(told);
            }
        }
        fTold.clear();
        return taken;
    }

private:
    std::mutex fLock;
    std::vector<Told> fTold;
    std::vector<Edit> fEdits;
};

class AccessibleKindsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::use_headless_display();
        fWindow = new BWindow(BRect(100, 50, 399, 349), "Kinds", B_TITLED_WINDOW, 0);
        fLabel = new BStringView(BRect(10, 10, 90, 24), "", "Temperature:");
        fValue = new BStringView(BRect(95, 10, 200, 24), "", "9 °C");
        fValue->SetAccessibleLabel(fLabel);
        fList = new BOutlineListView(BRect(10, 30, 200, 90), "");
        fWashington = new BStringItem("Washington");
        fList->AddItem(fWashington);
        fList->AddItem(new BStringItem("Seattle", 1));
        fList->AddItem(new BStringItem("Spokane", 1));
        fList->AddItem(new BStringItem("Oregon"));
        fText = new BTextView(BRect(10, 100, 200, 139), "", BRect(0, 0, 190, 39));
        std::string lines;
        for (int i = 0; i < 20; i++)
            lines += "Line " + std::to_string(i) + " of the forecast\n";
        fText->SetText(lines.c_str());
        fTabs = new BTabView(BRect(210, 10, 299, 100), "");
        fFirstPage = new BView(BRect(0, 0, 80, 60), "First", B_FOLLOW_ALL, 0);
        fSecondPage = new BView(BRect(0, 0, 80, 60), "Second", B_FOLLOW_ALL, 0);
        fTabs->AddTab(fFirstPage);
        fTabs->AddTab(fSecondPage);
        fField = new BTextControl(BRect(10, 150, 200, 173), "", "Town:", "Zürich", nullptr);
        for (BView* view :
             {static_cast<BView*>(fLabel), static_cast<BView*>(fValue), static_cast<BView*>(fList),
              static_cast<BView*>(fText), static_cast<BView*>(fTabs), static_cast<BView*>(fField)})
            fWindow->AddChild(view);
        fWindow->Show();
        test::wait_idle();
        BPrivate::set_accessible_listener(&fRecorder);
        ASSERT_TRUE(fWindow->Lock());
    }
    void TearDown() override
    {
        BPrivate::set_accessible_listener(nullptr);
        std::vector<BListItem*> rows;
        for (int32 i = 0; i < fList->FullListCountItems(); i++)
            rows.push_back(fList->FullListItemAt(i));
        fList->MakeEmpty();
        for (BListItem* row : rows)
            delete row;
        fWindow->Quit();
        test::wait_idle();
    }

    Node Of(BView* view, int32 item = -1) const { return Node{fWindow, view, item}; }

    Recorder fRecorder;
    BWindow* fWindow = nullptr;
    BStringView* fLabel = nullptr;
    BStringView* fValue = nullptr;
    BOutlineListView* fList = nullptr;
    BListItem* fWashington = nullptr;
    BTextView* fText = nullptr;
    BTabView* fTabs = nullptr;
    BView* fFirstPage = nullptr;
    BView* fSecondPage = nullptr;
    BTextControl* fField = nullptr;
};

TEST_F(AccessibleKindsTest, ALabelAndItsValueNameEachOther)
{
    std::vector<Relation> ofValue = node_relations(Of(fValue));
    ASSERT_EQ(ofValue.size(), 1u);
    EXPECT_EQ(ofValue[0].type, kRelationLabelledBy);
    EXPECT_TRUE(ofValue[0].target == Of(fLabel));
    std::vector<Relation> ofLabel = node_relations(Of(fLabel));
    ASSERT_EQ(ofLabel.size(), 1u);
    EXPECT_EQ(ofLabel[0].type, kRelationLabelFor);
    EXPECT_TRUE(ofLabel[0].target == Of(fValue));
    EXPECT_TRUE(node_relations(Of(fList)).empty());
    // A view without words of its own takes its label's; a value keeps its
    // own text.
    EXPECT_EQ(node_name(Of(fList)), "");
    fList->SetAccessibleLabel(fLabel);
    EXPECT_EQ(node_name(Of(fList)), "Temperature:");
    EXPECT_EQ(node_name(Of(fValue)), "9 °C");
    fList->SetAccessibleLabel(nullptr);
    // A label that left the window relates to nothing any more.
    fLabel->RemoveSelf();
    EXPECT_TRUE(node_relations(Of(fValue)).empty());
    fWindow->AddChild(fLabel);
}

TEST_F(AccessibleKindsTest, AnOutlinesBranchesOpenAndCloseByTheirAction)
{
    // Washington is expanded (rows 1 and 2 under it); Oregon has no branch.
    ASSERT_EQ(fList->CountItems(), 4);
    EXPECT_TRUE(has(Of(fList, 0), kExpandable));
    EXPECT_TRUE(has(Of(fList, 0), kExpanded));
    EXPECT_EQ(node_action_count(Of(fList, 3)), 0) << "a row without a branch does nothing";
    EXPECT_STREQ(node_action_name(Of(fList, 0), 0), "collapse");
    (void)fRecorder.Take(fList, {});

    ASSERT_TRUE(node_do_action(Of(fList, 0), 0));
    EXPECT_EQ(fList->CountItems(), 2);
    EXPECT_FALSE(has(Of(fList, 0), kExpanded));
    EXPECT_STREQ(node_action_name(Of(fList, 0), 0), "expand");
    using C = BPrivate::AccessibleChange;
    using Told = Recorder::Told;
    EXPECT_EQ(fRecorder.Take(fList, {C::RowExpanded, C::RowsAdded, C::RowsRemoved}),
              (std::vector<Told>{{C::RowExpanded, fList, 0, 1}, {C::RowsRemoved, fList, 1, 2}}));

    ASSERT_TRUE(node_do_action(Of(fList, 0), 0));
    EXPECT_EQ(fList->CountItems(), 4);
    EXPECT_TRUE(has(Of(fList, 0), kExpanded));
    EXPECT_EQ(fRecorder.Take(fList, {C::RowExpanded, C::RowsAdded, C::RowsRemoved}),
              (std::vector<Told>{{C::RowExpanded, fList, 0, 1}, {C::RowsAdded, fList, 1, 2}}));

    // Rows that come and go by the list's own calls are told too; a row
    // added under a collapsed branch shows nowhere and is not.
    fList->Collapse(fWashington);
    (void)fRecorder.Take(fList, {});
    auto* tacoma = new BStringItem("Tacoma", 1);
    fList->AddItem(tacoma, 1);
    auto* idaho = new BStringItem("Idaho");
    fList->AddItem(idaho);
    EXPECT_EQ(fRecorder.Take(fList, {C::RowsAdded, C::RowsRemoved}),
              (std::vector<Told>{{C::RowsAdded, fList, 2, 1}}));
    fList->RemoveItem(idaho);
    EXPECT_EQ(fRecorder.Take(fList, {C::RowsAdded, C::RowsRemoved}),
              (std::vector<Told>{{C::RowsRemoved, fList, 2, 1}}));
    fList->RemoveItem(tacoma);
    delete idaho;
    delete tacoma;
}

TEST_F(AccessibleKindsTest, PagesAndRowsThatComeAndGoAreTold)
{
    using C = BPrivate::AccessibleChange;
    // A row hidden and shown again is told each time; hidden twice, once.
    (void)fRecorder.Take(nullptr, {});
    fValue->Hide();
    fValue->Hide();
    fValue->Show();
    fValue->Show();
    EXPECT_EQ(fRecorder.Take(fValue, {C::Shown}).size(), 2u);
    (void)fRecorder.Take(nullptr, {});
    fTabs->Select(1);
    EXPECT_EQ(fRecorder.Take(fFirstPage, {C::ViewAdded, C::ViewRemoved}).size(), 1u);
    fTabs->Select(0);
    std::vector<Recorder::Told> told = fRecorder.Take(fSecondPage, {C::ViewAdded, C::ViewRemoved});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(std::get<0>(told[0]), C::ViewRemoved);
    // A view told of as it leaves is still where it was, for the bridge to
    // say where.
}

TEST_F(AccessibleKindsTest, TheCaretOfATextViewIsItsFirstLineShown)
{
    EXPECT_EQ(node_caret(Of(fText)), 0);
    std::string text = fText->Text();
    int32 line12 = int32(text.find("Line 12 "));
    ASSERT_TRUE(node_set_caret(Of(fText), line12)) << "the text is ASCII: bytes are characters";
    // The line is shown now; the caret is the first character of the top line,
    // at or before it.
    int32 caret = node_caret(Of(fText));
    EXPECT_GT(caret, 0);
    EXPECT_LE(caret, line12);
    EXPECT_EQ(text[size_t(caret)], 'L') << "the caret starts a line";
    EXPECT_FALSE(node_set_caret(Of(fText), int32(text.size()) + 1));
    EXPECT_FALSE(node_set_caret(Of(fLabel), 0)) << "a label cannot scroll";
}

TEST_F(AccessibleKindsTest, ATextViewsLinesAreAsWrappedAndItsCharactersWhereDrawn)
{
    // One paragraph, wrapped to the view's narrow width.
    fText->ResizeTo(80, 39);
    fText->SetTextRect(BRect(0, 0, 80, 39));
    fText->SetText("Rain likely in the morning, then showers. Highs in the upper 40s.");
    ASSERT_GT(fText->CountLines(), 2) << "the text did not wrap";
    int32 second = fText->OffsetAt(1);
    TextRange line = node_text_unit(Of(fText), TextUnit::Line, second + 1);
    EXPECT_EQ(line.start, second);
    EXPECT_EQ(line.end, fText->OffsetAt(2));
    TextRange paragraph = node_text_unit(Of(fText), TextUnit::Paragraph, second + 1);
    EXPECT_EQ(paragraph.start, 0);
    EXPECT_EQ(paragraph.end, fText->TextLength());

    // Each character's frame finds the character again; the first of the
    // second line is below the first of the first.
    BRect first, below;
    ASSERT_TRUE(node_character_frame(Of(fText), 0, &first));
    ASSERT_TRUE(node_character_frame(Of(fText), second, &below));
    EXPECT_GT(below.top, first.bottom);
    EXPECT_FLOAT_EQ(below.left, first.left);
    for (int32 offset : {0, 3, second, second + 2}) {
        BRect frame;
        ASSERT_TRUE(node_character_frame(Of(fText), offset, &frame));
        BPoint middle((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        EXPECT_EQ(node_offset_at(Of(fText), middle), offset);
    }
    EXPECT_FALSE(node_character_frame(Of(fText), fText->TextLength(), &first));
    EXPECT_EQ(node_offset_at(Of(fText), BPoint(-5, -5)), -1);
    // A label's characters follow its text from the left.
    BRect t, e;
    ASSERT_TRUE(node_character_frame(Of(fLabel), 0, &t));
    ASSERT_TRUE(node_character_frame(Of(fLabel), 1, &e));
    EXPECT_FLOAT_EQ(e.left, t.right + 1);
}

TEST_F(AccessibleKindsTest, ATextFieldIsAnEntryWithItsOwnCaretAndCharacters)
{
    Node field = Of(fField);
    EXPECT_EQ(node_role(field), 79u) << "not an entry";
    EXPECT_EQ(node_interfaces(field), kTextInterface | kEditableTextInterface);
    EXPECT_EQ(node_name(field), "Town:");
    EXPECT_TRUE(has(field, kEditable));
    EXPECT_TRUE(has(field, kSingleLine));
    EXPECT_FALSE(has(field, kMultiLine));
    EXPECT_TRUE(has(field, kFocusable));
    EXPECT_FALSE(has(field, kFocused));
    fField->MakeFocus(true);
    EXPECT_TRUE(has(field, kFocused));
    fField->SetEnabled(false);
    EXPECT_FALSE(has(field, kEditable)) << "a disabled field takes no typing";
    fField->SetEnabled(true);
    // A field without a label of its own is called by the view labelling it.
    fField->SetLabel("");
    fField->SetAccessibleLabel(fLabel);
    EXPECT_EQ(node_name(field), "Temperature:");
    fField->SetAccessibleLabel(nullptr);
    fField->SetLabel("Town:");

    // Characters, not bytes: "ü" is two bytes of UTF-8.
    EXPECT_EQ(node_text(field), "Zürich");
    EXPECT_EQ(node_caret(field), 6) << "the caret is at the end";
    ASSERT_TRUE(node_set_caret(field, 2));
    EXPECT_EQ(fField->CaretOffset(), 3);
    EXPECT_EQ(node_caret(field), 2);
    EXPECT_FALSE(node_set_caret(field, 7));
    EXPECT_FALSE(node_set_caret(field, -1));
    EXPECT_EQ(node_caret(field), 2);
    // Each character where it is drawn, one after the other inside the
    // field's box, and found again at its middle.
    BRect previous;
    for (int32 offset = 0; offset < 6; offset++) {
        BRect frame;
        ASSERT_TRUE(node_character_frame(field, offset, &frame)) << offset;
        EXPECT_GT(frame.Width(), 0) << offset;
        EXPECT_GE(frame.left, fField->Divider()) << "a character over the label";
        if (offset > 0) {
            EXPECT_FLOAT_EQ(frame.left, previous.right + 1) << offset;
        }
        BPoint middle((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
        EXPECT_EQ(node_offset_at(field, middle), offset);
        previous = frame;
    }
    BRect past;
    EXPECT_FALSE(node_character_frame(field, 6, &past));
}

TEST_F(AccessibleKindsTest, ATextFieldsEditsAreMadeOnItsThreadAndToldAsWhatWentAndCame)
{
    auto* target = new test::TargetLooper;
    fField->SetModificationMessage(new BMessage(four_cc("edtd")));
    fField->SetTarget(BMessenger(target));
    using Edit = Recorder::Edit;
    struct Case {
        int32 start, end; // characters
        const char* text;
        bool asked; // whether the edit is taken
        const char* after;
        int32 caret; // bytes
        std::vector<Edit> told;
    };
    const Case cases[] = {
        {0, -1, "Lyon", true, "Lyon", 4, {{fField, 0, "Zürich", "Lyon"}}},
        {1, 2, "u", true, "Zurich", 2, {{fField, 1, "ü", "u"}}},
        {6, 6, " ZH", true, "Zürich ZH", 10, {{fField, 7, "", " ZH"}}},
        {2, 99, "", true, "Zü", 3, {{fField, 3, "rich", ""}}},
        {3, 2, "x", false, "Zürich", 7, {}},
        {7, 7, "x", false, "Zürich", 7, {}},
        {-1, 2, "x", false, "Zürich", 7, {}},
        {0, 1, "a\nb", false, "Zürich", 7, {}},
        {0, 0, "\xC3", false, "Zürich", 7, {}},
    };
    size_t modified = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        fField->SetText("Zürich");
        (void)fRecorder.TakeEdits();
        EXPECT_EQ(node_edit_text(Of(fField), c.start, c.end, c.text), c.asked);
        // Made on the window's thread, once the lock is given up.
        EXPECT_STREQ(fField->Text(), "Zürich");
        fWindow->Unlock();
        test::wait_idle();
        ASSERT_TRUE(fWindow->Lock());
        EXPECT_STREQ(fField->Text(), c.after);
        EXPECT_EQ(fField->CaretOffset(), c.caret);
        EXPECT_EQ(fRecorder.TakeEdits(), c.told);
        // The edit is the user's: the modification message follows.
        modified += c.asked ? 1 : 0;
        fWindow->Unlock();
        EXPECT_TRUE(target->WaitFor(modified));
        ASSERT_TRUE(fWindow->Lock());
        EXPECT_EQ(target->Received().size(), modified);
    }
    // The text is looked at again when the edit is made: one that no
    // longer fits is dropped.
    fField->SetText("Zürich");
    ASSERT_TRUE(node_edit_text(Of(fField), 4, 6, ""));
    fField->SetText("Nome");
    (void)fRecorder.TakeEdits();
    fWindow->Unlock();
    test::wait_idle();
    ASSERT_TRUE(fWindow->Lock());
    EXPECT_STREQ(fField->Text(), "Nome");
    EXPECT_TRUE(fRecorder.TakeEdits().empty());
    fField->SetEnabled(false);
    EXPECT_FALSE(node_edit_text(Of(fField), 0, 0, "x")) << "a disabled field took an edit";
    fField->SetEnabled(true);

    // The caret's moves are told, the ones to where it is not.
    using C = BPrivate::AccessibleChange;
    (void)fRecorder.Take(nullptr, {});
    ASSERT_TRUE(node_set_caret(Of(fField), 1));
    ASSERT_TRUE(node_set_caret(Of(fField), 1));
    fField->SetText("Nome");
    EXPECT_EQ(fRecorder.Take(fField, {C::Caret}).size(), 2u) << "to 1, then to the end";
    fField->SetTarget(BMessenger());
    target->End();
}

TEST_F(AccessibleKindsTest, AnOpenMenusItemsAreReadAndChosen)
{
    auto* target = new test::TargetLooper;
    auto* menu = new BPopUpMenu("contextmenu", false, false);
    auto* deskbar = new BMenuItem("Deskbar Mode", new BMessage(four_cc("wvid")));
    menu->AddItem(deskbar);
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("Info", new BMessage(four_cc("wvif"))));
    auto* disabled = new BMenuItem("Update", new BMessage(four_cc("wvup")));
    disabled->SetEnabled(false);
    menu->AddItem(disabled);
    auto* metric = new BMenuItem("Metric", new BMessage(four_cc("wvme")));
    menu->AddItem(metric);
    deskbar->SetMarked(false); // checkable, not checked
    metric->SetMarked(true);
    menu->SetTargetForItems(BMessenger(target));
    fWindow->Unlock();
    menu->Go(BPoint(150, 150), true, true, BRect(), true);
    test::wait_idle();
    BWindow* popup = menu->Window();
    ASSERT_NE(popup, nullptr) << "the menu did not open";
    ASSERT_TRUE(popup->Lock());
    Node of{popup, menu, -1};
    struct Case {
        int32 item;
        uint32 role;
        const char* name;
        int32 actions;
    };
    const Case cases[] = {
        {-1, 33, "", 0},    {0, 8, "Deskbar Mode", 1}, {1, 50, "", 0},
        {2, 35, "Info", 1}, {3, 35, "Update", 1},      {4, 8, "Metric", 1},
    };
    ASSERT_EQ(node_children(of).size(), 5u);
    for (const Case& c : cases) {
        Node item{popup, menu, c.item};
        EXPECT_EQ(node_role(item), c.role) << c.item;
        EXPECT_EQ(node_name(item), c.name) << c.item;
        EXPECT_EQ(node_action_count(item), c.actions) << c.item;
        NodeAddress address;
        Node found;
        ASSERT_TRUE(parse_node_path(node_path(item).c_str(), &address));
        ASSERT_TRUE(resolve_node(popup, address, &found)) << c.item;
    }
    EXPECT_TRUE(has(Node{popup, menu, 0}, kCheckable));
    EXPECT_FALSE(has(Node{popup, menu, 0}, kChecked));
    EXPECT_TRUE(has(Node{popup, menu, 4}, kChecked));
    EXPECT_FALSE(has(Node{popup, menu, 2}, kCheckable)) << "a plain item carries no mark";
    EXPECT_FALSE(node_do_action(Node{popup, menu, 3}, 0)) << "a disabled item is not chosen";
    EXPECT_TRUE(node_do_action(Node{popup, menu, 2}, 0));
    popup->Unlock();
    ASSERT_TRUE(target->WaitFor(1)) << "choosing Info sent nothing";
    EXPECT_EQ(target->Received()[0].what, four_cc("wvif"));
    EXPECT_TRUE(test::no_popup_left()) << "the menu stayed open";
    delete menu;
    target->End();
    ASSERT_TRUE(fWindow->Lock());
}

} // namespace
} // namespace accessibility
