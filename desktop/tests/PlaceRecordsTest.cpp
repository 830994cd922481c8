// SPDX-License-Identifier: GPL-3.0-or-later
// Each place of the list has its own weather record: switching the place
// shows what its record holds at once, the tooltip lists every place, the
// information window's menu switches the place, and a place removed from
// the settings loses its record.
#include "desktop/tests/AppletTestSupport.h"

#include "app/Application.h"
#include "desktop/WAlertNotifier.h"
#include "desktop/WInfoWindow.h"
#include "desktop/WPlaceRecords.h"
#include "desktop/WTrayToolTip.h"
#include "interface/InterfaceDefs.h"
#include "interface/MenuField.h"
#include "interface/MenuItem.h"
#include "interface/StringView.h"
#include "settings/WPlaces.h"

namespace applet
{
namespace
{

using display::InputType;

class PlaceRecordsTest : public AppletTest
{
protected:
    // Seattle (shown), Boston and Portland, all served by the service.
    WPrefs* MakePlaces()
    {
        return MakePrefsWithPlaces({saved_place("Boston Logan", "KBOS", "MAZ015"),
                                    saved_place("Portland Intl", "KPDX", "ORZ006")});
    }

    // The temperature each record holds, in the list's order; the update
    // threads all ended.
    bool WaitForAll(const std::vector<int32>& temps)
    {
        bool arrived = eventually([&] {
            std::vector<int32> held;
            bool settled = true;
            EXPECT_TRUE(with_locked(fWindow, [&] {
                const WPlaceRecords* records = fView->Records();
                for (size_t i = 0; i < records->Count(); i++) {
                    WSemHolder hold(records->At(i)->sem);
                    held.push_back(records->At(i)->temp);
                    settled = settled && !records->At(i)->updating;
                }
            }));
            return held == temps && settled && find_thread("Nimbolo HTTP Update") < 0;
        });
        test::wait_idle();
        return arrived;
    }

    // What the view shows now: the temperature of the record shown, and
    // whether that record awaits values.
    int32 ShownTemp(bool* awaiting = nullptr)
    {
        int32 temp = 0;
        EXPECT_TRUE(with_locked(fWindow, [&] {
            WWeather* weather = fView->Weather();
            WSemHolder hold(weather->sem);
            temp = weather->temp;
            if (awaiting != nullptr)
                *awaiting = weather->updating || weather->AwaitsValues();
        }));
        return temp;
    }

    WInfoWindow* OpenInfo()
    {
        Send(kMsgInfo);
        WInfoWindow* info = nullptr;
        EXPECT_TRUE(eventually([&] {
            for (int32 i = 0; i < BApplication::CountWindows() && info == nullptr; i++)
                info = dynamic_cast<WInfoWindow*>(BApplication::WindowAt(i));
            return info != nullptr;
        })) << "the information window did not open";
        test::wait_idle();
        return info;
    }

