// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WPrefsWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Message.h"
#include "app/Messenger.h"
#include "desktop/WAutostart.h"
#include "desktop/WDefs.h"
#include "desktop/WPrefsPlaces.h"
#include "desktop/WPrefsUnits.h"
#include "interface/Alert.h"
#include "interface/Button.h"
#include "interface/CheckBox.h"
#include "interface/Font.h"
#include "interface/InterfaceDefs.h"
#include "interface/OutlineListView.h"
#include "interface/Screen.h"
#include "interface/ScrollView.h"
#include "interface/Slider.h"
#include "interface/StringView.h"
#include "interface/TextControl.h"
#include "interface/TypeAhead.h"
#include "locale/Translate.h"
#include "settings/WLocations.h"
#include "settings/WPlaces.h"
#include "settings/WPrefs.h"
#include "settings/WindowFrame.h"
#include "support/Errors.h"
#include "support/alert.h"

namespace
{

constexpr float kMargin = 10;
constexpr float kButtonWidth = 74;
constexpr float kButtonHeight = 23;
// As wide as the places section needs; tall enough for a few rows of the
// towns or stations between the places and the Units section.
constexpr float kMinWidth = 360;
constexpr float kMinHeight = 580;
constexpr int32 kMinutesPerStep = 5;
constexpr int32 kMaxStep = 12;
constexpr float kNoticeGap = 2;
// Between the Units section and the Metric box below it.
constexpr float kUnitsGap = 6;
// Between the slider's label and its value.
constexpr float kLabelGap = 12;
// The station outline's selection changed.
constexpr uint32 kMsgOutlineSelected = four_cc("wpos");

// As narrow as the Units section allows, and tall enough for a few rows
// of the list above it.
float min_width()
{
    return std::max(kMinWidth, std::ceil(WPrefsUnits::NeededWidth()) + 2 * kMargin);
}

BRect prefs_frame(WPrefs* prefs)
{
    return usable_frame(prefs, &WPrefs::opPrefRect, kDefaultPrefRect, BScreen().Frame(),
                        min_width(), kMinHeight);
}

// Whether the setting `field` holds `value` as copying it into the field
// would store it: cut to the field's width. A name longer than the field
// thus still matches what was saved from it.
bool same_setting(const char* field, size_t fieldSize, const char* value)
{
    // For a field of 8 bytes, "Anchorage" is compared as its first 7 characters, "Anchora", and
    // field[7] must be the terminator. That last test also keeps "Anch" from matching a field that
    // holds "Anchora".
    size_t length = strnlen(value, fieldSize - 1);
    return strncmp(field, value, length) == 0 && field[length] == '\0';
}

// Takes the width from the array's type, so that a caller cannot pass a wrong one.
template <size_t N>
bool same_setting(const char (&field)[N], const char* value)
{
    return same_setting(field, N, value);
}

// All four settings must match, so rows that share a name are still told apart by the others.
bool is_stored_location(const WPrefs& prefs, const WLocation& location)
{
    return same_setting(prefs.opLocName, location.name) &&
           same_setting(prefs.opLocCode, location.code) &&
           same_setting(prefs.opLocZone, location.zone) &&
           same_setting(prefs.opLocRadar, location.radar);
}

bool is_on(const BCheckBox* box)
{
    return box->Value() == B_CONTROL_ON;
}

// The update frequency in words: "never", "15 minutes".
std::string frequency_text(int32 step)
{
    int32 minutes = step * kMinutesPerStep;
    if (minutes == 0)
        // TRANSLATORS: the update frequency 0: no updates by the clock.
        return _("never");
    char text[64];
    // TRANSLATORS: the update frequency beside the slider's label.
    (void)snprintf(text, sizeof(text), P_("%d minute", "%d minutes", minutes), int(minutes));
    return text;
}

// The update frequency slider tells its value in words at the right of its
// label, also while the thumb is dragged.
class FrequencySlider : public BSlider
{
public:
    using BSlider::BSlider;
    const char* UpdateText() const override
    {
        copy_setting(fText, frequency_text(Value()).c_str());
        return fText;
    }
    // The label and the widest of the values beside it, or the limits'
    // labels.
    float NeededWidth()
    {
        float widest = 0;
        for (int32 step = 0; step <= kMaxStep; step++)
            widest = std::max(widest, StringWidth(frequency_text(step).c_str()));
        float width = 0;
        GetPreferredSize(&width, nullptr);
        return std::max(width, std::ceil(StringWidth(Label()) + kLabelGap + widest));
    }

private:
    mutable char fText[64] = {};
};

float preferred_width(BView* view)
{
    float width = 0;
    view->GetPreferredSize(&width, nullptr);
    return width;
}

} // namespace

