// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the applet's scenario tests on the headless display: a
// weather service of the tests on loopback, a settings directory of their
// own, the applet's window, its other windows by title, and pixels.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Message.h"
#include "app/Messenger.h"
#include "desktop/WDefs.h"
#include "desktop/WView.h"
#include "desktop/WWindow.h"
#include "interface/Bitmap.h"
#include "interface/tests/HeadlessTestSupport.h"
#include "settings/WPlaces.h"
#include "settings/WPrefs.h"
#include "settings/tests/TempSettingsDir.h"
#include "support/alert.h"
#include "support/tests/eventually.h"
#include "weather/WWeather.h"
#include "weather/tests/UpdateTestSupport.h"

namespace applet
{

using display::DisplayServer;
using updatetest::FakeService;
using updatetest::Reply;

constexpr char kSeattleReport[] =
    "KSEA 221553Z 19014G24KT 6SM -RA BR BKN014 OVC025 09/07 A2967 RMK AO2";
constexpr char kBostonReport[] = "KBOS 221554Z 04012KT 10SM OVC030 M02/M07 A3012";
// Calm and mild: the air feels as warm as it is.
constexpr char kPortlandReport[] = "KPDX 221553Z 00000KT 10SM FEW050 15/08 A3001";
constexpr char kSeattleForecast[] = ".TODAY...Rain. Highs in the upper 40s.";
constexpr char kBostonForecast[] = ".TODAY...Cloudy. Highs around 30.";

// Alerts go to a list instead of a box on the screen.
class AlertCatcher
{
public:
    AlertCatcher()
    {
        {
            std::lock_guard lock(Mutex());
            Caught().clear();
        }
        fPrevious = set_alert_sink(&Catch);
    }
    ~AlertCatcher() { set_alert_sink(fPrevious); }
    AlertCatcher(const AlertCatcher&) = delete;
    AlertCatcher& operator=(const AlertCatcher&) = delete;

    static std::vector<std::string> Texts()
    {
        std::lock_guard lock(Mutex());
        return Caught();
    }

private:
    static void Catch(const char* text)
    {
        std::lock_guard lock(Mutex());
        Caught().push_back(text);
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Caught()
    {
        static std::vector<std::string> caught;
        return caught;
    }

    alert_sink fPrevious;
};

// The shown windows with a title, in the order they were made.
inline std::vector<display::WindowInfo> windows_titled(const char* title)
{
    std::vector<display::WindowInfo> found;
    for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
        if (info.visible && info.title == title)
            found.push_back(info);
    }
    return found;
}

// The looper of a window made by this process, by its display id; use it
// only while it is locked, and only while the window lives.
inline BWindow* window_of(int32 displayId)
{
    for (int32 i = 0; i < BApplication::CountWindows(); i++) {
        auto* window = dynamic_cast<BWindow*>(BApplication::WindowAt(i));
        if (window != nullptr && window->DisplayId() == displayId)
            return window;
    }
    return nullptr;
}

// The one open window of a class, or nullptr; use it only while it is
// locked, and only while the window lives.
template <typename Window>
inline Window* open_window()
{
    for (int32 i = 0; i < BApplication::CountWindows(); i++) {
        if (auto* window = dynamic_cast<Window*>(BApplication::WindowAt(i)))
            return window;
    }
    return nullptr;
}

// How many frames the display has shown of a window.
inline uint64 frames_of(const BWindow* window)
{
    for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
        if (info.id == window->DisplayId())
            return info.presented;
    }
    return 0;
}

// Posts a message that makes the view redraw and waits until the window
// has shown the new frame (the display's idle wait can end between the
// handling of a message and the frame it causes).
inline void post_and_wait_for_frame(BWindow* window, BMessage* message, BHandler* target)
{
    uint64 before = frames_of(window);
    window->PostMessage(message, target);
    ASSERT_EQ(DisplayServer::Get()->WaitForPresented(window->DisplayId(), before + 1, 5000000),
              B_OK)
        << "no new frame";
    test::wait_idle();
}

