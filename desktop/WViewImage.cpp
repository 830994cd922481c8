// SPDX-License-Identifier: GPL-3.0-or-later
// The status icon: the weather view's offscreen image, composed from the
// condition picture and the temperature when something changed, and
// copied to the screen by Draw; and the same icon at the sizes trays that
// draw items themselves ask for.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include "app/Looper.h"
#include "app/Message.h"
#include "app/Roster.h"
#include "desktop/WDefs.h"
#include "desktop/WFirstStart.h"
#include "desktop/WIconLayout.h"
#include "desktop/WPictures.h"
#include "desktop/WSpokenName.h"
#include "desktop/WTextInk.h"
#include "desktop/WTrayIcon.h"
#include "desktop/WTrayToolTip.h"
#include "desktop/WView.h"
#include "interface/Bitmap.h"
#include "interface/Font.h"
#include "interface/Screen.h"
#include "interface/Window.h"
#include "locale/Translate.h"
#include "settings/WPrefs.h"
#include "storage/File.h"
#include "storage/Resources.h"
#include "weather/FeelsLike.h"
#include "weather/OutlookStrings.h"
#include "weather/WUpdate.h"
#include "weather/WWeather.h"

namespace
{

IconLayout layout_of(const WPrefs& prefs)
{
    return prefs.opInDeskbar ? IconLayout::Deskbar : IconLayout::Window;
}

} // namespace

void WView::MakeImage()
{
    BRect bounds = Bounds();
    // At the screen's scale, so that Draw copies it one pixel for one.
    image =
        std::make_unique<BBitmap>(bounds, B_BITMAP_ACCEPTS_VIEWS | B_BITMAP_SCREEN_SCALE, B_RGB32);
    imageView = new BView(bounds, "imageBitch", B_FOLLOW_ALL, 0);
    image->AddChild(imageView);
    imageFont = std::make_unique<BFont>();
    imageView->GetFont(imageFont.get());
    imageFont->SetSize(layout_of(*prefs) == IconLayout::Deskbar ? kDeskbarFontSize
                                                                : kWindowFontSize);
}

void WView::FrameResized(float, float)
{
    if (!_Alive() || image->Bounds() == Bounds())
        return;
    imageFont.reset();
    image.reset();
    imageView = nullptr;
    MakeImage();
    UpdateImage();
}

std::unique_ptr<BBitmap> WView::_TrayPictureSource(int32 size)
{
    if (size <= 17)
        return std::unique_ptr<BBitmap>(weather->ChooseBitmap());
    int32 id;
    {
        WSemHolder hold(weather->sem);
        // The record's choice for the tray is the small picture (odd id);
        // its large twin is the even id before it.
        id = weather->ChooseBitmapId() & ~int32(1);
    }
    return load_condition_picture(id);
}

bool WView::_ShownAlert(WAlertSeverity* severity, std::string* event, size_t* count)
{
    std::vector<WAlert> alerts;
    {
        WSemHolder hold(weather->sem);
        alerts = weather->ShownAlerts();
    }
    if (count != nullptr)
        *count = alerts.size();
    if (!most_severe(alerts, severity))
        return false;
    // Shown alerts come the most severe first.
    if (event != nullptr)
        *event = alerts.front().event;
    return true;
}

bool WView::TrayNeedsAttention()
{
    if (!_Alive())
        return false;
    WSemHolder hold(weather->sem);
    return alerts_need_attention(weather->ShownAlerts());
}

bool WView::TrayIsSettled()
{
    if (!_Alive())
        return true;
    std::shared_ptr<WUpdateControl> update = weather->UpdateControl();
    return update == nullptr || update->IsFinished() ||
           update->CurrentStage() == WUpdateControl::Stage::Pausing;
}

bool WView::_TemperatureText(char (&text)[kTemperatureTextSize], IconLayout layout, bool* stale)
{
    WSemHolder hold(weather->sem);
    int32 temp = weather->temp;
    bool updating = weather->updating;
    *stale = weather->IsStale();
    bool noValue = weather->ShowsNoValue();
    hold.Release();
    if (temp != kBlankValue && !updating) {
        format_temperature(text, temp, layout);
        return true;
    }
    if (!noValue)
        return false;
    text[0] = '?';
    text[1] = '\0';
    return true;
}

