// SPDX-License-Identifier: GPL-3.0-or-later
// The applet's window notifies the alerts it shows: with a session bus and
// the stand-in notification server, the alerts of the record reach the
// server when the view hears of new data, once, also after the applet
// started again on the same settings.
#include "desktop/tests/AppletTestSupport.h"

#include <memory>

#include "deskbar/tests/BusTestSupport.h"
#include "desktop/WDefs.h"
#include "desktop/WNotifiedAlerts.h"
#include "settings/WPlaces.h"

namespace applet
{
namespace
{

WAlert alert_of(const char* id, const char* event, WAlertSeverity severity)
{
    WAlert alert;
    alert.id = id;
    alert.event = event;
    alert.headline = std::string(event) + " until further notice";
    alert.severity = severity;
    return alert;
}

class AlertNotifyView : public AppletTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AppletTest::SetUp());
        fBus = std::make_unique<test::PrivateBus>(fBusDir.Path());
        ASSERT_TRUE(fBus->ok()) << fBus->failure();
        fServer = std::make_unique<test::StandInPeer>(
            std::vector<std::string>{NIMBOLO_SYSTEM_PYTHON, NIMBOLO_NOTIFICATION_SERVER},
            std::vector<std::string>{"notify "});
        ASSERT_TRUE(fServer->ok()) << "the stand-in notification server did not start";
    }
    void TearDown() override
    {
        AppletTest::TearDown();
        fServer.reset();
        fBus.reset();
    }
    // The record holds `alerts` as an update leaves them, and the view is
    // told of new data.
    void ShowAlerts(const std::vector<WAlert>& alerts)
    {
        WWeather* weather = fView->Weather();
        weather->sem.get();
        weather->alerts = alerts;
        weather->sem.rel();
        Send(kMsgHasData);
    }
    // The record of the `index`th place holds `alerts`, and its update
    // tells the view.
    void ShowAlertsOf(size_t index, const std::vector<WAlert>& alerts)
    {
        int32 tag = 0;
        ASSERT_TRUE(with_locked(fWindow, [&] {
            WWeather* record = fView->Records()->At(index);
            WSemHolder hold(record->sem);
            record->alerts = alerts;
            tag = record->Tag();
        }));
        BMessage data(kMsgHasData);
        data.AddInt32("record", tag);
        Send(&data);
    }
    // The summaries of the notifications that come within a while.
    std::vector<std::string> Summaries(size_t expected)
    {
        std::vector<std::string> summaries;
        // The ones expected, then a look for more.
        for (size_t i = 0; i <= expected; i++) {
            std::string line = fServer->WaitForEvent(
                "notify ", std::chrono::milliseconds(i < expected ? 10000 : 500));
            if (line.empty())
                break;
            size_t summary = line.find('|', line.find('|', line.find('|') + 1) + 1) + 1;
            summaries.push_back(line.substr(summary, line.find('|', summary) - summary));
        }
        return summaries;
    }

    TempDir fBusDir;
    std::unique_ptr<test::PrivateBus> fBus;
    std::unique_ptr<test::StandInPeer> fServer;
};

TEST_F(AlertNotifyView, TheAlertsShownAreNotifiedOnceAlsoAfterAnotherStart)
{
    const WAlert storm = alert_of("urn:storm", "Winter Storm Warning", WAlertSeverity::Severe);
    const WAlert wind = alert_of("urn:wind", "Wind Advisory", WAlertSeverity::Minor);
    struct Step {
        const char* what;
        bool restart;
        std::vector<WAlert> alerts;
        std::vector<std::string> summaries;
    };
    const Step steps[] = {
        {"the first alert", false, {storm}, {"Winter Storm Warning"}},
        {"the same again", false, {storm}, {}},
        {"after another start", true, {storm}, {}},
        {"a new one beside it", false, {storm, wind}, {"Wind Advisory"}},
    };
    OpenApplet();
    ASSERT_TRUE(WaitForReport(9));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.restart) {
            CloseApplet();
            OpenApplet();
            ASSERT_TRUE(WaitForReport(9));
        }
        ShowAlerts(step.alerts);
        EXPECT_EQ(Summaries(step.summaries.size()), step.summaries);
    }
    std::vector<WNotifiedAlert> kept = WNotifiedFile(fSettings.File(kNotifiedAlertsFile)).Read();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, "urn:storm");
    EXPECT_EQ(kept[1].id, "urn:wind");
}

TEST_F(AlertNotifyView, EveryPlacesAlertsAreNotifiedNamingThePlace)
{
    const WAlert storm = alert_of("urn:storm", "Winter Storm Warning", WAlertSeverity::Severe);
    const WAlert wind = alert_of("urn:wind", "Wind Advisory", WAlertSeverity::Minor);
    auto with_boston = [this] {
        return MakePrefsWithPlaces({saved_place("Boston Logan", "KBOS", "MAZ015")});
    };
    OpenApplet(with_boston());
    ASSERT_TRUE(WaitForReport(9));
    // The place not shown: notified, but the badge is the place shown's.
    ShowAlertsOf(1, {storm});
    EXPECT_EQ(Summaries(1), (std::vector<std::string>{"Winter Storm Warning for Boston Logan"}));
    bool attention = true;
    ASSERT_TRUE(with_locked(fWindow, [&] { attention = fView->TrayNeedsAttention(); }));
    EXPECT_FALSE(attention) << "Seattle's badge shows Boston's alert";
    ShowAlertsOf(0, {wind});
    EXPECT_EQ(Summaries(1), (std::vector<std::string>{"Wind Advisory for Seattle-Tacoma Intl"}));
    // Shown, Boston's alert takes the badge.
    Wheel(1);
    ASSERT_TRUE(with_locked(fWindow, [&] { attention = fView->TrayNeedsAttention(); }));
    EXPECT_TRUE(attention) << "Boston's alert has no badge while Boston is shown";

    // Another start: neither is notified again.
    CloseApplet();
    OpenApplet(with_boston());
    ASSERT_TRUE(WaitForReport(9));
    ShowAlertsOf(1, {storm});
    ShowAlertsOf(0, {wind});
    EXPECT_EQ(Summaries(0), std::vector<std::string>{});
    std::vector<WNotifiedAlert> kept = WNotifiedFile(fSettings.File(kNotifiedAlertsFile)).Read();
    EXPECT_EQ(kept.size(), 2u);
}

} // namespace
} // namespace applet