// Posts through a messenger: a window that closes in answer may be gone
// before a direct PostMessage has returned.
inline void post_to(BLooper* window, uint32 what)
{
    BMessenger(window).SendMessage(what);
}

// Runs `work` with the window locked; false when it is gone.
template <typename Work>
bool with_locked(BWindow* window, Work work)
{
    if (window == nullptr || !window->Lock())
        return false;
    work();
    window->Unlock();
    return true;
}

// The shown pop-up menu window, if any.
inline std::optional<display::WindowInfo> open_menu()
{
    for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
        if (info.popup && info.visible)
            return info;
    }
    return std::nullopt;
}

// Where a point of a view is on the screen.
inline BPoint screen_point(BView* view, BPoint where)
{
    BPoint point = where;
    with_locked(view->Window(), [&] { point = view->ConvertToScreen(where); });
    return point;
}

// The service: a report and a forecast page for each station it knows; the
// other stations get an empty page. While held, requests get no answer, so
// that an update stays under way.
class WeatherService
{
public:
    WeatherService()
        : fService([this](const std::string&, const std::string& target) { return _Route(target); })
    {
    }

    void Hold(bool hold) { fHeld = hold; }
    // How long before the request the reports were observed.
    void SetReportAge(int minutes) { fReportAge = minutes; }
    std::string MetarUrl() const { return fService.Url("/metar?cccc="); }
    std::string IwinUrl() const { return fService.Url("/iwin/"); }
    // How many requests (HEAD or GET) the service has read for the
    // station's report.
    int AsksFor(const char* station)
    {
        int count = 0;
        for (const updatetest::Hit& hit : fService.Hits())
            count += hit.target == "/metar?cccc=" + std::string(station);
        return count;
    }
    // How many report requests asked for the station.
    int ReportsFor(const char* station)
    {
        int count = 0;
        for (const updatetest::Hit& hit : fService.Hits()) {
            if (hit.method == "GET" && hit.target == "/metar?cccc=" + std::string(station))
                count++;
        }
        return count;
    }

private:
    Reply _Route(const std::string& target)
    {
        Reply reply;
        if (fHeld) {
            reply.silent = true;
            return reply;
        }
        if (target == "/metar?cccc=KSEA")
            reply.body = updatetest::metar_page(
                updatetest::observed_minutes_ago(kSeattleReport, fReportAge));
        else if (target == "/metar?cccc=KBOS")
            reply.body =
                updatetest::metar_page(updatetest::observed_minutes_ago(kBostonReport, fReportAge));
        else if (target == "/metar?cccc=KPDX")
            reply.body = updatetest::metar_page(
                updatetest::observed_minutes_ago(kPortlandReport, fReportAge));
        else if (target == "/iwin/WA/zone.html")
            reply.body = updatetest::forecast_page("WAZ558-221800-", kSeattleForecast);
        else if (target == "/iwin/MA/zone.html")
            reply.body = updatetest::forecast_page("MAZ015-221800-", kBostonForecast);
        else
            reply.body = "<html></html>\n";
        return reply;
    }

    std::atomic<bool> fHeld{false};
    std::atomic<int> fReportAge{5};
    FakeService fService;
};

// A place of the list.
inline WSavedPlace saved_place(const char* name, const char* code, const char* zone)
{
    WSavedPlace place;
    copy_setting(place.name, name);
    copy_setting(place.code, code);
    copy_setting(place.zone, zone);
    return place;
}

// A fresh settings directory, the headless display, the service, and
// helpers to start the applet's window.
class AppletTest : public ::testing::Test
{
protected:
    void SetUp() override { test::use_headless_display(); }

    void TearDown() override
    {
        if (fWindow != nullptr)
            CloseApplet();
        EXPECT_TRUE(eventually([] { return DisplayServer::Get()->Windows().empty(); }))
            << "windows were left open";
    }