void WView::UpdateImage()
{
    // A view too large for an image (from a damaged frame) shows nothing.
    if (!_Alive() || !image->IsValid() || !image->Lock())
        return;
    IconLayout layout = layout_of(*prefs);
    imageView->SetDrawingMode(B_OP_OVER);
    imageView->SetHighColor(ViewColor());
    BRect bounds = imageView->Bounds();
    imageView->FillRect(bounds, B_SOLID_HIGH);
    char text[kTemperatureTextSize];
    bool stale = false;
    bool withText = _TemperatureText(text, layout, &stale);
    WAlertSeverity severity = WAlertSeverity::Unknown;
    bool withBadge = _ShownAlert(&severity, nullptr, &shownAlertCount);

    if (layout == IconLayout::Deskbar) {
        // The digits in the tone that stands out from the tray's colour.
        // The slot's own shape, which need not be square.
        int32 width = int32(bounds.Width()) + 1;
        int32 height = int32(bounds.Height()) + 1;
        int32 size = std::min(width, height);
        std::unique_ptr<BBitmap> picture =
            _TrayPictureSource(int32(std::lround(float(size) * image->PixelsPerUnit())));
        imageView->SetFont(imageFont.get(), B_FONT_SIZE);
        draw_tray_icon(imageView, width, height, picture.get(), withText ? text : nullptr,
                       digit_tone(ViewColor()), stale);
        if (withBadge)
            draw_alert_badge(imageView, size, BPoint(0, 0), severity);
        imageView->Sync();
    } else {
        std::unique_ptr<BBitmap> icon(weather->ChooseBitmap());
        if (icon != nullptr && icon->IsValid()) {
            BRect source = icon->Bounds();
            BRect destination = source;
            destination.OffsetTo(icon_position(layout, bounds, source));
            imageView->DrawBitmap(icon.get(), source, destination);
            // On the picture's corner, at the picture's scale.
            if (withBadge)
                draw_alert_badge(imageView, int32(source.Width()) + 1, destination.LeftTop(),
                                 severity);
        } else if (withBadge) {
            draw_alert_badge(imageView, kMaxTrayIconSize, BPoint(0, 0), severity);
        }
        icon.reset();
        imageView->Sync();
        if (withText) {
            // Dimmed when out of date.
            imageView->SetHighColor(temperature_color(ViewColor(), stale));
            imageView->SetFont(imageFont.get(), B_FONT_SIZE);
            float width = imageView->StringWidth(text);
            imageView->MovePenTo(text_position(layout, bounds, width));
            imageView->DrawString(text);
            imageView->Sync();
        }
    }
    image->Unlock();
    Invalidate();
    // What a screen reader says of the window and of the picture.
    WSpokenName spoken = spoken_name(*weather);
    SetAccessibleRole(accessible_role::Image);
    SetAccessibleName(spoken.picture.c_str());
    if (layout != IconLayout::Deskbar && Window() != nullptr)
        Window()->SetAccessibleName(spoken.window.c_str());
    // A tray that draws the item itself asks for the new pictures.
    if (layout == IconLayout::Deskbar && Looper() != nullptr)
        Looper()->PostMessage(kMsgTrayItemChanged);
}

BBitmap* WView::TrayPicture(int32 size)
{
    if (!_Alive() || size <= 0 || size > 4 * kMaxTrayIconSize)
        return nullptr;
    BRect bounds(0, 0, float(size - 1), float(size - 1));
    auto* picture = new BBitmap(bounds, B_RGBA32, true);
    auto* view = new BView(bounds, "trayPicture", B_FOLLOW_ALL, 0);
    picture->AddChild(view);
    char text[kTemperatureTextSize];
    bool stale = false;
    bool withText = _TemperatureText(text, IconLayout::Deskbar, &stale);
    std::unique_ptr<BBitmap> source = _TrayPictureSource(size);
    WAlertSeverity severity = WAlertSeverity::Unknown;
    bool withBadge = _ShownAlert(&severity);
    if (picture->Lock()) {
        view->SetFont(imageFont.get(), B_FONT_FAMILY_AND_STYLE);
        // The panel is not known: light digits, whose dark halo carries
        // them on light panels as well.
        draw_tray_icon(view, size, source.get(), withText ? text : nullptr, DigitTone::Light,
                       stale);
        if (withBadge)
            draw_alert_badge(view, size, BPoint(0, 0), severity);
        view->Sync();
        picture->Unlock();
    }
    return picture;
}

