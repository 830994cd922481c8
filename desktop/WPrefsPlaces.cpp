// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WPrefsPlaces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "app/Message.h"
#include "interface/Button.h"
#include "interface/Font.h"
#include "interface/MenuField.h"
#include "interface/MenuItem.h"
#include "interface/PopUpMenu.h"
#include "interface/ScrollView.h"
#include "interface/StringView.h"
#include "interface/TextControl.h"
#include "interface/Window.h"
#include "locale/Translate.h"
#include "settings/WLocator.h"

namespace
{

constexpr float kButtonHeight = 23;
constexpr float kButtonGap = 5;
constexpr float kSideWidth = 110; // the buttons beside the list of places
constexpr float kAddWidth = 74;
constexpr float kGap = 8;
// Room for a short row of the list of places, or a short text in a field.
constexpr float kMinListWidth = 120;

// The search field: Down goes on to the towns found.
class TownField : public BTextControl
{
public:
    TownField(BRect frame, WPrefsPlaces* places)
        : BTextControl(frame, "", _("Find a town:"), "", nullptr,
                       B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP)
        , fPlaces(places)
    {
    }
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        if (numBytes == 1 && bytes[0] == B_DOWN_ARROW && fPlaces->EnterTowns())
            return;
        BTextControl::KeyDown(bytes, numBytes);
    }

private:
    WPrefsPlaces* fPlaces;
};

void delete_rows(BListView* list)
{
    std::vector<BListItem*> rows;
    for (int32 i = 0; i < list->CountItems(); i++)
        rows.push_back(list->ItemAt(i));
    list->MakeEmpty();
    for (BListItem* row : rows)
        delete row;
}

// "Lyon (LFLY)", "Nome (no station)"; the place shown says so.
std::string place_row(const WSavedPlace& place, bool shown)
{
    bool station = strcmp(place.code, kNoLocationCode) != 0;
    // TRANSLATORS: in the list of places, instead of the station's code.
    const char* code = station ? place.code : _("no station");
    char text[160];
    // TRANSLATORS: a row of the list of places: its name and station code
    // ("Lyon (LFLY)"); the place shown in the applet says so.
    const char* format = shown ? _("%s (%s), shown") : _("%s (%s)");
    (void)snprintf(text, sizeof(text), format, place.name, code);
    return text;
}

std::string station_label(const char* code)
{
    std::string name = station_name(code);
    return name.empty() ? std::string(code) : name;
}

int whole_km(double distance)
{
    return int(std::lround(distance));
}

// The widest of the buttons' preferred widths, at least `least`.
float widest_button(std::initializer_list<BButton*> buttons, float least)
{
    float widest = least;
    for (BButton* button : buttons) {
        float width = 0;
        button->GetPreferredSize(&width, nullptr);
        widest = std::max(widest, width);
    }
    return widest;
}

} // namespace

void WPlacesListView::KeyDown(const char* bytes, int32 numBytes)
{
    int32 modifiers = 0;
    if (BMessage* current = Window()->CurrentMessage(); current != nullptr)
        (void)current->FindInt32("modifiers", &modifiers);
    uint32 command = 0;
    if (numBytes == 1 && (modifiers & B_COMMAND_KEY) && bytes[0] == B_UP_ARROW)
        command = kMsgPlaceUp;
    else if (numBytes == 1 && (modifiers & B_COMMAND_KEY) && bytes[0] == B_DOWN_ARROW)
        command = kMsgPlaceDown;
    else if (numBytes == 1 && bytes[0] == B_DELETE)
        command = kMsgPlaceRemove;
    if (command != 0) {
        Window()->PostMessage(command);
        return;
    }
    BListView::KeyDown(bytes, numBytes);
}

