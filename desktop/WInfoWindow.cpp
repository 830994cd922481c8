// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WInfoWindow.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/Message.h"
#include "app/Messenger.h"
#include "desktop/WAlertsText.h"
#include "desktop/WDefs.h"
#include "desktop/WForecastChart.h"
#include "desktop/WForecastText.h"
#include "interface/Font.h"
#include "interface/InterfaceDefs.h"
#include "interface/MenuField.h"
#include "interface/MenuItem.h"
#include "interface/PopUpMenu.h"
#include "interface/Screen.h"
#include "interface/ScrollView.h"
#include "interface/StringView.h"
#include "interface/TabView.h"
#include "interface/TextView.h"
#include "locale/Translate.h"
#include "settings/WPlaces.h"
#include "settings/WPrefs.h"
#include "settings/WindowFrame.h"
#include "weather/FeelsLike.h"
#include "weather/WWeather.h"

namespace
{

// Room for the labels and their values.
constexpr float kMinWidth = 250;
constexpr float kMinHeight = 200;

BRect info_frame(WPrefs* prefs)
{
    return usable_frame(prefs, &WPrefs::opInfoRect, kDefaultInfoRect, BScreen().Frame(), kMinWidth,
                        kMinHeight);
}

// A page of the tab view: its bounds less the row of tabs.
BView* make_page(BTabView* tabs, const char* name)
{
    BRect frame = tabs->Bounds();
    frame.bottom -= tabs->TabHeight();
    auto* page = new BView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW);
    page->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    return page;
}

constexpr float kMargin = 10;
// Room for a value beside the labels, such as "25 kph South, gusts 40".
constexpr float kMinValueWidth = 140;
constexpr float kLabelGap = 5;
constexpr float kRowStep = 19;
constexpr float kTextInset = 3;
constexpr float kStatusGap = 4;
constexpr float kStatusLines = 2;

// A page holding one read-only text in a scroll view; the text view.
BTextView* add_text_page(BTabView* tabs, const char* name)
{
    BView* page = make_page(tabs, name);
    tabs->AddTab(page);
    BRect textFrame = page->Bounds();
    textFrame.InsetBy(kMargin, kMargin);
    textFrame.right -= B_V_SCROLL_BAR_WIDTH;
    BRect textRect = textFrame;
    textRect.OffsetTo(0, 0);
    textRect.InsetBy(kTextInset, kTextInset);
    // In the Tab walk: the keys scroll the text for who reads without a mouse.
    auto* text = new BTextView(textFrame, "", textRect, B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
    page->AddChild(new BScrollView("", text, B_FOLLOW_ALL, B_FULL_UPDATE_ON_RESIZE, false, true,
                                   B_FANCY_BORDER));
    text->MakeEditable(false);
    text->SetWordWrap(true);
    return text;
}

// The menu of places: a choice marks the item (BMenuField) and asks the
// view, through the window, to show that place.
class WPlacesField : public BMenuField
{
public:
    using BMenuField::BMenuField;
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kMsgShowPlace && Window() != nullptr)
            (void)Window()->PostMessage(message, Window());
        BMenuField::MessageReceived(message);
    }
};

} // namespace