    // A preferences record of the settings file, pointed at the service,
    // with Seattle chosen and the first start behind it.
    WPrefs* MakePrefs()
    {
        auto* prefs = new WPrefs;
        copy_setting(prefs->opMetarServer, fService.MetarUrl().c_str());
        copy_setting(prefs->opIwinServer, fService.IwinUrl().c_str());
        copy_setting(prefs->opAlertServer, "");
        copy_setting(prefs->opForecastServer, "");
        copy_setting(prefs->opLocName, "Seattle-Tacoma Intl");
        copy_setting(prefs->opLocCode, "KSEA");
        copy_setting(prefs->opLocZone, "WAZ558");
        copy_setting(prefs->opLocRadar, "---");
        prefs->opFirstOpen = false;
        return prefs;
    }

    // MakePrefs with more places after Seattle (those the settings file
    // does not list already).
    WPrefs* MakePrefsWithPlaces(const std::vector<WSavedPlace>& more)
    {
        WPrefs* prefs = MakePrefs();
        WPlaceList list = places_of(*prefs);
        for (const WSavedPlace& place : more) {
            bool listed = false;
            for (const WSavedPlace& held : list.places)
                listed = listed || strcmp(held.code, place.code) == 0;
            if (!listed)
                list.places.push_back(place);
        }
        set_places(*prefs, list);
        return prefs;
    }
    // Opens the applet's window as main does and waits until it is drawn.
    void OpenApplet(WPrefs* prefs = nullptr)
    {
        fWindow = new WWindow(prefs != nullptr ? prefs : MakePrefs());
        fView = fWindow->view;
        fWindow->Show();
        test::wait_idle();
    }

    // Ends the window as its close box would, without an application.
    void CloseApplet()
    {
        int32 id = fWindow->DisplayId();
        thread_id thread = fWindow->Thread();
        post_to(fWindow, B_QUIT_REQUESTED);
        fWindow = nullptr;
        fView = nullptr;
        EXPECT_TRUE(eventually([id] {
            for (const display::WindowInfo& info : DisplayServer::Get()->Windows()) {
                if (info.id == id)
                    return false;
            }
            return true;
        })) << "the applet's window did not close";
        // The window leaves the screen before its views (and with them the
        // preferences record, which saves the settings) are deleted.
        status_t result = B_OK;
        wait_for_thread(thread, &result);
    }

    // Waits until the view has received a report (and drawn it).
    bool WaitForReport(int32 expectedTemp)
    {
        // The update ends with the forecast, after the report.
        bool arrived = eventually([&] {
            WWeather* weather = fView->Weather();
            weather->sem.get();
            bool done = weather->temp == expectedTemp && !weather->updating;
            weather->sem.rel();
            return done && find_thread("Nimbolo HTTP Update") < 0;
        });
        test::wait_idle();
        return arrived;
    }

    // Posts a message to the view and waits until everything has settled.
    void Send(uint32 what)
    {
        fWindow->PostMessage(what, fView);
        test::wait_idle();
    }
    void Send(BMessage* message)
    {
        fWindow->PostMessage(message, fView);
        test::wait_idle();
    }

    // A notch of the mouse wheel over the applet (down: positive).
    void Wheel(float deltaY)
    {
        BPoint where = screen_point(fView, BPoint(50, 40));
        display::InputEvent event =
            test::mouse(display::InputType::MouseWheel, int32(where.x), int32(where.y), 0, 0);
        event.wheelY = deltaY;
        test::inject(event);
        test::wait_idle();
    }

    // The view's state, read on its window's thread.
    bool InfoOpen()
    {
        bool open = false;
        with_locked(fWindow, [&] { open = fView->IsInfoOpen(); });
        return open;
    }
    bool PrefsOpen()
    {
        bool open = false;
        with_locked(fWindow, [&] { open = fView->IsPrefsOpen(); });
        return open;
    }

    // The applet's window's pixel at a point of the window.
    rgb_color Pixel(int32 x, int32 y) { return test::window_pixel(fWindow, x, y); }

    TempSettingsDir fSettings;
    AlertCatcher fAlerts;
    WeatherService fService;
    WWindow* fWindow = nullptr;
    WView* fView = nullptr;
};

} // namespace applet
