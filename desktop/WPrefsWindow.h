// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences window: the places (a list of up to ten, each found by a
// town's name or picked from the world list of stations), the update
// frequency, metric units, the unit of each quantity and the detailed
// forecast.
//
// The window edits the preferences record in memory: Save copies the
// controls into it under "prefs sem" and tells the weather view ('wpup');
// the record reaches the settings file when the view releases it.
//
// Ownership: the window owns its messenger to the view, its locations tree
// and the list items; the controls belong to its view tree. The
// preferences and weather records are the view's, borrowed (the view
// closes the window before it releases them).
//
// Threads: the window's own thread, except the constructor, which runs on
// the view's thread. The window never waits for the view; the view waits
// for the window's replies ('wpda', 'wpha', 'wpcl').
//
// Closing: the window never closes on its own. Save, Cancel and the close
// box send 'wpcl' to the view, which asks 'wpda' (and the user, through
// WPrefsWindow_Dialogue, when the window is not saved) and then closes the
// window with 'wpcl'.
#pragma once

#include <memory>
#include <string>

#include "interface/ListItem.h"
#include "interface/Window.h"
#include "locale/Translate.h"
#include "settings/WPlaces.h"

class BButton;
class BCheckBox;
class BStringView;
class BMessenger;
class BOutlineListView;
class BSlider;
class WLocations;
class WPrefsPlaces;
class WPrefsUnits;
class WPrefs;
class WWeather;
struct WLocation;

// Shown above the list when the locations file is there but gave no list,
// so that the built-in one stands in for it.
inline constexpr const char* kLocationsNotice[] = {
    N_("Nimbolo_locations could not be read."),
    N_("The built-in list is shown instead."),
};

class WPrefsWindow : public BWindow
{
public:
    // Takes ownership of `viewMessenger`.
    WPrefsWindow(WPrefs* preferences, WWeather* weather, BMessenger* viewMessenger);
    ~WPrefsWindow() override;

    void MessageReceived(BMessage* message) override;
    // Makes Add the default button while the focus is in the search.
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    bool QuitRequested() override;
    // A move is stored and the view asked to write it within a second.
    void FrameMoved(BPoint newPosition) override;

    // Whether the controls match the record (always after a cancel).
    bool Saved();
    // Copies the controls into the record and sends 'wpup' to the view.
    void Save();
    // Appends `first`, its siblings and all their descendants to the list.
    void AddLocationAt(WLocation* first, int32 level);
    void SavePos();
    // Acts on the answer to the save question; true when the window may
    // close.
    bool HandleDialg(int32 button);

    bool cancelled = false;
    WPrefs* preferences;
    WWeather* weather; // kept for the window's life, not used
    std::unique_ptr<BMessenger> viewMessenger;
    std::unique_ptr<WLocations> locations;
    BSlider* frequencySlider = nullptr;
    BOutlineListView* locationList = nullptr;
    BCheckBox* metricBox = nullptr;
    BCheckBox* detailedBox = nullptr;
    BCheckBox* loginBox = nullptr; // "Start at login"
    // The Units section: a menu per quantity and the presets.
    std::unique_ptr<WPrefsUnits> units;
    // The list of places and the search by town name.
    std::unique_ptr<WPrefsPlaces> places;
    // The two lines of kLocationsNotice, when the locations file gave no
    // list; nullptr otherwise.
    BStringView* locationsNotice[2] = {nullptr, nullptr};

private:
    // The selected row's location, when a row other than the first is
    // selected.
    WLocation* _SelectedLocation() const;
    // The places as Save would store them: the section's list, with a
    // station selected in the outline as the place shown.
    WPlaceList _PlacesToSave() const;
    // Whether the station selected in the outline can be added.
    bool _StationAddable() const;
    // Adds the chosen town, else the selected station, to the places.
    void _AddChosen();

    // Makes Add or Save the default button, by where the focus is.
    void _FollowFocus();

    BButton* fSave = nullptr;
    // The station selected in the outline at the opening or the last save.
    const WLocation* fOutlineAtSave = nullptr;
};

// A row of the location list: the location's name, drawn like an enabled
// row even when it is a heading (disabled, so that it cannot be chosen).
//
// Typing into the list finds stations and states (not regions) by name or
// code: a code typed whole ("ksea", a state's "wa") first, then the three
// letters that end a station's code (the airport's own code: "sea" for
// KSEA), then the name's start, a word of the name, and text inside the
// name or the code.
class WListItem : public BStringItem
{
public:
    // Created collapsed.
    WListItem(WLocation* location, int32 level);
    ~WListItem() override;

    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    int32 TypeAheadRank(const std::string& typed) const override;

    WLocation* location; // borrowed from the window's tree
};

// Asks "Save Nimbolo Preferences?" in a modal alert and returns the button
// chosen: 0 "Cancel" (also Escape), 1 "Don't Save", 2 "Save". Runs on the
// calling thread (the view's), which waits for the answer.
int32 WPrefsWindow_Dialogue();

// Deletes the item; false, so that a for-each walk goes on.
bool del(BListItem* item);