WInfoWindow::WInfoWindow(WPrefs* prefs_, WWeather* weather_, BMessenger* viewMessenger_)
    : BWindow(info_frame(prefs_), _("Nimbolo Info"), B_TITLED_WINDOW,
              B_NOT_ZOOMABLE | B_NOT_RESIZABLE, B_CURRENT_WORKSPACE)
    , prefs(prefs_)
    , weather(weather_)
    , viewMessenger(viewMessenger_)
{
    auto* background = new BView(Bounds(), "", B_FOLLOW_ALL, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(background);

    // The menu of places above the tabs; hidden while there is one place.
    float fieldHeight = std::ceil(be_plain_font->Size() * 1.2f) + 8;
    const char* placeLabel = _("Place:");
    BRect fieldFrame(kMargin, 5, Bounds().right - kMargin, 5 + fieldHeight - 1);
    placesField = new WPlacesField(fieldFrame, "places", placeLabel, new BPopUpMenu(""),
                                   background->StringWidth(placeLabel) + kLabelGap,
                                   B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    background->AddChild(placesField);
    placesField->Hide();
    placesStep = fieldHeight + 5;

    BRect tabFrame = Bounds();
    tabFrame.InsetBy(-1, -1);
    tabFrame.top += 5;
    auto* tabs = new BTabView(tabFrame, "", B_WIDTH_FROM_WIDEST, B_FOLLOW_ALL,
                              B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
                                  B_FRAME_EVENTS | B_NAVIGABLE);
    background->AddChild(tabs);
    tabView = tabs;

    BView* current = make_page(tabs, _("Current Conditions"));
    tabs->AddTab(current);
    tabs->Select(0);

    struct Row {
        const char* label;
        BStringView** value;
    };
    // The feels-like row has its place under the temperature but shows
    // only while the air feels otherwise; the rows below it then move down
    // by one row and the window grows by as much.
    const Row rows[] = {
        // TRANSLATORS: the labels of the information window's rows, each
        // before its value ("Dew:" the dew point, "Sky:" the cloud cover).
        {N_("Location:"), &locationText}, {N_("METAR Time:"), &timeText},
        {N_("Temperature:"), &tempText},  {N_("Feels Like:"), &feelsText},
        {N_("Dew:"), &dewText},           {N_("Sky:"), &skyText},
        {N_("Conditions:"), &condText},   {N_("Wind:"), &windText},
        {N_("Visibility:"), &visText},    {N_("Pressure:"), &presText},
        {N_("Humidity:"), &humText},      {N_("Sunrise:"), &sunriseText},
        {N_("Sunset:"), &sunsetText},
    };
    float fontSize = be_plain_font->Size();
    BRect r = current->Bounds();
    r.InsetBy(kMargin, kMargin);
    r.bottom = r.top + fontSize + 1;
    // The labels end in one column, as wide as the widest of them in the
    // user's language.
    std::vector<BStringView*> labels;
    float labelWidth = 0;
    for (const Row& row : rows) {
        auto* label =
            new BStringView(r, "", _(row.label), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
        float width;
        label->GetPreferredSize(&width, nullptr);
        labelWidth = std::max(labelWidth, width);
        labels.push_back(label);
    }
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row& row = rows[i];
        BStringView* label = labels[i];
        // Each label as wide as its text, ending at the column's edge.
        float textWidth = label->StringWidth(label->Text());
        label->MoveTo(r.left + labelWidth - textWidth, r.top);
        label->ResizeTo(textWidth - 1, r.Height());
        current->AddChild(label);
        BRect valueFrame = r;
        valueFrame.left = r.left + labelWidth + kLabelGap;
        *row.value =
            new BStringView(valueFrame, "", "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
        current->AddChild(*row.value);
        (*row.value)->SetAccessibleLabel(label); // a reader says "Temperature: 9 °C"
        if (row.value == &feelsText) {
            feelsLabel = label;
            label->Hide();
            feelsText->Hide();
            // The rows that follow take its place until it shows.
            feelsStep = (*row.value)->Bounds().bottom + kRowStep - fontSize;
            continue;
        }
        if (feelsLabel != nullptr) {
            belowFeels.push_back(label);
            belowFeels.push_back(*row.value);
        }
        r.OffsetBy(0, (*row.value)->Bounds().bottom + kRowStep - fontSize);
    }

    // The status line under the rows: what the last update did. Two lines
    // of wrapped text; a window too short for them grows.
    BRect statusFrame = r;
    statusFrame.top += kStatusGap;
    statusText = new BTextView(statusFrame, "status", statusFrame.OffsetToCopy(0, 0),
                               B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
    statusText->MakeEditable(false);
    // TRANSLATORS: what a screen reader calls the line under the current
    // conditions that says how the last update went.
    statusText->SetAccessibleName(_("Status"));
    statusText->SetWordWrap(true);
    statusText->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    current->AddChild(statusText);
    belowFeels.push_back(statusText);
    statusFrame.bottom = statusFrame.top + kStatusLines * statusText->LineHeight();
    statusText->ResizeTo(statusFrame.Width(), statusFrame.Height());
    statusText->SetTextRect(statusFrame.OffsetToCopy(0, 0));
    float missing = statusFrame.bottom + kMargin - current->Bounds().bottom;
    if (missing > 0)
        ResizeBy(0, missing);

    forecastText = add_text_page(tabs, _("Forecast"));
    // The outlook above the zone's text; a window too short for both grows.
    BView* forecastPage = forecastText->Parent()->Parent();
    outlookChart = add_outlook_chart(forecastPage, forecastText->Parent(), kMargin);
    float missingForecast =
        kForecastChartHeight + kMargin + kMinZoneText - forecastPage->Bounds().Height();
    if (missingForecast > 0)
        ResizeBy(0, missingForecast);
    // The zone's alerts, apart from the forecast.
    alertsText = add_text_page(tabs, C_("tab", "Alerts"));

    // A window too narrow for the labels in the user's language and a
    // value beside them, or for the row of tabs, grows.
    float tabsWidth;
    tabs->GetPreferredSize(&tabsWidth, nullptr);
    float narrow = std::max(2 * kMargin + labelWidth + kLabelGap + kMinValueWidth -
                                (current->Bounds().Width() + 1),
                            tabsWidth - tabs->Bounds().Width());
    if (narrow > 0)
        ResizeBy(std::ceil(narrow), 0);

    Update();
}

WInfoWindow::~WInfoWindow() = default;

void WInfoWindow::_UpdatePlaces()
{
    WPlaceList list;
    {
        WSemHolder hold(prefs->sem);
        list = places_of(*prefs);
    }
    std::vector<std::string> names;
    for (const WSavedPlace& place : list.places)
        names.push_back(place.name);
    BPopUpMenu* menu = placesField->Menu();
    if (names != placeNames) {
        placeNames = names;
        while (menu->CountItems() > 0)
            delete menu->RemoveItem(int32(0));
        for (size_t i = 0; i < names.size(); i++) {
            auto* message = new BMessage(kMsgShowPlace);
            message->AddInt32("index", int32(i));
            auto* item = new BMenuItem(names[i].c_str(), message);
            item->SetTarget(placesField);
            menu->AddItem(item);
        }
    }
    for (int32 i = 0; i < menu->CountItems(); i++)
        menu->ItemAt(i)->SetMarked(size_t(i) == list.shown);
    placesField->Invalidate();
    bool show = names.size() >= 2;
    if (show == !placesField->IsHidden())
        return;
    // The tabs move under the menu, and the window grows by its row.
    float step = show ? placesStep : -placesStep;
    tabView->MoveBy(0, step);
    ResizeBy(0, step);
    tabView->ResizeBy(0, -step);
    if (show)
        placesField->Show();
    else
        placesField->Hide();
}

void WInfoWindow::Update()
{
    _UpdatePlaces();
    BStringView* const values[] = {locationText, timeText, tempText, dewText,  skyText,
                                   condText,     windText, visText,  presText, humText};
    using Getter = const char* (WWeather::*)() const;
    const Getter getters[] = {&WWeather::GetLocStr,  &WWeather::GetTimeStr, &WWeather::GetTempStr,
                              &WWeather::GetDewStr,  &WWeather::GetSkyStr,  &WWeather::GetCondStr,
                              &WWeather::GetWindStr, &WWeather::GetVisStr,  &WWeather::GetPresStr,
                              &WWeather::GetHumStr};
    WSemHolder hold(weather->sem);
    // The getters share one buffer: each text is handed over before the
    // next getter runs.
    for (size_t i = 0; i < std::size(values); i++)
        values[i]->SetText((weather->*getters[i])());
    // While an update is under way the row keeps its place (and shows a
    // space, as the others do), so that the window does not jump.
    char feels[32];
    bool feelsShown = feels_like_text(*weather, feels, sizeof(feels));
    if (weather->updating) {
        copy_setting(feels, " ");
        feelsShown = !feelsText->IsHidden();
    }
    char status[kStatusLineSize];
    weather->GetStatusStr(status, sizeof(status));
    statusText->SetText(status);
    forecastText->SetText(forecast_tab_text(*weather).c_str());
    alertsText->SetText(alerts_tab_text(*weather).c_str());
    std::shared_ptr<const WOutlook> outlook = weather->outlook;
    time_t now = time_t(weather->Clock()->Now().wall / kSecond);
    copy_setting(status, weather->status.outlookText[0] != '\0' ? weather->status.outlookText
                                                                : _("No hourly forecast yet"));
    OutlookUnits units = weather->IsMetric() ? OutlookUnits::Metric : OutlookUnits::Imperial;
    hold.Release();
    outlookChart->SetOutlook(outlook, now, units, status);
    char sunrise[32], sunset[32];
    outlook_sun_strs(outlook.get(), now, sunrise, sunset, sizeof(sunrise));
    sunriseText->SetText(sunrise);
    sunsetText->SetText(sunset);
    feelsText->SetText(feels);
    _ShowFeelsLike(feelsShown);
}

void WInfoWindow::_ShowFeelsLike(bool show)
{
    if (show == !feelsText->IsHidden())
        return;
    float step = show ? feelsStep : -feelsStep;
    for (BView* view : belowFeels)
        view->MoveBy(0, step);
    if (show) {
        feelsLabel->Show();
        feelsText->Show();
    } else {
        feelsLabel->Hide();
        feelsText->Hide();
    }
    ResizeBy(0, step);
}

BRect WInfoWindow::StoredFrame() const
{
    // The window keeps the frame the user left it at; the row that comes
    // and goes with the weather is not part of it.
    BRect frame = Frame();
    if (!feelsText->IsHidden())
        frame.bottom -= feelsStep;
    if (!placesField->IsHidden())
        frame.bottom -= placesStep;
    return frame;
}

void WInfoWindow::SavePos()
{
    BRect frame = StoredFrame();
    WSemHolder hold(prefs->sem);
    prefs->opInfoRect = frame;
}

void WInfoWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_KEY_DOWN && _HandleKey(message))
        return;
    BWindow::DispatchMessage(message, handler);
}

bool WInfoWindow::_HandleKey(BMessage* message)
{
    const char* bytes = "";
    int32 rawChar = 0;
    int32 keys = 0;
    message->FindString("bytes", &bytes);
    message->FindInt32("raw_char", &rawChar);
    message->FindInt32("modifiers", &keys);
    uint32 held = uint32(keys) & (B_SHIFT_KEY | B_CONTROL_KEY | B_COMMAND_KEY | B_OPTION_KEY);
    uint8 first = uint8(bytes[0]);
    int32 step = 0;
    if ((first == B_ESCAPE && held == 0) || (held == B_CONTROL_KEY && rawChar == 'w')) {
        // As the close box: the view closes the window.
        PostMessage(B_QUIT_REQUESTED);
        return true;
    }
    if (first == B_TAB && (held == B_CONTROL_KEY || held == (B_CONTROL_KEY | B_SHIFT_KEY)))
        step = held & B_SHIFT_KEY ? -1 : 1;
    else if (held == B_CONTROL_KEY && (first == B_PAGE_DOWN || first == B_PAGE_UP))
        step = first == B_PAGE_DOWN ? 1 : -1;
    int32 count = tabView->CountTabs();
    if (step == 0 || count == 0)
        return false;
    tabView->Select((tabView->Selection() + step + count) % count);
    return true;
}

void WInfoWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgInfoActivate:
        Activate(true);
        break;
    case kMsgInfoClose: {
        viewMessenger.reset();
        SavePos();
        BMessage reply(kMsgInfoReply);
        message->SendReply(&reply);
        PostMessage(B_QUIT_REQUESTED);
        break;
    }
    case kMsgInfoUpdate:
        Update();
        break;
    case kMsgInfoRecord: {
        void* record = nullptr;
        if (message->FindPointer("record", &record) == B_OK && record != nullptr)
            weather = static_cast<WWeather*>(record);
        BMessage reply(kMsgInfoReply);
        message->SendReply(&reply);
        Update();
        break;
    }
    case kMsgShowPlace:
        if (viewMessenger != nullptr)
            (void)viewMessenger->SendMessage(message);
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void WInfoWindow::FrameMoved(BPoint newPosition)
{
    BWindow::FrameMoved(newPosition);
    SavePos();
    if (viewMessenger != nullptr)
        (void)viewMessenger->SendMessage(kMsgSaveSettings);
}

bool WInfoWindow::QuitRequested()
{
    if (viewMessenger == nullptr)
        return true;
    // The view closes the window. A view that can no longer be reached
    // never will: the window then closes by itself (the view's records are
    // still there, since the view closes this window before releasing them).
    if (viewMessenger->SendMessage(kMsgInfoClose) == B_OK)
        return false;
    viewMessenger.reset();
    SavePos();
    return true;
}