void WView::GetTrayToolTip(std::string* title, std::string* text)
{
    if (!_Alive())
        return;
    WAlertSeverity severity = WAlertSeverity::Unknown;
    std::string alert;
    (void)_ShownAlert(&severity, &alert);
    WSemHolder hold(weather->sem);
    // The place the values are of.
    std::string place = weather->GetLocStr();
    char status[kStatusLineSize];
    weather->GetStatusStr(status, sizeof(status));
    TrayToolTip tip;
    if (weather->updating) {
        // TRANSLATORS: the tray tooltip's status line while the weather is
        // being fetched.
        tip = tray_tooltip(place.c_str(), nullptr, nullptr, nullptr, _("Updating"), alert.c_str());
    } else if (weather->ShowsNoValue()) {
        tip = tray_tooltip(place.c_str(), nullptr, nullptr, nullptr, status, alert.c_str());
    } else {
        // The display strings share one buffer: each is copied at once.
        std::string temperature = weather->GetTempStr();
        std::string conditions = weather->cond > 0 ? weather->GetCondStr() : weather->GetSkyStr();
        char feels[32];
        (void)feels_like_text(*weather, feels, sizeof(feels));
        char next[kStatusTextSize] = "";
        if (weather->outlook != nullptr)
            (void)outlook_next_hours(*weather->outlook,
                                     time_t(weather->Clock()->Now().wall / kSecond), next,
                                     sizeof(next));
        // A wind that is not known says nothing.
        std::string wind = weather->GetWindLineStr();
        if (wind == "?")
            wind.clear();
        tip = tray_tooltip(place.c_str(), temperature.c_str(), feels, conditions.c_str(), status,
                           alert.c_str(), wind.c_str(), next);
    }
    hold.Release();
    // The other places, each with its temperature.
    std::vector<TrayPlace> others;
    for (size_t i = 0; i < records->Count(); i++) {
        WWeather* record = records->At(i);
        if (record == weather)
            continue;
        WSemHolder other(record->sem);
        TrayPlace place{record->GetLocStr(), ""};
        if (!record->updating && !record->ShowsNoValue() && record->temp != kBlankValue)
            place.temperature = record->GetTempStr();
        others.push_back(std::move(place));
    }
    add_tray_places(&tip, others);
    *title = std::move(tip.title);
    *text = std::move(tip.text);
}

void WView::Draw(BRect updateRect)
{
    if (image == nullptr || prefs == nullptr)
        return;
    if (image->IsValid())
        DrawBitmap(image.get(), updateRect, updateRect);
    if (appIconPending && Looper() != nullptr) {
        appIconPending = false;
        Looper()->PostMessage(kMsgAppIcon, this);
    }

    bool firstOpen;
    {
        WSemHolder hold(prefs->sem);
        firstOpen = prefs->opFirstOpen;
        prefs->opFirstOpen = false;
    }
    if (firstOpen) {
        // Side by side beside the applet, not one over the other at their
        // default frames.
        BRect applet = Window() != nullptr ? Window()->Frame() : Frame();
        BRect screen = BScreen(Window()).Frame();
        WSemHolder hold(prefs->sem);
        place_side_by_side(screen, applet, &prefs->opInfoRect, &prefs->opPrefRect);
    }
    if (firstOpen && Looper() != nullptr) {
        Looper()->PostMessage(kMsgInfo, this);
        Looper()->PostMessage(kMsgPreferences, this);
    }
}