WPrefsPlaces::WPrefsPlaces(float left, float right, float top, float bottom, const WPlaceList& list)
    : fList(list)
{
    float fontSize = be_plain_font->Size();
    fPlacesLabel = new BStringView(BRect(left, top, right, top + 1 + fontSize), "", _("Places:"),
                                   B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);

    // The list, and beside it a column of four buttons as wide as the
    // widest label needs: Move Up, Move Down, Remove, Use my location.
    BRect nowhere(0, 0, kButtonHeight, kButtonHeight);
    upButton = new BButton(nowhere, "", _("Move Up"), new BMessage(kMsgPlaceUp),
                           B_FOLLOW_RIGHT | B_FOLLOW_TOP);
    downButton = new BButton(nowhere, "", _("Move Down"), new BMessage(kMsgPlaceDown),
                             B_FOLLOW_RIGHT | B_FOLLOW_TOP);
    removeButton = new BButton(nowhere, "", _("Remove"), new BMessage(kMsgPlaceRemove),
                               B_FOLLOW_RIGHT | B_FOLLOW_TOP);
    // TRANSLATORS: a button beside the list of places: the machine's
    // position (asked of the desktop's location service) chooses the
    // nearest town.
    locateButton = new BButton(nowhere, "", _("Use my location"), new BMessage(kMsgUseMyLocation),
                               B_FOLLOW_RIGHT | B_FOLLOW_TOP);
    fSideWidth = widest_button({upButton, downButton, removeButton, locateButton}, kSideWidth);
    float listTop = top + fontSize + 5;
    float listBottom = listTop + 4 * kButtonHeight + 3 * kButtonGap;
    float sideLeft = right - fSideWidth;
    placesList = new WPlacesListView(
        BRect(left, listTop, sideLeft - kGap - B_V_SCROLL_BAR_WIDTH, listBottom), "",
        B_SINGLE_SELECTION_LIST, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    placesList->SetSelectionMessage(new BMessage(kMsgPlaceSelected));
    placesList->SetAccessibleLabel(fPlacesLabel);
    fPlacesScroller = new BScrollView("", placesList, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0, false,
                                      true, B_FANCY_BORDER);
    BButton* column[] = {upButton, downButton, removeButton, locateButton};
    for (int i = 0; i < 4; i++) {
        float slotTop = listTop + float(i) * (kButtonHeight + kButtonGap);
        column[i]->MoveTo(sideLeft, slotTop);
        column[i]->ResizeTo(fSideWidth, kButtonHeight);
    }
    locateFrame = locateButton->Frame();
    // Under the list and its buttons, the words of a request that found
    // no position, ending under the button.
    float wordsTop = listBottom + 3; // below the scroll view's border
    locateText = new BStringView(BRect(left, wordsTop, right, wordsTop + 1 + fontSize), "", "",
                                 B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    locateText->SetAlignment(B_ALIGN_RIGHT);

    // The prompt, then the search field with Add beside it.
    float promptTop = wordsTop + fontSize + 1 + kGap + 1;
    prompt = new BStringView(BRect(left, promptTop, right, promptTop + 1 + fontSize), "",
                             _("Please Select your Location:"), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    float fieldTop = promptTop + fontSize + 5;
    float fieldBottom = fieldTop + kButtonHeight;
    addButton = new BButton(nowhere, "", _("Add"), new BMessage(kMsgPlaceAdd),
                            B_FOLLOW_RIGHT | B_FOLLOW_TOP);
    fAddWidth = widest_button({addButton}, kAddWidth);
    addButton->MoveTo(right - fAddWidth, fieldTop);
    addButton->ResizeTo(fAddWidth, kButtonHeight);
    searchField =
        new TownField(BRect(left, fieldTop, right - fAddWidth - kGap, fieldBottom), this);
    searchField->SetModificationMessage(new BMessage(kMsgTownTyped));

    // Under the shared area: the line about the chosen town and its
    // stations' menu.
    float menuBottom = bottom;
    float menuTop = menuBottom - kButtonHeight;
    // Two lines: a long station name wraps.
    float lineBottom = menuTop - 4;
    float lineTop = lineBottom - 2 * std::ceil(fontSize * 1.25f);
    fArea = BRect(left, fieldBottom + kGap, right, lineTop - kGap);

    townList = new BListView(
        BRect(fArea.left, fArea.top, fArea.right - B_V_SCROLL_BAR_WIDTH, fArea.bottom), "",
        B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
    townList->SetSelectionMessage(new BMessage(kMsgTownChosen));
    townList->SetAccessibleLabel(prompt);
    townScroller = new BScrollView("", townList, B_FOLLOW_ALL, B_FULL_UPDATE_ON_RESIZE, false, true,
                                   B_FANCY_BORDER);
    float lineHeight = (lineBottom - lineTop) / 2;
    for (int i = 0; i < 2; i++) {
        float top = lineTop + float(i) * lineHeight;
        chosenLines[i] = new BStringView(BRect(left, top, right, top + lineHeight - 1), "", "",
                                         B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    }
    auto* menu = new BPopUpMenu("");
    stationField = new BMenuField(BRect(left, menuTop, right, menuBottom), "", _("Observed at:"),
                                  menu, 0, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    stationField->SetDivider(stationField->PreferredDivider());
    menu->SetEnabled(false);
    _Rebuild(fList.places.empty() ? -1 : 0);
}

float WPrefsPlaces::NeededWidth() const
{
    // The list keeps room for a short place's row beside its buttons; the
    // search field for a town's name beside Add.
    float list = kMinListWidth + B_V_SCROLL_BAR_WIDTH + kGap + fSideWidth;
    float field = 0;
    searchField->GetPreferredSize(&field, nullptr);
    float search = field + kGap + fAddWidth;
    float station = stationField->Divider() + BMenuField::BoxWidth(kMinListWidth);
    float words = 0;
    for (WLocateFailure reason :
         {WLocateFailure::NoService, WLocateFailure::Refused, WLocateFailure::NoFix})
        words = std::max(words, std::ceil(be_plain_font->StringWidth(
                                    locate_failure_text(reason, kLocateTimeout).c_str())));
    float prompts = 0;
    for (BStringView* label : {fPlacesLabel, prompt}) {
        float width = 0;
        label->GetPreferredSize(&width, nullptr);
        prompts = std::max(prompts, width);
    }
    return std::max({list, search, station, words + 1, prompts + 1});
}

WPrefsPlaces::~WPrefsPlaces()
{
    delete_rows(placesList);
    delete_rows(townList);
}

void WPrefsPlaces::AddTo(BView* parent, BScrollView* outline)
{
    fOutline = outline;
    parent->AddChild(fPlacesLabel);
    parent->AddChild(fPlacesScroller);
    parent->AddChild(upButton);
    parent->AddChild(downButton);
    parent->AddChild(removeButton);
    parent->AddChild(locateButton);
    parent->AddChild(locateText);
    parent->AddChild(prompt);
    parent->AddChild(searchField);
    parent->AddChild(townScroller);
    parent->AddChild(outline);
    parent->AddChild(chosenLines[0]);
    parent->AddChild(chosenLines[1]);
    parent->AddChild(stationField);
    parent->AddChild(addButton);
    townScroller->Hide();
    _UpdateAdd();
}

bool WPrefsPlaces::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgPlaceUp:
        _Move(-1);
        return true;
    case kMsgPlaceDown:
        _Move(+1);
        return true;
    case kMsgPlaceRemove:
        _Remove();
        return true;
    case kMsgPlaceSelected:
        _Rebuild(placesList->CurrentSelection());
        return true;
    // Each key's message, even one that comes after Down has already
    // brought the towns up to date: only a text not searched yet searches,
    // and only a new selection chooses, so the town chosen stays.
    case kMsgTownTyped:
        if (fSearched != searchField->Text())
            _Search();
        return true;
    case kMsgTownChosen:
        if (townList->CurrentSelection() != fChosen)
            _Choose();
        return true;
    case kMsgUseMyLocation:
        _Locate();
        return true;
    case kMsgLocated: {
        WCoordinates where{};
        if (message->FindDouble("latitude", &where.latitude) == B_OK &&
            message->FindDouble("longitude", &where.longitude) == B_OK)
            _Located(where);
        else
            _LocateFailed(locate_failure_text(WLocateFailure::NoFix, kLocateTimeout).c_str());
        return true;
    }
    case kMsgLocateFailed: {
        const char* text = "";
        (void)message->FindString("text", &text);
        _LocateFailed(text);
        return true;
    }
    case kMsgTownStation: {
        int32 index = -1;
        (void)message->FindInt32("index", &index);
        _StationChosen(index);
        return true;
    }
    default:
        return false;
    }
}

void WPrefsPlaces::_Rebuild(int32 select)
{
    int32 count = int32(fList.places.size());
    bool sameRows = placesList->CountItems() == count;
    for (int32 i = 0; sameRows && i < count; i++) {
        auto* row = static_cast<BStringItem*>(placesList->ItemAt(i));
        sameRows = place_row(fList.places[size_t(i)], size_t(i) == fList.shown) == row->Text();
    }
    if (!sameRows) {
        delete_rows(placesList);
        for (int32 i = 0; i < count; i++)
            placesList->AddItem(new BStringItem(
                place_row(fList.places[size_t(i)], size_t(i) == fList.shown).c_str()));
    }
    if (select >= count)
        select = count - 1;
    if (select >= 0 && placesList->CurrentSelection() != select)
        placesList->Select(select);
    upButton->SetEnabled(select > 0);
    downButton->SetEnabled(select >= 0 && select < count - 1);
    removeButton->SetEnabled(select >= 0);
}

void WPrefsPlaces::_Move(int32 by)
{
    int32 from = placesList->CurrentSelection();
    int32 to = from + by;
    if (from < 0 || to < 0 || to >= int32(fList.places.size()))
        return;
    std::swap(fList.places[size_t(from)], fList.places[size_t(to)]);
    if (fList.shown == size_t(from))
        fList.shown = size_t(to);
    else if (fList.shown == size_t(to))
        fList.shown = size_t(from);
    _Rebuild(to);
}

void WPrefsPlaces::_Remove()
{
    int32 index = placesList->CurrentSelection();
    if (index < 0 || index >= int32(fList.places.size()))
        return;
    auto at = size_t(index);
    fList.places.erase(fList.places.begin() + index);
    // The place shown goes with its row: the first place is shown then.
    if (fList.shown == at)
        fList.shown = 0;
    else if (fList.shown > at && fList.shown <= fList.places.size())
        fList.shown--;
    if (fList.shown > fList.places.size())
        fList.shown = fList.places.size();
    _Rebuild(index);
    _UpdateAdd();
}

void WPrefsPlaces::SetList(const WPlaceList& list)
{
    fList = list;
    _Rebuild(placesList->CurrentSelection());
    _UpdateAdd();
}

bool WPrefsPlaces::AddPlace(const WSavedPlace& place)
{
    if (fList.places.size() >= kMaxPlaces)
        return false;
    // The same place twice would only be two rows of one record.
    if (Holds(place))
        return false;
    bool noneShown = fList.shown >= fList.places.size();
    fList.places.push_back(place);
    if (noneShown)
        fList.shown = fList.places.size() - 1;
    _Rebuild(int32(fList.places.size()) - 1);
    _UpdateAdd();
    return true;
}

bool WPrefsPlaces::Holds(const WSavedPlace& place) const
{
    return std::any_of(fList.places.begin(), fList.places.end(), [&](const WSavedPlace& held) {
        return strcmp(held.name, place.name) == 0 && strcmp(held.code, place.code) == 0 &&
               held.placed == place.placed && held.where.latitude == place.where.latitude &&
               held.where.longitude == place.where.longitude;
    });
}

void WPrefsPlaces::ClearSearch()
{
    searchField->SetText("");
    _Search();
}

void WPrefsPlaces::_Search()
{
    std::string typed = searchField->Text();
    fSearched = typed;
    bool blank = typed.find_first_not_of(" \t") == std::string::npos;
    fTowns.clear();
    if (!blank) {
        if (fSearch == nullptr)
            fSearch = std::make_unique<WTownSearch>();
        fTowns = fSearch->Find(typed.c_str(), kShownTowns);
    }
    delete_rows(townList);
    for (const WTown& town : fTowns)
        townList->AddItem(new BStringItem(town_label(town).c_str()));
    if (blank != townScroller->IsHidden()) {
        if (blank) {
            townScroller->Hide();
            fOutline->Show();
        } else {
            fOutline->Hide();
            townScroller->Show();
        }
        searchField->Parent()->Invalidate();
    }
    fChosen = -1;
    _ShowChosen();
}

void WPrefsPlaces::_Choose()
{
    int32 index = townList->CurrentSelection();
    fChosen = index >= 0 && index < int32(fTowns.size()) ? index : -1;
    fNearCount = 0;
    fStation = -1;
    if (fChosen >= 0 && fSearch != nullptr) {
        const WNearStation* nearest =
            station_for(fSearch->Stations(), fTowns[size_t(fChosen)].where, fNear, &fNearCount);
        fStation = nearest != nullptr ? 0 : -1;
    }
    _ShowChosen();
}

void WPrefsPlaces::_StationChosen(int32 index)
{
    if (fChosen < 0 || index < 0 || index >= fNearCount)
        return;
    fStation = index;
    _ShowChosen();
}

void WPrefsPlaces::_ShowChosen()
{
    BMenu* menu = stationField->Menu();
    while (menu->CountItems() > 0)
        delete menu->RemoveItem(int32(0));
    int offered = 0;
    if (fChosen >= 0) {
        // The nearest and the next two, each within reach of the town.
        for (int i = 0; i < fNearCount && fNear[i].distance <= kStationReachKm; i++) {
            char label[160];
            // TRANSLATORS: a station in the chosen town's menu and its
            // distance ("Lyon / Bron, 9 km").
            (void)snprintf(label, sizeof(label), _("%s, %d km"),
                           station_label(fNear[i].code).c_str(), whole_km(fNear[i].distance));
            auto* message = new BMessage(kMsgTownStation);
            message->AddInt32("index", i);
            auto* item = new BMenuItem(label, message);
            item->SetMarked(i == fStation);
            menu->AddItem(item);
            offered++;
        }
        menu->SetTargetForItems(stationField->Window());
    }
    menu->SetEnabled(offered > 1);
    stationField->Invalidate();
    _ShowLines(ChosenText());
    _UpdateAdd();
}

void WPrefsPlaces::_ShowLines(const std::string& text)
{
    // As many words as fit on the first line, the rest on the second.
    float width = chosenLines[0]->Bounds().Width();
    size_t cut = text.size();
    while (cut != std::string::npos && cut > 0 &&
           chosenLines[0]->StringWidth(text.substr(0, cut).c_str()) > width)
        cut = text.rfind(' ', cut - 1);
    if (cut == std::string::npos || cut == 0)
        cut = text.size();
    chosenLines[0]->SetText(text.substr(0, cut).c_str());
    size_t rest = text.find_first_not_of(' ', cut);
    chosenLines[1]->SetText(rest == std::string::npos ? "" : text.substr(rest).c_str());
}

std::string WPrefsPlaces::ChosenText() const
{
    char text[256] = "";
    if (fChosen >= 0) {
        const WTown& town = fTowns[size_t(fChosen)];
        if (fStation >= 0) {
            // TRANSLATORS: the town chosen, the station its weather comes
            // from and the distance ("Lyon — observed at Lyon / Bron, 9 km").
            const char* format = _("%s — observed at %s, %d km");
            (void)snprintf(text, sizeof(text), format, town.name.c_str(),
                           station_label(fNear[fStation].code).c_str(),
                           whole_km(fNear[fStation].distance));
        } else {
            // TRANSLATORS: a town with no station near ("Ati — no station
            // within 100 km"): it gets a forecast, no current conditions.
            const char* format = _("%s — no station within %d km");
            (void)snprintf(text, sizeof(text), format, town.name.c_str(), int(kStationReachKm));
        }
    } else if (!townScroller->IsHidden() && fTowns.empty()) {
        (void)snprintf(text, sizeof(text), "%s", _("No town of that name."));
    }
    return text;
}

const WTown* WPrefsPlaces::ChosenTown(const WNearStation** station) const
{
    if (fChosen < 0)
        return nullptr;
    if (station != nullptr)
        *station = fStation >= 0 ? &fNear[fStation] : nullptr;
    return &fTowns[size_t(fChosen)];
}

bool WPrefsPlaces::EnterTowns()
{
    // The keys reach the window before the messages of the changes they
    // made: a quick Down would otherwise go to the towns of a shorter text.
    if (fSearched != searchField->Text())
        _Search();
    if (townList->IsEmpty() || townScroller->IsHidden())
        return false;
    townList->MakeFocus(true);
    if (townList->CurrentSelection() < 0)
        townList->Select(0);
    // Chosen now, not when the selection's message comes: Enter may be
    // next in the queue, before it.
    if (townList->CurrentSelection() != fChosen)
        _Choose();
    return true;
}

bool WPrefsPlaces::SearchHasFocus() const
{
    BWindow* window = searchField->Window();
    if (window == nullptr)
        return false;
    BView* focus = window->CurrentFocus();
    return focus == searchField || (focus == townList && !townScroller->IsHidden());
}

void WPrefsPlaces::SetStationChosen(bool chosen)
{
    fStationChosen = chosen;
    _UpdateAdd();
}

void WPrefsPlaces::_UpdateAdd()
{
    bool room = fList.places.size() < kMaxPlaces;
    bool searching = !townScroller->IsHidden();
    addButton->SetEnabled(room && (searching ? fChosen >= 0 : fStationChosen));
}

void WPrefsPlaces::_Locate()
{
    // Nothing asks GeoClue before the user does: the locator is made on
    // the first press, and answers to the window.
    if (fLocator == nullptr)
        fLocator = std::make_unique<WLocator>(BMessenger(locateButton->Window()));
    locateText->SetText("");
    if (fLocator->Start() == B_OK)
        locateButton->SetEnabled(false);
    else
        locateText->SetText(locate_failure_text(WLocateFailure::NoService, kLocateTimeout).c_str());
}

void WPrefsPlaces::_Located(WCoordinates where)
{
    locateButton->SetEnabled(true);
    if (fSearch == nullptr)
        fSearch = std::make_unique<WTownSearch>();
    WTown town;
    if (!fSearch->Nearest(where, &town)) {
        _LocateFailed(locate_failure_text(WLocateFailure::NoFix, kLocateTimeout).c_str());
        return;
    }
    // As if the user had typed the town's name and picked it among the
    // towns found; a town that the name's first rows leave out leads them.
    searchField->SetText(town.name.c_str());
    _Search();
    auto found = std::find_if(fTowns.begin(), fTowns.end(),
                              [&](const WTown& shown) { return shown.id == town.id; });
    int32 index = int32(found - fTowns.begin());
    if (found == fTowns.end()) {
        fTowns.insert(fTowns.begin(), town);
        townList->AddItem(new BStringItem(town_label(town).c_str()), 0);
        index = 0;
    }
    townList->Select(index);
    townList->ScrollToSelection();
    _Choose();
}

void WPrefsPlaces::_LocateFailed(const char* text)
{
    locateButton->SetEnabled(true);
    locateText->SetText(text);
}
