// SPDX-License-Identifier: GPL-3.0-or-later
// The places in the preferences window, by the keyboard as a user works
// them: towns found by typing their name (with region, country and nearest
// stations), added, moved, removed, and saved into the list the rest of the
// applet reads.
#include "desktop/tests/AppletTestSupport.h"

#include <string>
#include <vector>

#include "desktop/WPrefsPlaces.h"
#include "desktop/WPrefsUnits.h"
#include "desktop/WPrefsWindow.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/InterfaceDefs.h"
#include "interface/MenuField.h"
#include "interface/MenuItem.h"
#include "interface/OutlineListView.h"
#include "interface/PopUpMenu.h"
#include "interface/ScrollView.h"
#include "interface/Slider.h"
#include "interface/TextControl.h"
#include "interface/StringView.h"
#include "deskbar/tests/BusTestSupport.h"
#include "settings/WLocator.h"
#include "settings/WPlaces.h"
#include "storage/tests/ScopedEnv.h"
#include "storage/tests/TempDir.h"

namespace applet
{
namespace
{

class PrefsPlacesTest : public AppletTest
{
protected:
    void TearDown() override
    {
        fPrefs = nullptr;
        AppletTest::TearDown();
    }

    // Opens the preferences and waits until they are drawn.
    void OpenPrefs()
    {
        Send(kMsgPreferences);
        ASSERT_TRUE(eventually([&] {
            auto shown = windows_titled("Nimbolo Preferences");
            if (shown.empty())
                return false;
            fPrefs = dynamic_cast<WPrefsWindow*>(window_of(shown[0].id));
            return fPrefs != nullptr;
        })) << "no preferences window";
        test::wait_idle();
    }

    // Saves and waits until the window is gone.
    void Save()
    {
        post_to(fPrefs, kMsgPrefsSave);
        fPrefs = nullptr;
        ASSERT_TRUE(eventually([] { return windows_titled("Nimbolo Preferences").empty(); }))
            << "the preferences stayed open";
        ASSERT_TRUE(eventually([this] { return !PrefsOpen(); }));
    }

    // Types the text a character (UTF-8 sequence) at a time into the focus.
    static void Type(const std::string& text)
    {
        for (size_t at = 0; at < text.size();) {
            size_t end = at + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                end++;
            std::string bytes = text.substr(at, end - at);
            test::key(bytes.c_str(), bytes.size() == 1 ? uint8(bytes[0]) : 0);
            at = end;
        }
        test::wait_idle();
    }
    static void Press(uint8 code, uint32 modifiers = 0)
    {
        char bytes[2] = {char(code), '\0'};
        test::key(bytes, code, modifiers);
        test::wait_idle();
    }
    void Click(BView* view, BPoint where)
    {
        BPoint at = screen_point(view, where);
        test::click(int32(at.x), int32(at.y));
        test::wait_idle();
    }
    // A click into the search field, emptied first.
    void StartSearch()
    {
        ASSERT_TRUE(with_locked(fPrefs, [&] { fPrefs->places->ClearSearch(); }));
        Click(fPrefs->places->searchField, BPoint(fPrefs->places->searchField->Divider() + 20, 10));
    }

    std::vector<std::string> Rows(BListView* (*list)(WPrefsPlaces&))
    {
        std::vector<std::string> rows;
        EXPECT_TRUE(with_locked(fPrefs, [&] {
            BListView* view = list(*fPrefs->places);
            for (int32 i = 0; i < view->CountItems(); i++)
                rows.emplace_back(static_cast<BStringItem*>(view->ItemAt(i))->Text());
        }));
        return rows;
    }
    std::vector<std::string> PlaceRows()
    {
        return Rows([](WPrefsPlaces& p) -> BListView* { return p.placesList; });
    }
    std::vector<std::string> TownRows()
    {
        return Rows([](WPrefsPlaces& p) { return p.townList; });
    }
    std::string Chosen()
    {
        std::string text;
        EXPECT_TRUE(with_locked(fPrefs, [&] { text = fPrefs->places->ChosenText(); }));
        return text;
    }
    std::vector<std::string> StationItems()
    {
        std::vector<std::string> items;
        EXPECT_TRUE(with_locked(fPrefs, [&] {
            BMenu* menu = fPrefs->places->stationField->Menu();
            for (int32 i = 0; i < menu->CountItems(); i++)
                items.push_back(std::string(menu->ItemAt(i)->IsMarked() ? "*" : "") +
                                menu->ItemAt(i)->Label());
        }));
        return items;
    }
    WPlaceList Stored()
    {
        WSemHolder hold(fView->Prefs()->sem);
        return places_of(*fView->Prefs());
    }

