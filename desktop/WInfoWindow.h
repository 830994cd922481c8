// The information window: the decoded current conditions in ten labelled
// rows and the status line of the last update (tab "Current Conditions"),
// and the forecast text or why there is none (tab "Forecast").
//
// Ownership: the window owns its messenger to the weather view; the
// preferences and weather records are the view's, borrowed for as long as
// the window lives (the view closes the window before it releases them).
//
// Threads: the window's own thread, except the constructor, which runs on
// the view's thread. Update() reads the weather record under "weather sem";
// SavePos writes opInfoRect under "prefs sem".
//
// Closing: the window never closes on its own. Its close request sends
// 'wicl' to the view, which answers with 'wicl' (and waits): the window
// then drops its messenger, stores its frame, replies 'wirp' and quits.
#pragma once

#include <memory>

#include "interface/Window.h"

class BMessenger;
class BStringView;
class BTextView;
class WPrefs;
class WWeather;

class WInfoWindow : public BWindow
{
public:
    // Takes ownership of `viewMessenger`.
    WInfoWindow(WPrefs* prefs, WWeather* weather, BMessenger* viewMessenger);
    ~WInfoWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    // Refreshes every text from the weather record.
    void Update();
    void SavePos();

    WPrefs* prefs;
    WWeather* weather;
    std::unique_ptr<BMessenger> viewMessenger;
    BStringView* locationText;
    BStringView* timeText;
    BStringView* tempText;
    BStringView* dewText;
    BStringView* skyText;
    BStringView* condText;
    BStringView* windText;
    BStringView* visText;
    BStringView* presText;
    BStringView* humText;
    // The status line under the rows (WWeather::GetStatusStr).
    BTextView* statusText;
    BTextView* forecastText;
};