WPrefsWindow::WPrefsWindow(WPrefs* preferences_, WWeather* weather_, BMessenger* viewMessenger_)
    : BWindow(prefs_frame(preferences_), _("Nimbolo Preferences"), B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE)
    , cancelled(false)
    , preferences(preferences_)
    , weather(weather_)
    , viewMessenger(viewMessenger_)
    , locations(std::make_unique<WLocations>())
{
    float maxWidth = 0;
    float maxHeight = 0;
    GetSizeLimits(nullptr, &maxWidth, nullptr, &maxHeight);
    SetSizeLimits(min_width(), maxWidth, kMinHeight, maxHeight);

    // The settings are read throughout the build.
    WSemHolder hold(preferences->sem);

    auto* background = new BView(Bounds(), "", B_FOLLOW_ALL, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(background);

    // The controls at the bottom and the slider first, measured in the
    // user's language: the window grows to what the widest of them needs
    // before they are placed.
    BRect nowhere(0, 0, kButtonWidth, kButtonHeight);
    auto* save = new BButton(nowhere, "", _("Save"), new BMessage(kMsgPrefsSave),
                             B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    auto* cancel = new BButton(nowhere, "", _("Cancel"), new BMessage(B_CANCEL),
                               B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    detailedBox = new BCheckBox(nowhere, "", _("Detailed Forecast"), nullptr,
                                B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    detailedBox->SetValue(preferences->opDetailed ? B_CONTROL_ON : B_CONTROL_OFF);
    // The entry in the desktop's autostart folder, as it stands now
    // (another program may have made or removed it).
    loginBox = new BCheckBox(nowhere, "", _("Start at login"), nullptr,
                             B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    loginBox->SetValue(autostart_enabled() ? B_CONTROL_ON : B_CONTROL_OFF);
    metricBox = new BCheckBox(nowhere, "", _("Metric"), new BMessage(kMsgUnitsSwitch),
                              B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    metricBox->SetValue(preferences->opMetric ? B_CONTROL_ON : B_CONTROL_OFF);
    auto* slider = new FrequencySlider(Bounds().InsetByCopy(kMargin, kMargin), "",
                                       _("Update Frequency:"), nullptr, 0, kMaxStep,
                                       B_BLOCK_THUMB, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    frequencySlider = slider;
    frequencySlider->SetLimitLabels(_("0 minutes (never)"), _("60 minutes"));

    float saveWidth = std::max(kButtonWidth, preferred_width(save));
    float cancelWidth = std::max(kButtonWidth, preferred_width(cancel));
    float detailedWidth = preferred_width(detailedBox);
    float loginWidth = preferred_width(loginBox);
    float need = std::max({cancelWidth + kMargin + saveWidth, detailedWidth, loginWidth,
                           preferred_width(metricBox), slider->NeededWidth()});
    float missing = need + 2 * kMargin - (Bounds().Width() + 1);
    if (missing > 0)
        ResizeBy(std::ceil(missing), 0);

    BRect bounds = Bounds();
    float W = bounds.right;
    float H = bounds.bottom;
    BRect inner = bounds;
    inner.InsetBy(kMargin, kMargin);
    float fontSize = be_plain_font->Size();

    save->MoveTo(W - kMargin - saveWidth, H - kMargin - kButtonHeight);
    save->ResizeTo(saveWidth, kButtonHeight);
    cancel->MoveTo(kMargin, H - kMargin - kButtonHeight);
    cancel->ResizeTo(cancelWidth, kButtonHeight);

    // The two boxes side by side, each in its half of the row, while both
    // fit there; else one above the other.
    float half = (inner.Width() + 1) / 2;
    bool sideBySide = detailedWidth <= half - kMargin && loginWidth <= half;
    float rowHeight = kMargin + fontSize;
    float rowTop = save->Frame().top - rowHeight;
    if (sideBySide) {
        detailedBox->MoveTo(inner.left, rowTop);
        detailedBox->ResizeTo(half - kMargin, rowHeight - 1);
        loginBox->MoveTo(inner.left + half, rowTop);
        loginBox->ResizeTo(inner.right - (inner.left + half), rowHeight - 1);
    } else {
        loginBox->MoveTo(inner.left, rowTop);
        loginBox->ResizeTo(inner.Width(), rowHeight - 1);
        rowTop -= rowHeight;
        detailedBox->MoveTo(inner.left, rowTop);
        detailedBox->ResizeTo(inner.Width(), rowHeight - 1);
    }
    metricBox->MoveTo(inner.left, rowTop - rowHeight);
    metricBox->ResizeTo(inner.Width(), rowHeight - 1);

    frequencySlider->ResizeTo(inner.Width(), frequencySlider->Bounds().Height());
    frequencySlider->SetHashMarks(B_HASH_MARKS_BOTTOM);
    frequencySlider->SetHashMarkCount(5);
    frequencySlider->SetKeyIncrementValue(1);
    frequencySlider->SetValue(preferences->opUpdateSpeed / kMinutesPerStep);

    BRect sliderFrame = frequencySlider->Frame();
    BRect metricFrame = metricBox->Frame();
    units = std::make_unique<WPrefsUnits>(inner.left, inner.right, metricFrame.top - kUnitsGap,
                                          *preferences);

    // The places, the search and the station outline between the slider
    // and the Units section: the outline takes the area that the towns
    // found share.
    places = std::make_unique<WPrefsPlaces>(inner.left, inner.right, sliderFrame.bottom + kMargin,
                                            units->Top() - kMargin, places_of(*preferences));
    BRect area = places->AreaFrame();
    float listTop = area.top;
    // A locations file that gave no list: the user learns why the list is
    // the built-in one, in the lines above the list.
    if (locations->fileUnreadable) {
        for (size_t i = 0; i < std::size(kLocationsNotice); i++) {
            BRect line(area.left, listTop, area.right, listTop + 1 + fontSize);
            locationsNotice[i] = new BStringView(line, "", _(kLocationsNotice[i]),
                                                 B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
            listTop = line.bottom + kNoticeGap;
        }
        listTop += kNoticeGap;
    }
    locationList = new BOutlineListView(
        BRect(area.left, listTop, area.right - B_V_SCROLL_BAR_WIDTH, area.bottom), "",
        B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
    locationList->SetSelectionMessage(new BMessage(kMsgOutlineSelected));
    locationList->SetAccessibleLabel(places->prompt);
    auto* scroller = new BScrollView("", locationList, B_FOLLOW_ALL, B_FULL_UPDATE_ON_RESIZE, false,
                                     true, B_FANCY_BORDER);

    // The order of the children is the keyboard navigation order: top to
    // bottom, the station outline where the towns found would be, the
    // Metric switch before the units it sets.
    background->AddChild(frequencySlider);
    for (BStringView* line : locationsNotice) {
        if (line != nullptr)
            background->AddChild(line);
    }
    places->AddTo(background, scroller);
    // The Metric switch leads the units it sets.
    background->AddChild(metricBox);
    units->AddTo(background);
    background->AddChild(detailedBox);
    background->AddChild(loginBox);
    background->AddChild(cancel);
    background->AddChild(save);
    fSave = save;
    save->MakeDefault(true);
    locationList->MakeFocus(true);

    // The sections placed, a window too narrow for their texts in the
    // user's language grows (they follow its right edge), and may not be
    // made narrower again.
    float sectionsNeed = std::max(places->NeededWidth(), units->PresetsWidth());
    for (BStringView* line : locationsNotice) {
        if (line != nullptr)
            sectionsNeed = std::max(sectionsNeed, preferred_width(line) + 1);
    }
    float narrow = sectionsNeed - (inner.Width() + 1);
    if (narrow > 0)
        ResizeBy(std::ceil(narrow), 0);
    SetSizeLimits(std::max(min_width(), Frame().Width()), maxWidth, kMinHeight, maxHeight);

    if (locations->root != nullptr)
        AddLocationAt(locations->root->children, 0);
    locationList->ScrollToSelection();
    fOutlineAtSave = _SelectedLocation();
    places->SetStationChosen(_StationAddable());

    AddShortcut('s', B_COMMAND_KEY, new BMessage(kMsgPrefsSave));
    AddShortcut('.', B_COMMAND_KEY, new BMessage(B_CANCEL));
}

WPrefsWindow::~WPrefsWindow()
{
    locations.reset();
    // The town table goes with the section, and the heap gives back the
    // pages its index and the towns found held: the applet then costs
    // about what it did before the search was used.
    bool searched = places->SearchLoaded();
    places.reset();
    if (searched)
        (void)malloc_trim(0);
    locationList->FullListDoForEach(del);
}

// Adds each node before its children, one level deeper, since the outline list finds a row's
// parent from the order and the levels. Reads the record without taking the semaphore: the
// constructor holds it during the call.
void WPrefsWindow::AddLocationAt(WLocation* first, int32 level)
{
    for (WLocation* node = first; node != nullptr; node = node->next) {
        auto* item = new WListItem(node, level);
        locationList->AddItem(item);
        // Regions and states are headings; only stations can be chosen.
        if (node->children != nullptr)
            item->SetEnabled(false);
        if (is_stored_location(*preferences, *node)) {
            // Rows start collapsed, and IndexOf counts only rows that are not hidden, so the
            // parents must be open before the selection. For a station in a state in a region the
            // chain holds station, state, region, and is expanded from its end: region first.
            std::vector<BListItem*> chain;
            for (BListItem* up = item; up != nullptr; up = locationList->Superitem(up))
                chain.push_back(up);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                locationList->Expand(*it);
            locationList->Select(locationList->IndexOf(item));
        }
        AddLocationAt(node->children, level + 1);
    }
}

WLocation* WPrefsWindow::_SelectedLocation() const
{
    // No selection gives a negative index. Like row 0 it yields nullptr, and then Saved sees no
    // change of location and Save leaves the stored one alone.
    int32 selected = locationList->CurrentSelection();
    if (selected <= 0)
        return nullptr;
    auto* item = dynamic_cast<WListItem*>(locationList->ItemAt(selected));
    return item != nullptr ? item->location : nullptr;
}

WPlaceList WPrefsWindow::_PlacesToSave() const
{
    WPlaceList list = places->List();
    // A station selected in the outline and not added is, as it has always
    // been, the location shown: it takes the place shown, or is the one
    // place of an empty list. The row selected when the window opened (the
    // stored location) or at the last save is no such choice.
    const WLocation* location = _SelectedLocation();
    if (location == nullptr || location == fOutlineAtSave ||
        is_stored_location(*preferences, *location))
        return list;
    WSavedPlace place =
        place_of_station(location->name, location->code, location->zone, location->radar);
    if (list.shown < list.places.size()) {
        list.places[list.shown] = place;
    } else if (list.places.size() < kMaxPlaces) {
        list.places.push_back(place);
        list.shown = list.places.size() - 1;
    }
    return list;
}

bool WPrefsWindow::_StationAddable() const
{
    const WLocation* location = _SelectedLocation();
    return location != nullptr && !places->Holds(place_of_station(location->name, location->code,
                                                                  location->zone, location->radar));
}

void WPrefsWindow::_AddChosen()
{
    const WNearStation* station = nullptr;
    if (const WTown* town = places->ChosenTown(&station); town != nullptr) {
        if (places->AddPlace(place_of_town(*town, station)))
            places->ClearSearch();
        places->searchField->MakeFocus(true);
        return;
    }
    if (const WLocation* location = _SelectedLocation(); location != nullptr) {
        if (places->AddPlace(
                place_of_station(location->name, location->code, location->zone, location->radar)))
            locationList->DeselectAll();
        places->SetStationChosen(_StationAddable());
    }
}

void WPrefsWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    // Only input moves the focus; other messages may end the window.
    bool input =
        message->what == B_KEY_DOWN || message->what == B_MOUSE_DOWN || message->what == B_MOUSE_UP;
    if (input)
        _FollowFocus();
    // Enter in the search adds at once rather than through Add's message:
    // the next town's name, typed right after, must find the field emptied
    // and focused, not the towns of the last one.
    const char* bytes = "";
    int32 modifiers = 0;
    if (message->what == B_KEY_DOWN && message->FindString("bytes", &bytes) == B_OK &&
        strcmp(bytes, "\n") == 0 && DefaultButton() == places->addButton &&
        places->addButton->IsEnabled() &&
        !(message->FindInt32("modifiers", &modifiers) == B_OK && (modifiers & B_COMMAND_KEY))) {
        _AddChosen();
        _FollowFocus();
        return;
    }
    BWindow::DispatchMessage(message, handler);
    if (input)
        _FollowFocus();
}

void WPrefsWindow::_FollowFocus()
{
    // Enter adds the town chosen while the focus is in the search, and
    // saves everywhere else.
    BButton* wanted = places->SearchHasFocus() ? places->addButton : fSave;
    if (DefaultButton() != wanted)
        wanted->MakeDefault(true);
}

bool WPrefsWindow::Saved()
{
    if (cancelled)
        return true;
    WSemHolder hold(preferences->sem);
    bool saved = frequencySlider->Value() * kMinutesPerStep == preferences->opUpdateSpeed;
    if (format_places(_PlacesToSave()) != format_places(places_of(*preferences)))
        saved = false;
    if (is_on(metricBox) != preferences->opMetric || is_on(detailedBox) != preferences->opDetailed)
        saved = false;
    if (!units->Matches(*preferences))
        saved = false;
    if (is_on(loginBox) != autostart_enabled())
        saved = false;
    return saved;
}

void WPrefsWindow::Save()
{
    {
        WSemHolder hold(preferences->sem);
        preferences->opUpdateSpeed = frequencySlider->Value() * kMinutesPerStep;
        // The section holds what was stored from now on, the selected
        // station among its places.
        WPlaceList saved = _PlacesToSave();
        set_places(*preferences, saved);
        places->SetList(saved);
        fOutlineAtSave = _SelectedLocation();
        // The units first: those that follow the switch are told apart by
        // the switch they followed.
        units->Apply(preferences);
        preferences->opMetric = is_on(metricBox);
        preferences->opDetailed = is_on(detailedBox);
    }
    if (bool login = is_on(loginBox); login != autostart_enabled()) {
        char program[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
        program[length > 0 ? length : 0] = '\0';
        if (status_t status = set_autostart(login, program); status != B_OK)
            alert(_("Start at login cannot be changed (%s): %s"), strerror_status(status),
                  autostart_path().c_str());
    }
    if (viewMessenger != nullptr)
        viewMessenger->SendMessage(kMsgPrefsUpdated);
}

void WPrefsWindow::SavePos()
{
    // Read before the semaphore is taken, which is then held for the copy alone.
    BRect frame = Frame();
    WSemHolder hold(preferences->sem);
    preferences->opPrefRect = frame;
}

bool WPrefsWindow::HandleDialg(int32 button)
{
    switch (button) {
    case kSaveAnswerCancel:
        return false;
    case kSaveAnswerDontSave:
        // The user chose to drop the changes: from now on the window counts
        // as saved, so that a quit that asks again does not repeat the
        // question.
        cancelled = true;
        return true;
    // Every answer other than the two above saves.
    default:
        Save();
        return true;
    }
}

void WPrefsWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgPrefsSave:
        if (!Saved())
            Save();
        if (viewMessenger != nullptr)
            viewMessenger->SendMessage(kMsgPrefsClose);
        break;
    case B_CANCEL:
        cancelled = true;
        if (viewMessenger != nullptr)
            viewMessenger->SendMessage(kMsgPrefsClose);
        break;
    case B_KEY_DOWN: {
        int32 rawChar = 0;
        if (message->FindInt32("raw_char", &rawChar) == B_OK && rawChar == B_ESCAPE)
            PostMessage(B_CANCEL);
        else
            BWindow::MessageReceived(message);
        break;
    }
    case kMsgPrefsActivate:
        Activate(true);
        break;
    case kMsgPlaceAdd:
        _AddChosen();
        break;
    case kMsgOutlineSelected:
        places->SetStationChosen(_StationAddable());
        break;
    // The presets set every unit, and the switch with them.
    case kMsgUnitsMetric:
    case kMsgUnitsImperial: {
        bool metric = message->what == kMsgUnitsMetric;
        units->SetPreset(metric);
        metricBox->SetValue(metric ? B_CONTROL_ON : B_CONTROL_OFF);
        break;
    }
    case kMsgUnitsSwitch: {
        WSemHolder hold(preferences->sem);
        units->FollowSwitch(is_on(metricBox), *preferences);
        break;
    }
    case kMsgPrefsSaved: {
        BMessage reply(kMsgPrefsReply);
        reply.AddBool("saved", Saved());
        message->SendReply(&reply, static_cast<BHandler*>(nullptr), B_INFINITE_TIMEOUT);
        break;
    }
    case kMsgPrefsAnswer: {
        int32 button = kSaveAnswerCancel;
        message->FindInt32("button", &button);
        BMessage reply(kMsgPrefsReply);
        reply.AddBool("rtn", HandleDialg(button));
        message->SendReply(&reply, static_cast<BHandler*>(nullptr), B_INFINITE_TIMEOUT);
        break;
    }
    case kMsgPrefsClose: {
        viewMessenger.reset();
        SavePos();
        BMessage reply(kMsgPrefsReply);
        message->SendReply(&reply);
        PostMessage(B_QUIT_REQUESTED);
        break;
    }
    default:
        if (!places->MessageReceived(message))
            BWindow::MessageReceived(message);
        break;
    }
}

void WPrefsWindow::FrameMoved(BPoint newPosition)
{
    BWindow::FrameMoved(newPosition);
    SavePos();
    if (viewMessenger != nullptr)
        (void)viewMessenger->SendMessage(kMsgSaveSettings);
}

bool WPrefsWindow::QuitRequested()
{
    // The view has already let go of the window, by kMsgPrefsClose, which also saved the position.
    if (viewMessenger == nullptr)
        return true;
    // As in the information window: a view that cannot be reached will
    // never close the window, so it closes by itself, keeping the record
    // as it is.
    if (viewMessenger->SendMessage(kMsgPrefsClose) == B_OK)
        return false;
    viewMessenger.reset();
    SavePos();
    return true;
}

// The list's rows

WListItem::WListItem(WLocation* location_, int32 level)
    : BStringItem(location_->name, uint32(level), false)
    , location(location_)
{
}

WListItem::~WListItem() = default;

void WListItem::DrawItem(BView* owner, BRect frame, bool complete)
{
    // The flag is changed only for the drawing and then put back, since it is what keeps a heading
    // from being chosen.
    bool enabled = IsEnabled();
    SetEnabled(true);
    BStringItem::DrawItem(owner, frame, complete);
    SetEnabled(enabled);
}

int32 WListItem::TypeAheadRank(const std::string& typed) const
{
    // A row without children counts as a station at any level, so only groups at the top level are
    // left out of the search.
    bool station = location->children == nullptr;
    if (!station && OutlineLevel() == 0)
        return kMatchNone;
    // A group's code is its section key: a state's own is after the
    // region's ("US_WA").
    const char* code = location->code;
    // Cuts after the last underscore, so "US_WA" is matched as "WA"; a group's code without one
    // stays whole, and a station's is never cut.
    if (const char* own = strrchr(code, '_'); !station && own != nullptr)
        code = own + 1;
    // Only the code is folded here. `typed` is compared as it comes, so the caller must pass it
    // folded already.
    std::string folded = fold_for_search(code);
    if (!typed.empty() && folded == typed)
        return kMatchExact;
    int32 byName = BStringItem::TypeAheadRank(typed);
    if (byName == kMatchExact)
        return byName;
    // Tested before the weaker name matches: "sea" is not all of "ksea" but ends it, so the
    // station ranks by its code even if its name also starts with "sea".
    if (station && typed.size() == 3 && folded.size() == 4 && folded.ends_with(typed))
        return kMatchCode;
    if (byName != kMatchNone)
        return byName;
    // Any match within the code gets the lowest rank, however good it is, so that it does not
    // outrank a match by name.
    return text_match_rank(folded, typed) != kMatchNone ? kMatchContains : kMatchNone;
}

int32 WPrefsWindow_Dialogue()
{
    auto* question =
        new BAlert(_("Nimbolo"), _("Save Nimbolo Preferences?"), _("Cancel"), _("Don't Save"),
                   _("Save"), B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
    question->SetShortcut(kSaveAnswerCancel, B_ESCAPE);
    return question->Go();
}

bool del(BListItem* item)
{
    delete item;
    // True would end the walk at this item and leave the rest undeleted.
    return false;
}
