// SPDX-License-Identifier: GPL-3.0-or-later
// The information window: the decoded current conditions in ten labelled
// rows, an eleventh ("Feels Like:", under the temperature) while the wind
// chill or the heat index differs from the temperature, and the status line
// of the last update (tab "Current Conditions"); the forecast text or why
// there is none (tab "Forecast"). The window is one row taller while the
// feels-like row shows; the frame it stores is always the one without it.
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
// Escape and Control+W ask as the close box does.
//
// Keys: Control+Tab and Control+Page Down select the next tab,
// Control+Shift+Tab and Control+Page Up the one before (round).
//
// Places: while the list holds two places or more, a pop-up menu above the
// tabs ("Place:") names the place shown and switches it (the view does,
// 'wvpl'); the first in the keyboard order. The view hands the window the
// record of the place shown ('wirc', waiting) before a record it read
// goes. The window is taller by the menu's row while it shows; the frame
// it stores is the one without it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/Window.h"

class BMenuField;
class BMessenger;
class BStringView;
class BTabView;
class BTextView;
class BView;
class WForecastChart;
class WPrefs;
class WWeather;

class WInfoWindow : public BWindow
{
public:
    // Takes ownership of `viewMessenger`.
    WInfoWindow(WPrefs* prefs, WWeather* weather, BMessenger* viewMessenger);
    ~WInfoWindow() override;

    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    // A move is stored and the view asked to write it within a second.
    void FrameMoved(BPoint newPosition) override;

    // Refreshes every text from the weather record, and shows or hides
    // the feels-like row.
    void Update();
    // Stores StoredFrame() in opInfoRect.
    void SavePos();
    // The window's frame without the feels-like row.
    BRect StoredFrame() const;

    WPrefs* prefs;
    WWeather* weather;
    BTabView* tabView;
    std::unique_ptr<BMessenger> viewMessenger;
    BStringView* locationText;
    BStringView* timeText;
    BStringView* tempText;
    BStringView* feelsText;
    BStringView* dewText;
    BStringView* skyText;
    BStringView* condText;
    BStringView* windText;
    BStringView* visText;
    BStringView* presText;
    BStringView* humText;
    // Today's sunrise and sunset at the place, from the outlook.
    BStringView* sunriseText;
    BStringView* sunsetText;
    // The status line under the rows (WWeather::GetStatusStr).
    BTextView* statusText;
    // The Forecast tab: the outlook's chart and days above the zone's text.
    WForecastChart* outlookChart;
    BTextView* forecastText;
    // The Alerts tab (WAlertsText.h).
    BTextView* alertsText;

private:
    void _ShowFeelsLike(bool show);
    // The window's own keys; false for the others.
    bool _HandleKey(BMessage* message);

    // Shows the menu of places, or hides it, and fills it from the list.
    void _UpdatePlaces();

    BMenuField* placesField = nullptr;
    float placesStep = 0;
    // The names the menu holds now.
    std::vector<std::string> placeNames;
    BStringView* feelsLabel = nullptr;
    // The rows under the feels-like row and the status line.
    std::vector<BView*> belowFeels;
    float feelsStep = 0;
};