    static std::string Text(BStringView* view)
    {
        std::string text;
        with_locked(view->Window(), [&] { text = view->Text(); });
        return text;
    }
    // The menu of places of the information window: its items, "*" before
    // the marked one; empty while it is hidden.
    static std::vector<std::string> PlacesMenu(WInfoWindow* info)
    {
        std::vector<std::string> labels;
        with_locked(info, [&] {
            auto* field = dynamic_cast<BMenuField*>(info->FindView("places"));
            if (field == nullptr || field->IsHidden())
                return;
            for (int32 i = 0; i < field->Menu()->CountItems(); i++) {
                BMenuItem* item = field->Menu()->ItemAt(i);
                labels.push_back(std::string(item->IsMarked() ? "*" : "") + item->Label());
            }
        });
        return labels;
    }
};

TEST_F(PlaceRecordsTest, OnePlaceHasOneRecordAndNoPlacesMenu)
{
    OpenApplet();
    ASSERT_TRUE(WaitForAll({9}));
    WInfoWindow* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(PlacesMenu(info).empty()) << "a menu of one place";
    std::string title, text;
    ASSERT_TRUE(with_locked(fWindow, [&] { fView->GetTrayToolTip(&title, &text); }));
    EXPECT_EQ(text.find("\xE2\x80\x94"), std::string::npos) << "no other places: " << text;
}

TEST_F(PlaceRecordsTest, SwitchingShowsTheHeldWeatherOfThePlaceAtOnce)
{
    OpenApplet(MakePlaces());
    ASSERT_TRUE(WaitForAll({9, -2, 15})) << "each place fetched into its own record";
    WInfoWindow* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    std::string seattleTemp = Text(info->tempText);
    EXPECT_EQ(PlacesMenu(info),
              (std::vector<std::string>{"*Seattle-Tacoma Intl", "Boston Logan", "Portland Intl"}));

    // From now on the service answers nothing: what shows is what was held.
    fService.Hold(true);
    int bostonAsks = fService.AsksFor("KBOS");
    int seattleAsks = fService.AsksFor("KSEA");
    bool awaiting = true;
    Wheel(1);
    EXPECT_EQ(ShownTemp(&awaiting), -2) << "the wheel did not show Boston's held values";
    EXPECT_FALSE(awaiting) << "Boston's values were blanked";
    ASSERT_TRUE(eventually([&] { return Text(info->locationText) == "Boston Logan"; }))
        << Text(info->locationText);
    EXPECT_NE(Text(info->tempText), seattleTemp);
    EXPECT_EQ(PlacesMenu(info),
              (std::vector<std::string>{"Seattle-Tacoma Intl", "*Boston Logan", "Portland Intl"}));

    // The context menu's item (the message it sends): Portland, as held.
    BMessage choose(kMsgShowPlace);
    choose.AddInt32("index", 2);
    Send(&choose);
    EXPECT_EQ(ShownTemp(&awaiting), 15);
    EXPECT_FALSE(awaiting);

    // The information window's menu, by the keyboard: the menu is first in
    // the window's order; Space opens it, the arrows and Enter choose.
    ASSERT_TRUE(with_locked(info, [&] { info->Activate(true); }));
    test::wait_idle();
    test::key("\t", B_TAB);
    test::wait_idle();
    bool focused = false;
    ASSERT_TRUE(with_locked(info, [&] { focused = info->FindView("places")->IsFocus(); }));
    ASSERT_TRUE(focused) << "Tab does not reach the menu of places";
    test::key(" ", B_SPACE);
    test::wait_idle();
    ASSERT_TRUE(eventually([] { return open_menu().has_value(); })) << "Space opened no menu";
    // The first item, Seattle.
    for (const char* key : {"\x1f", "\n"}) {
        test::key(key, uint8(key[0]));
        test::wait_idle();
    }
    ASSERT_TRUE(eventually([] { return !open_menu().has_value(); }));
    ASSERT_TRUE(eventually([&] { return ShownTemp() == 9; }))
        << "the window's menu did not show Seattle: " << ShownTemp();
    EXPECT_TRUE(eventually([&] { return Text(info->tempText) == seattleTemp; }))
        << Text(info->tempText);
    EXPECT_EQ(fService.AsksFor("KBOS"), bostonAsks) << "Boston was fetched again";
    EXPECT_EQ(fService.AsksFor("KSEA"), seattleAsks) << "Seattle was fetched again";
    fService.Hold(false);
}

TEST_F(PlaceRecordsTest, TheTooltipListsEveryPlaceWithItsTemperature)
{
    OpenApplet(MakePlaces());
    ASSERT_TRUE(WaitForAll({9, -2, 15}));
    std::string temps[3];
    ASSERT_TRUE(with_locked(fWindow, [&] {
        for (size_t i = 0; i < 3; i++) {
            WSemHolder hold(fView->Records()->At(i)->sem);
            temps[i] = fView->Records()->At(i)->GetTempStr();
        }
    }));
    std::string title, text;
    ASSERT_TRUE(with_locked(fWindow, [&] { fView->GetTrayToolTip(&title, &text); }));
    EXPECT_EQ(title.rfind("Seattle-Tacoma Intl \xE2\x80\x94 " + temps[0], 0), 0u) << title;
    // The other places close the text, in the list's order.
    std::string others =
        "\nBoston Logan \xE2\x80\x94 " + temps[1] + "\nPortland Intl \xE2\x80\x94 " + temps[2];
    ASSERT_GE(text.size(), others.size()) << text;
    EXPECT_EQ(text.substr(text.size() - others.size()), others) << text;

    // Shown Boston: Seattle is among the others.
    Wheel(1);
    ASSERT_TRUE(with_locked(fWindow, [&] { fView->GetTrayToolTip(&title, &text); }));
    EXPECT_EQ(title.rfind("Boston Logan", 0), 0u) << title;
    EXPECT_NE(text.find("Seattle-Tacoma Intl \xE2\x80\x94 " + temps[0]), std::string::npos) << text;
    EXPECT_EQ(text.find("Boston Logan \xE2\x80\x94"), std::string::npos) << text;
}

TEST_F(PlaceRecordsTest, APlaceRemovedInTheSettingsFileLosesItsRecord)
{
    OpenApplet(MakePlaces());
    ASSERT_TRUE(WaitForAll({9, -2, 15}));
    int32 seattleTag = 0, bostonTag = 0;
    WWeather* seattle = nullptr;
    ASSERT_TRUE(with_locked(fWindow, [&] {
        seattle = fView->Records()->At(0);
        seattleTag = seattle->Tag();
        bostonTag = fView->Records()->At(1)->Tag();
    }));
    // Another program (nimbolo-cli places remove) drops Boston from the
    // settings the view wrote.
    Send(kMsgSaveSettingsNow);
    {
        WPrefs other;
        WPlaceList list = places_of(other);
        ASSERT_EQ(list.places.size(), 3u);
        list.places.erase(list.places.begin() + 1);
        set_places(other, list);
        ASSERT_EQ(other.Save(), B_OK);
    }
    Send(kMsgSettingsChanged);
    ASSERT_TRUE(WaitForAll({9, 15})) << "Boston's record stayed, or the others lost theirs";
    ASSERT_TRUE(with_locked(fWindow, [&] {
        EXPECT_EQ(fView->Records()->ByTag(bostonTag), nullptr);
        EXPECT_EQ(fView->Records()->ByTag(seattleTag), seattle) << "Seattle's record was made anew";
        EXPECT_EQ(fView->Weather(), seattle);
    }));
    // A place added gets a record and is fetched.
    {
        WPrefs other;
        WPlaceList list = places_of(other);
        list.places.push_back(saved_place("Boston Logan", "KBOS", "MAZ015"));
        set_places(other, list);
        ASSERT_EQ(other.Save(), B_OK);
    }
    Send(kMsgSettingsChanged);
    EXPECT_TRUE(WaitForAll({9, 15, -2}));
}

TEST_F(PlaceRecordsTest, TheInformationWindowsMenuComesAndGoesWithTheSecondPlace)
{
    OpenApplet();
    ASSERT_TRUE(WaitForAll({9}));
    WInfoWindow* info = OpenInfo();
    ASSERT_NE(info, nullptr);
    BRect one, oneStored, two, stored;
    ASSERT_TRUE(with_locked(info, [&] {
        one = info->Frame();
        oneStored = info->StoredFrame();
    }));
    auto set_list = [&](std::vector<WSavedPlace> places) {
        Send(kMsgSaveSettingsNow);
        WPrefs other;
        WPlaceList list = places_of(other);
        list.places.resize(1);
        list.places.insert(list.places.end(), places.begin(), places.end());
        set_places(other, list);
        ASSERT_EQ(other.Save(), B_OK);
        Send(kMsgSettingsChanged);
    };
    set_list({saved_place("Boston Logan", "KBOS", "MAZ015")});
    ASSERT_TRUE(eventually([&] { return PlacesMenu(info).size() == 2; }))
        << "a second place brought no menu";
    ASSERT_TRUE(with_locked(info, [&] {
        two = info->Frame();
        stored = info->StoredFrame();
    }));
    EXPECT_GT(two.Height(), one.Height()) << "the menu's row was not added";
    EXPECT_EQ(stored, oneStored) << "the stored frame counts the menu's row";
    set_list({});
    ASSERT_TRUE(eventually([&] { return PlacesMenu(info).empty(); })) << "the menu stayed";
    ASSERT_TRUE(with_locked(info, [&] { two = info->Frame(); }));
    EXPECT_EQ(two, one);
}

// The records follow the list by station and zone: kept places keep their
// record, a place gone hands its record to a new one (the place shown
// first), and what is left over is dropped.
TEST(PlaceRecordsFollow, RecordsFollowTheList)
{
    WPrefs prefs;
    WPlaceRecords records(&prefs, nullptr);
    auto list_of = [](std::vector<WSavedPlace> places, size_t shown) {
        WPlaceList list;
        list.places = std::move(places);
        list.shown = shown;
        return list;
    };
    WSavedPlace sea = saved_place("Seattle", "KSEA", "WAZ558");
    WSavedPlace bos = saved_place("Boston", "KBOS", "MAZ015");
    WSavedPlace pdx = saved_place("Portland", "KPDX", "ORZ006");
    WSavedPlace den = saved_place("Denver", "KDEN", "COZ040");
    std::vector<std::unique_ptr<WWeather>> dropped;
    std::vector<WWeather*> fresh;

    records.Follow(list_of({}, 0), &dropped, &fresh);
    ASSERT_EQ(records.Count(), 1u);
    EXPECT_EQ(records.Shown()->AskedPlace(), nullptr) << "no list: the preferences' location";
    WWeather* first = records.Shown();

    fresh.clear();
    records.Follow(list_of({sea, bos, pdx}, 1), &dropped, &fresh);
    ASSERT_EQ(records.Count(), 3u);
    EXPECT_EQ(fresh.size(), 3u);
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(records.Shown(), records.At(1));
    EXPECT_EQ(records.At(1), first) << "the record shown goes on for the place shown";
    EXPECT_STREQ(records.At(1)->AskedPlace()->code, "KBOS");
    WWeather* seattle = records.At(0);
    WWeather* portland = records.At(2);

    const struct {
        std::vector<WSavedPlace> places;
        size_t shown;
        std::vector<const char*> codes;
        size_t fresh;
        size_t dropped;
    } steps[] = {
        // Reordered: nobody is new.
        {{pdx, sea, bos}, 0, {"KPDX", "KSEA", "KBOS"}, 0, 0},
        // Boston replaced by Denver: Boston's record goes on for Denver.
        {{pdx, sea, den}, 2, {"KPDX", "KSEA", "KDEN"}, 1, 0},
        // Two places fewer.
        {{sea}, 0, {"KSEA"}, 0, 2},
    };
    for (const auto& step : steps) {
        fresh.clear();
        dropped.clear();
        records.Follow(list_of(step.places, step.shown), &dropped, &fresh);
        ASSERT_EQ(records.Count(), step.codes.size());
        for (size_t i = 0; i < step.codes.size(); i++)
            EXPECT_STREQ(records.At(i)->AskedPlace()->code, step.codes[i]) << i;
        EXPECT_EQ(fresh.size(), step.fresh);
        EXPECT_EQ(dropped.size(), step.dropped);
        EXPECT_EQ(records.Shown(), records.At(step.shown));
    }
    EXPECT_EQ(records.At(0), seattle) << "Seattle kept its record throughout";
    (void)portland;
    // A renamed place keeps its record and is fetched under its new name.
    WSavedPlace renamed = sea;
    copy_setting(renamed.name, "Home");
    fresh.clear();
    records.Follow(list_of({renamed}, 0), &dropped, &fresh);
    EXPECT_EQ(records.At(0), seattle);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_STREQ(records.At(0)->AskedPlace()->name, "Home");
}

// An alert of one place among several says which place it is for.
TEST(PlaceAlertNotification, NamesThePlace)
{
    WAlert alert;
    alert.id = "urn:oid:2.49.0.1.840.0.1";
    alert.event = "Winter Storm Warning";
    alert.area = "Coastal York";
    EXPECT_EQ(alert_notification(alert, 0).summary, "Winter Storm Warning");
    alert.place = "Boston Logan";
    deskbar::Notification named = alert_notification(alert, 0);
    EXPECT_EQ(named.summary, "Winter Storm Warning for Boston Logan");
    EXPECT_EQ(named.body.rfind("Coastal York", 0), 0u) << named.body;
}

} // namespace
} // namespace applet
