// SPDX-License-Identifier: GPL-3.0-or-later
// The places section of the preferences window: the list of places (added,
// removed and moved by the buttons beside it or by the keyboard) and the
// search by town name below it, with the chosen town's nearest stations.
//
// The section edits a copy of the record's list; the window compares it
// with the record (Matches) and writes it with set_places when it saves.
// The town table is read only when the search is first used (a WTownSearch
// made then) and is released with the section, when the window closes.
//
// "Use my location" (the button under Remove) asks GeoClue for the
// machine's position, and only when it is pressed: the locator is made
// then. A fix chooses the town nearest to it and its nearest station, as if
// the user had typed the town's name and picked it among the towns found:
// the line about the chosen town says so, and Add adds it. A failure is
// said in words on the line under the button; nothing else changes. The
// button is disabled while a request is under way.
//
// Keyboard: in the list of places, Command-Up and Command-Down move the
// selected place, Delete removes it. In the search field, Down goes to the
// towns found; the window's Enter adds the chosen town while the focus is
// in the search (the window makes the Add button its default then).
//
// Ownership: the controls belong to the parent view they are added to; the
// section keeps pointers to them and owns the rows of its two lists.
// Threads: the window's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/ListView.h"
#include "interface/Rect.h"
#include "settings/WPlaces.h"
#include "settings/WTowns.h"
#include "support/SupportDefs.h"

class BButton;
class BMenuField;
class BMessage;
class BScrollView;
class BStringView;
class BTextControl;
class BView;
class WLocator;

constexpr uint32 kMsgPlaceUp = four_cc("wplu");
constexpr uint32 kMsgPlaceDown = four_cc("wpld");
constexpr uint32 kMsgPlaceRemove = four_cc("wplr");
constexpr uint32 kMsgPlaceSelected = four_cc("wpls");
constexpr uint32 kMsgPlaceAdd = four_cc("wpla");
constexpr uint32 kMsgTownTyped = four_cc("wptt");
constexpr uint32 kMsgTownChosen = four_cc("wptc");
constexpr uint32 kMsgTownStation = four_cc("wpts");
constexpr uint32 kMsgUseMyLocation = four_cc("wpml");

// The list of places: Command-Up/Down and Delete act on the selected row
// through the section's messages.
class WPlacesListView : public BListView
{
public:
    using BListView::BListView;
    void KeyDown(const char* bytes, int32 numBytes) override;
};

class WPrefsPlaces
{
public:
    // How many towns the search shows.
    static constexpr size_t kShownTowns = 20;

    // Makes the controls between `left` and `right`, from `top` down to
    // `bottom`, for the places of `list`: the list with its buttons, the
    // prompt, the search field. The area under the field (AreaFrame) is
    // shared by the towns found, while the field holds text, and the
    // window's station outline otherwise; under it a line about the chosen
    // town and the menu of its stations.
    WPrefsPlaces(float left, float right, float top, float bottom, const WPlaceList& list);
    ~WPrefsPlaces();
    WPrefsPlaces(const WPrefsPlaces&) = delete;
    WPrefsPlaces& operator=(const WPrefsPlaces&) = delete;

    // Adds the controls of the list of places, then those of the search,
    // to `parent`, in the keyboard order; `outline` (the window's station
    // outline in its scroll view, in AreaFrame) is added between the
    // search field and the chosen town's menu.
    void AddTo(BView* parent, BScrollView* outline);
    // Where the towns found and the station outline are shown.
    BRect AreaFrame() const { return fArea; }

    // The width the section needs for its texts in the user's language:
    // the buttons beside the list, the search field's label with Add, the
    // station menu's label, the words of a failure to locate.
    float NeededWidth() const;

    // Handles the section's messages (the locator's answers among them);
    // false for any other.
    bool MessageReceived(BMessage* message);

    // The places as edited.
    const WPlaceList& List() const { return fList; }
    // Replaces them (after a save).
    void SetList(const WPlaceList& list);
    // Adds a place at the end (the place shown when none is); false when
    // the list is full or holds the place already.
    bool AddPlace(const WSavedPlace& place);
    // Whether the list has this place (same name, station and point).
    bool Holds(const WSavedPlace& place) const;
    // Empties the search field: the station outline is shown again.
    void ClearSearch();
    // The town chosen among those found, nullptr when none is; the station
    // it would be observed at (nullptr: none near) in `station`.
    const WTown* ChosenTown(const WNearStation** station) const;
    // Down in the search field: the towns found for the text as it stands
    // (its modification messages may still wait behind the keys typed)
    // take the focus, the first one chosen unless one is; false when there
    // are none.
    bool EnterTowns();
    // Whether the focus is in the search (the field or the towns found).
    bool SearchHasFocus() const;
    // Whether the town table is loaded.
    bool SearchLoaded() const { return fSearch != nullptr; }
    // The towns shown for the text in the field.
    const std::vector<WTown>& Towns() const { return fTowns; }
    // The text of the line about the chosen town.
    std::string ChosenText() const;
    // Whether a station of the outline that the list does not hold is
    // selected: Add adds it while the outline is shown.
    void SetStationChosen(bool chosen);

    WPlacesListView* placesList = nullptr;
    BButton* upButton = nullptr;
    BButton* downButton = nullptr;
    BButton* removeButton = nullptr;
    BStringView* prompt = nullptr; // "Please Select your Location:"
    BTextControl* searchField = nullptr;
    BListView* townList = nullptr;
    BScrollView* townScroller = nullptr;
    // The line about the chosen town, in two: a long station name wraps.
    BStringView* chosenLines[2] = {};
    BMenuField* stationField = nullptr;
    BButton* addButton = nullptr;
    // The fourth slot of the column beside the list, under Remove.
    BRect locateFrame;
    BButton* locateButton = nullptr; // "Use my location"
    // Under the list and its buttons: why the last request found no
    // position (empty otherwise).
    BStringView* locateText = nullptr;

private:
    void _Rebuild(int32 select);
    void _Move(int32 by);
    void _Remove();
    void _Search();
    void _Choose();
    void _StationChosen(int32 index);
    void _ShowChosen();
    void _ShowLines(const std::string& text);
    // Enables Add when there is something to add and the list has room.
    void _UpdateAdd();
    void _Locate();
    // Chooses the town nearest to `where` as a town found by its name.
    void _Located(WCoordinates where);
    void _LocateFailed(const char* text);

    WPlaceList fList;
    std::unique_ptr<WTownSearch> fSearch;
    std::unique_ptr<WLocator> fLocator; // made when the button is first pressed
    std::vector<WTown> fTowns;
    std::string fSearched; // the text fTowns were found for
    BScrollView* fOutline = nullptr;
    BScrollView* fPlacesScroller = nullptr;
    BStringView* fPlacesLabel = nullptr;
    BRect fArea;
    float fSideWidth = 0; // the column of buttons beside the list
    float fAddWidth = 0;
    // The chosen town's nearest stations and the one picked among them.
    int32 fChosen = -1;
    WNearStation fNear[kNearStationCount] = {};
    int fNearCount = 0;
    int fStation = -1; // index into fNear, -1: no station near
    bool fStationChosen = false;
};