    WPrefsWindow* fPrefs = nullptr;
};

TEST_F(PrefsPlacesTest, TypedTownsShowTheirRegionCountryAndNearestStations)
{
    OpenApplet();
    OpenPrefs();
    bool loaded = true;
    ASSERT_TRUE(with_locked(fPrefs, [&] { loaded = fPrefs->places->SearchLoaded(); }));
    EXPECT_FALSE(loaded) << "the town table was read before the search was used";

    struct Case {
        const char* typed;
        const char* firstTown;
        const char* chosen; // after Down: the first town chosen
        std::vector<std::string> stations;
    } cases[] = {
        {"lyon",
         "Lyon, Auvergne-Rhône-Alpes, France",
         "Lyon — observed at Lyon / Bron, 9 km",
         {"*Lyon / Bron, 9 km", "Lyon / Satolas, 18 km", "St-Etienne Boutheon, 49 km"}},
        // Accents and case do not count, either way round.
        {"ZÜRICH",
         "Zurich, Canton of Zurich, Switzerland",
         "Zurich — observed at Dübendorf Air Base, 8 km",
         {"*Dübendorf Air Base, 8 km", "Zurich-Kloten, 13 km", "Emmen Air Base, 36 km"}},
        {"sao paulo",
         "São Paulo, Brazil",
         "São Paulo — observed at Marte Civ / Mil, 3 km",
         {"*Marte Civ / Mil, 3 km", "Sao Paulo/Congonhas Aeroporto, 8 km",
          "Guarulhos Civ / Mil, 21 km"}},
        {"springfield, il",
         "Springfield, Illinois, United States of America",
         "Springfield — observed at Abraham Lincoln Capital, 6 km",
         {"*Abraham Lincoln Capital, 6 km", "Taylorville, 40 km", "Lincoln, 48 km"}},
        // Far from every station: no current conditions are offered.
        {"ati, chad", "Ati, Batha Region, Chad", "Ati — no station within 100 km", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        StartSearch();
        Type(c.typed);
        std::vector<std::string> towns = TownRows();
        ASSERT_FALSE(towns.empty());
        EXPECT_EQ(towns[0], c.firstTown);
        EXPECT_LE(towns.size(), WPrefsPlaces::kShownTowns);
        EXPECT_EQ(Chosen(), "") << "a town was chosen before the user chose one";
        Press(B_DOWN_ARROW);
        EXPECT_EQ(Chosen(), c.chosen);
        EXPECT_EQ(StationItems(), c.stations);
    }
    // A name no town has says so; emptying the field brings the station
    // outline back in place of the towns.
    StartSearch();
    Type("qqxqq");
    EXPECT_TRUE(TownRows().empty());
    EXPECT_EQ(Chosen(), "No town of that name.");
    for (int i = 0; i < 5; i++)
        Press(B_BACKSPACE);
    bool outlineShown = false;
    bool townsShown = true;
    ASSERT_TRUE(with_locked(fPrefs, [&] {
        outlineShown = !fPrefs->locationList->Parent()->IsHidden();
        townsShown = !fPrefs->places->townScroller->IsHidden();
    }));
    EXPECT_TRUE(outlineShown);
    EXPECT_FALSE(townsShown);
    post_to(fPrefs, B_CANCEL);
    ASSERT_TRUE(eventually([] { return windows_titled("Nimbolo Preferences").empty(); }));
}

// The mouse does what the keys do: a town clicked and added, a place
// clicked, moved up and removed with the buttons.
TEST_F(PrefsPlacesTest, TheButtonsAndClicksEditTheListToo)
{
    OpenApplet();
    OpenPrefs();
    StartSearch();
    Type("honolulu");
    BRect firstTown;
    ASSERT_TRUE(with_locked(fPrefs, [&] { firstTown = fPrefs->places->townList->ItemFrame(0); }));
    Click(fPrefs->places->townList, firstTown.LeftTop() + BPoint(20, 3));
    EXPECT_EQ(Chosen(), "Honolulu — observed at Honolulu Intl, 10 km");
    WPrefsPlaces* places = fPrefs->places.get();
    Click(places->addButton, BPoint(20, 10));
    EXPECT_EQ(PlaceRows(),
              (std::vector<std::string>{"Seattle-Tacoma Intl (KSEA), shown", "Honolulu (PHNL)"}));
    // Added: the new row is selected; Move Up, then Remove on the row
    // that went down.
    Click(places->upButton, BPoint(20, 10));
    EXPECT_EQ(PlaceRows(),
              (std::vector<std::string>{"Honolulu (PHNL)", "Seattle-Tacoma Intl (KSEA), shown"}));
    BRect second;
    ASSERT_TRUE(with_locked(fPrefs, [&] { second = places->placesList->ItemFrame(1); }));
    Click(places->placesList, second.LeftTop() + BPoint(20, 3));
    Click(places->removeButton, BPoint(20, 10));
    EXPECT_EQ(PlaceRows(), (std::vector<std::string>{"Honolulu (PHNL), shown"}));
    bool upEnabled = true, removeEnabled = false;
    ASSERT_TRUE(with_locked(fPrefs, [&] {
        upEnabled = places->upButton->IsEnabled();
        removeEnabled = places->removeButton->IsEnabled();
    }));
    EXPECT_FALSE(upEnabled) << "the one place cannot go up";
    EXPECT_TRUE(removeEnabled);
    Save();
    WSemHolder hold(fView->Prefs()->sem);
    EXPECT_STREQ(fView->Prefs()->opLocCode, "PHNL");
    EXPECT_STREQ(fView->Prefs()->opLocZone, "HIZ033");
}

// Tab walks the window top to bottom, the station outline (or the towns
// found) after the search field, and leaves out what cannot be used now
// (Move Up and Move Down for the one place, Add with nothing chosen).
TEST_F(PrefsPlacesTest, TabWalksTheWindowTopToBottom)
{
    OpenApplet();
    OpenPrefs();
    std::vector<std::pair<BView*, const char*>> order;
    ASSERT_TRUE(with_locked(fPrefs, [&] {
        WPrefsPlaces& p = *fPrefs->places;
        WPrefsUnits& u = *fPrefs->units;
        order = {{fPrefs->frequencySlider, "slider"},  {p.placesList, "places"},
                 {p.removeButton, "Remove"},           {p.locateButton, "locate"},
                 {p.searchField, "search"},
                 {fPrefs->locationList, "outline"},    {p.stationField, "stations"},
                 {fPrefs->metricBox, "Metric box"},    {u.metricButton, "Metric preset"},
                 {u.imperialButton, "Imperial preset"}};
        // The menus by rows: temperature and wind, visibility and
        // pressure, precipitation.
        for (int q : {0, 1, 3, 2, 4})
            order.emplace_back(u.fields[q], u.fields[q]->Label());
        order.insert(order.end(), {{fPrefs->detailedBox, "Detailed"},
                                   {fPrefs->loginBox, "login"},
                                   {nullptr, "Cancel"},
                                   {nullptr, "Save"},
                                   {fPrefs->frequencySlider, "slider again"}});
        fPrefs->frequencySlider->MakeFocus(true);
    }));
    std::vector<std::string> expected, walked;
    for (size_t i = 1; i < order.size(); i++) {
        Press(B_TAB);
        std::string name = "?";
        ASSERT_TRUE(with_locked(fPrefs, [&] {
            BView* focus = fPrefs->CurrentFocus();
            for (const auto& [view, label] : order) {
                auto* button = dynamic_cast<BButton*>(focus);
                if (focus == view ||
                    (view == nullptr && button != nullptr && strcmp(button->Label(), label) == 0))
                    name = label;
            }
        }));
        expected.emplace_back(order[i].second);
        walked.push_back(name);
    }
    EXPECT_EQ(walked, expected);
    post_to(fPrefs, B_CANCEL);
    ASSERT_TRUE(eventually([] { return windows_titled("Nimbolo Preferences").empty(); }));
}

// "Use my location", against a stand-in GeoClue on a private system bus:
// nothing asks GeoClue before the button is pressed; a fix chooses the
// nearest town and its station as a town found by its name (ready for
// Add); a refusal is said in words under the button. Neither touches the
// list of places.
TEST_F(PrefsPlacesTest, UseMyLocationChoosesTheNearestTownOrSaysWhyNot)
{
    const struct {
        const char* name;
        const char* option;
        const char* field;  // the search field afterwards
        const char* town;   // the town row selected, "" for none
        const char* chosen; // the line about the chosen town
        bool failed;        // the words of a refusal under the button
    } cases[] = {
        {"a fix in Zurich", "--fix=47.3667,8.55,25000", "Zurich",
         "Zurich, Canton of Zurich, Switzerland", "Zurich — observed at Dübendorf Air Base, 8 km",
         false},
        // Far from every station: the town is chosen all the same.
        {"a fix near Ati", "--fix=13.2154,18.3353,5000", "Ati", "Ati, Batha Region, Chad",
         "Ati — no station within 100 km", false},
        {"a refusal", "--refuse", "", "", "", true},
    };
    OpenApplet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        test::PrivateBus bus(dir.Path(), test::BusKind::System);
        ASSERT_TRUE(bus.ok()) << bus.failure();
        test::StandInPeer geoclue({NIMBOLO_SYSTEM_PYTHON, NIMBOLO_GEOCLUE_SERVICE, c.option},
                                  {"client", "start ", "stop"});
        ASSERT_TRUE(geoclue.ok()) << "the stand-in GeoClue did not start";
        OpenPrefs();
        EXPECT_EQ(geoclue.WaitForEvent("client", std::chrono::milliseconds(300)), "")
            << "GeoClue was asked before the button was pressed";

        BButton* button = nullptr;
        ASSERT_TRUE(with_locked(fPrefs, [&] { button = fPrefs->places->locateButton; }));
        Click(button, BPoint(20, 10));
        bool enabled = true;
        ASSERT_TRUE(with_locked(fPrefs, [&] { enabled = button->IsEnabled(); }));
        EXPECT_FALSE(enabled) << "the button can be pressed while a request is under way";
        ASSERT_TRUE(eventually([&] {
            bool done = false;
            EXPECT_TRUE(with_locked(fPrefs, [&] { done = button->IsEnabled(); }));
            return done;
        })) << "no answer came";
        std::string field, town, words;
        ASSERT_TRUE(with_locked(fPrefs, [&] {
            WPrefsPlaces& p = *fPrefs->places;
            field = p.searchField->Text();
            int32 selected = p.townList->CurrentSelection();
            if (selected >= 0 && !p.townScroller->IsHidden())
                town = static_cast<BStringItem*>(p.townList->ItemAt(selected))->Text();
            words = p.locateText->Text();
        }));
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(town, c.town);
        EXPECT_EQ(Chosen(), c.chosen);
        EXPECT_EQ(words,
                  c.failed ? locate_failure_text(WLocateFailure::Refused, kLocateTimeout) : "");
        EXPECT_EQ(PlaceRows(), (std::vector<std::string>{"Seattle-Tacoma Intl (KSEA), shown"}))
            << "the list of places changed before Add";
        if (!c.failed) {
            // Add takes the located town as it takes a town typed.
            post_to(fPrefs, kMsgPlaceAdd);
            test::wait_idle();
            std::vector<std::string> rows = PlaceRows();
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[1].rfind(c.field, 0), 0u) << rows[1];
        }
        post_to(fPrefs, B_CANCEL);
        fPrefs = nullptr;
        ASSERT_TRUE(eventually([] { return windows_titled("Nimbolo Preferences").empty(); }));
        ASSERT_TRUE(eventually([this] { return !PrefsOpen(); }));
    }
}

// The towns are named in the user's language where the data has it, the
// stations as the station list names them.
TEST_F(PrefsPlacesTest, TownsAreNamedInTheUsersLanguage)
{
    ScopedEnv language("LANGUAGE", "de");
    OpenApplet();
    OpenPrefs();
    StartSearch();
    Type("munchen");
    std::vector<std::string> towns = TownRows();
    ASSERT_FALSE(towns.empty());
    EXPECT_EQ(towns[0], "München, Bayern, Deutschland");
    Press(B_DOWN_ARROW);
    EXPECT_EQ(Chosen(), "München — observed at Oberpfaffenhofen, 23 km");
    post_to(fPrefs, B_CANCEL);
    ASSERT_TRUE(eventually([] { return windows_titled("Nimbolo Preferences").empty(); }));
}

// Typing, Down and Enter add a town; another station of the town is
// chosen from its menu; Save stores the list beside the place shown.
TEST_F(PrefsPlacesTest, TownsAddedByTypingAndChoosingAreSaved)
{
    OpenApplet();
    OpenPrefs();
    StartSearch();
    Type("springfield, il");
    Press(B_DOWN_ARROW);
    Press(B_ENTER); // the focus is in the search: Enter adds, it does not save
    EXPECT_EQ(PlaceRows(), (std::vector<std::string>{"Seattle-Tacoma Intl (KSEA), shown",
                                                     "Springfield (KSPI)"}));
    std::string field = "?";
    ASSERT_TRUE(with_locked(fPrefs, [&] { field = fPrefs->places->searchField->Text(); }));
    EXPECT_EQ(field, "") << "the field keeps the town added";

    // The second nearest station of Lyon, from the menu.
    Type("lyon");
    Press(B_DOWN_ARROW);
    BMessage second(kMsgTownStation);
    second.AddInt32("index", 1);
    fPrefs->PostMessage(&second);
    test::wait_idle();
    EXPECT_EQ(Chosen(), "Lyon — observed at Lyon / Satolas, 18 km");
    Press(B_ENTER);
    Type("ati, chad");
    Press(B_DOWN_ARROW);
    Press(B_ENTER);
    // The same town again adds nothing.
    Type("ati, chad");
    Press(B_DOWN_ARROW);
    Press(B_ENTER);
    EXPECT_EQ(PlaceRows(),
              (std::vector<std::string>{"Seattle-Tacoma Intl (KSEA), shown", "Springfield (KSPI)",
                                        "Lyon (LFLL)", "Ati (no station)"}));
    Save();

    WPlaceList list = Stored();
    ASSERT_EQ(list.places.size(), 4u);
    EXPECT_EQ(list.shown, 0u);
    EXPECT_STREQ(list.places[0].code, "KSEA");
    const WSavedPlace& springfield = list.places[1];
    EXPECT_STREQ(springfield.name, "Springfield");
    EXPECT_STREQ(springfield.code, "KSPI");
    EXPECT_STREQ(springfield.zone, "ILZ051") << "a US town's forecast zone";
    EXPECT_TRUE(springfield.placed);
    EXPECT_NEAR(springfield.where.latitude, 39.8017, 1e-3);
    EXPECT_STREQ(springfield.timeZone, "America/Chicago");
    EXPECT_STREQ(list.places[2].code, "LFLL");
    EXPECT_STREQ(list.places[2].zone, kNoZoneCode);
    EXPECT_STREQ(list.places[3].code, kNoLocationCode) << "no station within reach";
    EXPECT_TRUE(list.places[3].placed) << "its own coordinates stay, for the hourly forecast";
    WSemHolder hold(fView->Prefs()->sem);
    EXPECT_STREQ(fView->Prefs()->opLocCode, "KSEA") << "the place shown did not change";
}

// A quick typist: two names, each with Down and Enter, all wait in the
// window's queue before the first key is handled, so the messages that
// the keys' changes send come after them. Down still goes to the towns of
// the whole name, Enter adds the one it chose, and the second name goes
// into the emptied field.
TEST_F(PrefsPlacesTest, TownsTypedAheadOfTheSearchAreAddedByTheirWholeName)
{
    OpenApplet();
    OpenPrefs();
    StartSearch();
    ASSERT_TRUE(with_locked(fPrefs, [] {
        for (const char* name : {"lyon", "zurich"}) {
            for (const char* letter = name; *letter != '\0'; letter++) {
                char bytes[2] = {*letter, '\0'};
                test::key(bytes, uint8(*letter));
            }
            for (char code : {char(B_DOWN_ARROW), char(B_ENTER)}) {
                char bytes[2] = {code, '\0'};
                test::key(bytes, uint8(code));
            }
        }
    }));
    test::wait_idle();
    EXPECT_EQ(PlaceRows(), (std::vector<std::string>{"Seattle-Tacoma Intl (KSEA), shown",
                                                     "Lyon (LFLY)", "Zurich (LSMD)"}));
    std::string field = "?";
    ASSERT_TRUE(with_locked(fPrefs, [&] { field = fPrefs->places->searchField->Text(); }));
    EXPECT_EQ(field, "") << "Enter did not add the second town";
    Save();
    WPlaceList list = Stored();
    ASSERT_EQ(list.places.size(), 3u);
    EXPECT_STREQ(list.places[1].code, "LFLY");
    EXPECT_STREQ(list.places[2].code, "LSMD");
}

// In the list of places: Command-Up and Command-Down move the selected
// place, Delete removes it; the place shown goes where its row goes, and
// the first place is shown when its row is removed.
TEST_F(PrefsPlacesTest, PlacesAreMovedAndRemovedByTheKeyboard)
{
    WPrefs* prefs = MakePrefs();
    WPlaceList list = places_of(*prefs);
    for (const char* code : {"KDEN", "KBOS"}) {
        WSavedPlace place = place_of_station(code, code, kNoZoneCode, "---");
        list.places.push_back(place);
    }
    set_places(*prefs, list);
    OpenApplet(prefs);
    OpenPrefs();

    struct Step {
        uint8 key;
        uint32 modifiers;
        std::vector<std::string> rows;
    } steps[] = {
        {B_DOWN_ARROW,
         B_COMMAND_KEY,
         {"KDEN (KDEN)", "Seattle-Tacoma Intl (KSEA), shown", "KBOS (KBOS)"}},
        {B_DOWN_ARROW,
         B_COMMAND_KEY,
         {"KDEN (KDEN)", "KBOS (KBOS)", "Seattle-Tacoma Intl (KSEA), shown"}},
        // Past the end nothing moves.
        {B_DOWN_ARROW,
         B_COMMAND_KEY,
         {"KDEN (KDEN)", "KBOS (KBOS)", "Seattle-Tacoma Intl (KSEA), shown"}},
        {B_UP_ARROW, 0, {"KDEN (KDEN)", "KBOS (KBOS)", "Seattle-Tacoma Intl (KSEA), shown"}},
        {B_UP_ARROW,
         B_COMMAND_KEY,
         {"KBOS (KBOS)", "KDEN (KDEN)", "Seattle-Tacoma Intl (KSEA), shown"}},
        // The place shown removed: the first one is shown.
        {B_DOWN_ARROW, 0, {"KBOS (KBOS)", "KDEN (KDEN)", "Seattle-Tacoma Intl (KSEA), shown"}},
        {B_DOWN_ARROW, 0, {"KBOS (KBOS)", "KDEN (KDEN)", "Seattle-Tacoma Intl (KSEA), shown"}},
        {B_DELETE, 0, {"KBOS (KBOS), shown", "KDEN (KDEN)"}},
    };
    // The first row, clicked: the list has the focus.
    Click(fPrefs->places->placesList, BPoint(20, 5));
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << int(step.key) << " mods " << step.modifiers);
        Press(step.key, step.modifiers);
        EXPECT_EQ(PlaceRows(), step.rows);
    }
    Save();
    WPlaceList saved = Stored();
    ASSERT_EQ(saved.places.size(), 2u);
    EXPECT_STREQ(saved.places[0].code, "KBOS");
    EXPECT_STREQ(saved.places[1].code, "KDEN");
    EXPECT_EQ(saved.shown, 0u);
    WSemHolder hold(fView->Prefs()->sem);
    EXPECT_STREQ(fView->Prefs()->opLocCode, "KBOS");
}

} // namespace
} // namespace applet
